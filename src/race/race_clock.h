#pragma once
// The clock race times are read from: the millisecond counter less the time
// the game stood halted (its window inactive) and the time the race was
// paused, so neither ever counts towards a lap.
#include <cstdint>

class RaceClock {
public:
    // Milliseconds, masked to 31 bits like the counter it follows.
    int Now() const;
    // While paused the clock stands still; Resume lets it run on from there.
    void Pause();
    void Resume();
    bool IsPaused() const { return pausedAt_ >= 0; }

private:
    std::int64_t pausedTotal_ = 0;
    std::int64_t pausedAt_ = -1;  // the running time the current pause began at
};
