/*
 * Each reading subtracts the summed length of past pauses: paused at 5000 and resumed at 8000, a
 * running time of 9000 reads 6000.
 */
#include "race/race_clock.h"

#include "platform/system.h"

namespace {
// The counter without the halted time.
std::int64_t RunningMilliseconds() { return static_cast<std::int64_t>(NowMilliseconds()) - HaltedMilliseconds(); }
}  // namespace

int RaceClock::Now() const {
    const std::int64_t now = IsPaused() ? pausedAt_ : RunningMilliseconds();
    return static_cast<int>((now - pausedTotal_) & 0x7fffffff);
}

void RaceClock::Pause() {
    // A repeated Pause keeps the first start, or time already paused would count.
    if (!IsPaused()) pausedAt_ = RunningMilliseconds();
}

void RaceClock::Resume() {
    if (!IsPaused()) return;
    pausedTotal_ += RunningMilliseconds() - pausedAt_;
    pausedAt_ = -1;
}
