#pragma once
// Records every race as it runs: its set-up when it starts, then the input
// frame of each confirmed step and the state hash once a second. When the race reaches
// the results or is left, the recording is handed on whole.
#include <functional>

#include "race/race_listener.h"
#include "replay/frame_codec.h"
#include "replay/replay.h"

class ReplayRecorder : public RaceListener {
public:
    using RaceEnded = std::function<void(const Replay&)>;
    explicit ReplayRecorder(std::string gameVersion, RaceEnded raceEnded = {});

    void RaceStarted(const CCourse& course) override;
    // One confirmed step, whoever ran it (a network race confirms its frames
    // only once every machine's inputs are in): the frame, whether the race
    // ended with it, and the state hash after it (needed once a second and
    // at the end; 0 on other frames when it is not to hand).
    void RecordStep(const RaceInputFrame& frame, bool raceEnded, std::uint64_t hashAfter);
    // Whether the next step's hash is kept (once a second and at the end), so
    // a race run here hashes only the frames that need it.
    bool KeepsHashOfNextStep(bool raceEnded) const;
    // From the next step on, the computer drives the seats (their machine left).
    void RecordHandOver(unsigned seats);
    // A race that cannot go on (it went apart from another machine's) is
    // kept as it stands, as if it had ended.
    void KeepUnfinished();

    bool Recording() const { return recording_; }
    // The last race recorded to its end; frameCount 0 before there is one.
    const Replay& LastRace() const { return last_; }

private:
    std::string gameVersion_;
    RaceEnded raceEnded_;
    bool recording_ = false;
    Replay current_;
    Replay last_;
    FrameEncoder encoder_;
};

// The set-up of the race the course is about to run, as a replay records it.
ReplayHeader DescribeRace(const CCourse& course, const std::string& gameVersion);
