// The game as it ships, plus one line on stderr once the first frame (the
// title page) has been presented: the wall-clock time in nanoseconds, for
// tools/measure.sh to compare with the moment it started the process.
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
        std::fprintf(stderr, "first-frame-ns %lld\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stderr);
    });
    return RunGame(CommandLine{}) == 0 ? 0 : 1;
}
