#pragma once
// Where a race stands. The race moves itself from one phase to the next; the
// game follows it with its scenes.
enum class RacePhase : int {
    Countdown,  // the beats before the start, and half a second after it
    Racing,
    Finished,   // everyone is home: the flash before the results
    Results,    // over: the results are due
    Left,       // the players left it: faded out, back to the course page
};

inline bool IsRaceOn(RacePhase phase) {
    return phase == RacePhase::Countdown || phase == RacePhase::Racing || phase == RacePhase::Finished;
}

// The number the race state's hash counts the phase by. Recorded races hold
// hashes made with these numbers, so they never change.
inline int PhaseHashCode(RacePhase phase) {
    constexpr int kCodes[] = {9, 10, 11, 12, 4};
    return kCodes[static_cast<int>(phase)];
}
