// The game as it ships, plus one line on stderr once the first frame (the
// title page) has been presented: the wall-clock time in nanoseconds, for
// tools/measure.sh to compare with the moment it started the process.
#include "app/command_line.h"
#include "app/game.h"
#include "platform/system.h"
#include "first_frame_report.h"

int main() {
    bool reported = false;
    // Right after the first frame went to the window (the game then reads
    // what the title does not draw).
    SetPresentHook([&] {
        if (reported || PresentedFrameCount() < 1) return;
        reported = true;
        ReportFirstFrame();
    });
    return RunGame(CommandLine{}) == 0 ? 0 : 1;
}
