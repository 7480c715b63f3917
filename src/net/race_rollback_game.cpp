/*
 * Lets a rollback session save, restore and rerun a race frame by frame. Step turns the seats'
 * controls into race input and keeps what the frame ran on in a ring that Stepped reads. HandOver
 * must come before the Step of its frame, which records the seats and then forgets them. After
 * Release, these calls leave the race alone.
 */
#include "net/race_rollback_game.h"

#include "race/course.h"

RaceRollbackGame::RaceRollbackGame(CCourse& course, EffectOutput& output) : course_(course), sounds_(output) {
    // The member starts out empty, so the swap leaves the race without listeners until Release.
    listeners_.swap(course_.listeners);
}

RaceRollbackGame::~RaceRollbackGame() { Release(); }

void RaceRollbackGame::Release() {
    if (released_) return;
    released_ = true;
    // Listeners that joined meanwhile stay too.
    course_.listeners.insert(course_.listeners.begin(), listeners_.begin(), listeners_.end());
    listeners_.clear();
}

void RaceRollbackGame::SaveState(int slot) {
    if (released_) return;
    saved_[static_cast<std::size_t>(slot) % saved_.size()] = course_.race;
}

void RaceRollbackGame::LoadState(int slot) {
    if (released_) return;
    course_.RestoreRace(saved_[static_cast<std::size_t>(slot) % saved_.size()]);
}

int RaceRollbackGame::ClockAtFrame(int frame) {
    // Widened so the product cannot overflow, and rounded down: frame 1 gives 16 ms, frame 2 gives
    // 33, frame 60 gives 1000.
    return static_cast<int>(static_cast<std::int64_t>(frame) * 1000 / 60);
}

void RaceRollbackGame::Step(int frame, const SeatControls (&seats)[kSeatCount], bool resimulating) {
    if (released_) return;
    RaceInputFrame input;
    input.clockMs = ClockAtFrame(frame);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        // Controls travel as what is held; how long each action has been held
        // follows from the frame before, which is race state.
        input.seats[seat] = seats[seat];
        // An action at 4 in the race's last input becomes 5 if still held, whatever count came in,
        // and 0 if let go.
        for (int action = 0; action < kActionCount; ++action)
            input.seats[seat].holdFrames[action] =
                seats[seat].holdFrames[action] > 0 ? course_.race.raceInput.seats[seat].holdFrames[action] + 1 : 0;
    }
    sounds_.BeginFrame(frame, resimulating);
    for (int slot : course_.StepRace(input)) sounds_.EffectCaused(slot);
    sounds_.EndFrame();

    SteppedFrame& kept = stepped_[static_cast<std::size_t>(frame) % stepped_.size()];
    kept.frame = frame;
    kept.input = input;
    kept.phaseAfter = course_.race.phase;
    kept.handedOver = handedOverNow_;
    handedOverNow_ = 0;
}

std::uint64_t RaceRollbackGame::StateHash() const { return HashRaceState(course_.race); }

void RaceRollbackGame::HandOver(unsigned seats, int /*frame*/) {
    if (released_) return;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if ((seats & (1u << seat)) && course_.cars[seat]) {
            course_.HandSeatToComputer(seat, kHandOverDriver);
            handedOverNow_ |= 1u << seat;
        }
}

const SteppedFrame* RaceRollbackGame::Stepped(int frame) const {
    const SteppedFrame& kept = stepped_[static_cast<std::size_t>(frame) % stepped_.size()];
    // Frames 0 and 64 share an entry, so the stored number decides. An unused entry holds -1,
    // which a negative frame could otherwise match.
    return frame >= 0 && kept.frame == frame ? &kept : nullptr;
}
