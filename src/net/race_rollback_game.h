#pragma once
// The race itself under rollback: its whole state kept frame by frame in a
// ring, one race step per frame from the seats' controls, the race clock
// read from the frame count, and the effects each step reports passed
// through RollbackSounds so a frame run again is not heard twice. What each frame ran on is kept
// until the frame is confirmed, for the recording of the race.
#include <array>
#include <cstdint>

#include "net/rollback_session.h"
#include "net/rollback_sounds.h"
#include "race/race_input.h"
#include "race/race_listener.h"
#include "race/race_state.h"
#include "cpu/seat_driver.h"

class CCourse;

// What the race ran one frame on, and where it stood after it.
struct SteppedFrame {
    int frame = -1;
    RaceInputFrame input;
    RacePhase phaseAfter = RacePhase::Countdown;
    unsigned handedOver = 0;  // seats the computer took over from this frame on
};

class RaceRollbackGame : public RollbackGame {
public:
    // The race as StartRace left it. While the game lives, the race's
    // listeners are set aside (they would see frames run twice); its effects
    // go through the rollback's own sound record to output.
    RaceRollbackGame(CCourse& course, EffectOutput& output);
    ~RaceRollbackGame() override;
    RaceRollbackGame(const RaceRollbackGame&) = delete;
    RaceRollbackGame& operator=(const RaceRollbackGame&) = delete;

    // Gives the race back its listeners (the race is over); also done when
    // the game goes.
    void Release();

    void SaveState(int slot) override;
    void LoadState(int slot) override;
    void Step(int frame, const SeatControls (&seats)[kSeatCount], bool resimulating) override;
    std::uint64_t StateHash() const override;
    void HandOver(unsigned seats, int frame) override;

    // The frame as last run (confirmed frames as run for good); null once
    // it has left the record.
    const SteppedFrame* Stepped(int frame) const;
    // The race clock at the start of a frame: 1000/60 ms a frame, so every
    // machine times laps alike.
    static int ClockAtFrame(int frame);

    static constexpr int kSteppedFrames = 64;

private:
    CCourse& course_;
    RollbackSounds sounds_;
    std::vector<RaceListener*> listeners_;
    bool released_ = false;
    std::array<RaceState, RollbackSession::kRingFrames> saved_;
    std::array<SteppedFrame, kSteppedFrames> stepped_;
    unsigned handedOverNow_ = 0;  // seats handed over just before this frame's step
};
