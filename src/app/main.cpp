#include <cstdio>

#include "app/command_line.h"
#include "app/course_check.h"
#include "app/game.h"
#include "platform/files/files.h"

int main(int argc, char** argv) {
    const CommandLine options = ParseCommandLine(argc, argv);
    switch (options.action) {
        case CommandLine::Action::Help:
            std::fputs(CommandLineHelp().c_str(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::printf("zarnetto %s\n", GameVersion());
            return 0;
        case CommandLine::Action::CheckCourse: {
            const CourseCheck check = CheckCourseFile(options.courseFile);
            std::fputs(check.report.c_str(), stdout);
            return check.sound ? 0 : 1;
        }
        case CommandLine::Action::Error:
            std::fprintf(stderr, "%s\n", options.error.c_str());
            return 2;
        case CommandLine::Action::Play:
            break;
    }
    // Installed, the game reads its media from its share folder and keeps the
    // players' files in their own data folder; from a checkout it keeps to
    // the working directory.
    if (const auto installed = FindInstalledGame()) UseGameFolders(*installed);
    const int status = RunGame(options);
    return status < 0 ? 1 : status;
}
