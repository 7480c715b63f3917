#pragma once
// The race on the screen, one display frame at a time, fed by one of three
// frame sources: this machine's players, a recording being watched, or the
// network game. Whatever the source, the steps it shows are heard and the
// scenes follow the race; the steps it confirms go to the recorder (a step
// stands once confirmed: a network race runs ahead on guesses and runs
// frames again when a late input corrects one).
#include <cstdint>

class CCourse;
struct RaceEvents;
struct RaceInputFrame;

// What a source reports as it steps the race.
class RaceStepSink {
public:
    virtual ~RaceStepSink() = default;
    // A step shown in this display frame: what it did is heard.
    virtual void Shown(const RaceEvents& events) = 0;
    // A step that stands, with the input frame it ran on, whether the race
    // ended with it and the race's hash after it (0 where WantsHash said no).
    virtual void Confirmed(const RaceInputFrame& frame, bool raceEnded, std::uint64_t hashAfter) = 0;
    // Whether the next confirmed step needs its hash.
    virtual bool WantsHash(bool raceEnded) const = 0;
    // From the next confirmed step on, the computer drives the seats.
    virtual void HandedOver(unsigned seats) = 0;
};

class RaceFrameSource {
public:
    virtual ~RaceFrameSource() = default;
    // Steps the race for one display frame, as many steps as the source has
    // for it. False when the race stood still (paused, or only waiting).
    virtual bool Advance(CCourse& course, RaceStepSink& sink) = 0;
};

// One display frame of the race from the source, reported to the sink; the
// scenes follow the race when it moved. Returns whether it moved.
bool RunRaceFrame(CCourse& course, RaceFrameSource& source, RaceStepSink& sink);

// This machine's players: a step a frame from the keys and pads (none while
// the race is paused), each confirmed as soon as it is run.
class RacePause;
class CInput;
class CMusic;
class LocalRaceFrames : public RaceFrameSource {
public:
    LocalRaceFrames(RacePause& pause, const CInput& input, CMusic* music) : pause_(pause), input_(input), music_(music) {}
    bool Advance(CCourse& course, RaceStepSink& sink) override;

private:
    RacePause& pause_;
    const CInput& input_;
    CMusic* music_;
};
