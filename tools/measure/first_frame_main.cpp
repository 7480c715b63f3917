// The game as it ships, plus one line on stderr once the first frame (the
// title page) has been presented: the wall-clock time in nanoseconds, for
// tools/measure.sh to compare with the moment it started the process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "app/command_line.h"
#include "app/game.h"
#include "platform/system.h"

int main() {
    bool reported = false;
    // Right after the first frame went to the window (the game then reads
    // what the title does not draw).
    SetPresentHook([&] {
        if (reported || PresentedFrameCount() < 1) return;
        reported = true;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        // And the processor time all its threads used to get there.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
        std::fprintf(stderr, "first-frame-ns %lld\nfirst-frame-cpu-ms %.0f\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                     cpuMs);
        std::fflush(stderr);
    });
    return RunGame(CommandLine{}) == 0 ? 0 : 1;
}
