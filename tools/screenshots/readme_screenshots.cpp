// The README's pictures of the title and results pages in each language,
// drawn by the game itself with OpenGL offscreen.
//   zarnetto_readme_screenshots <folder>
// writes title-ja.png, results-ja.png, title-en.png and results-en.png: the
// title page as the game opens, and the results of a one-lap race on the
// first course, player 1 driven by the autopilot against a strong computer.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/game.h"
#include "autopilot.h"
#include "input/input.h"
#include "media_folder.h"
#include "menu/scene_state.h"
#include "platform/random.h"
#include "platform/render/graphics.h"
#include "platform/system.h"
#include "race/course.h"

namespace fs = std::filesystem;

namespace {
constexpr int kMostRaceFrames = 60 * 60 * 3;

bool Frames(int count) {
    for (int i = 0; i < count; ++i)
        if (!GameShouldContinue() || !GameFrame()) return false;
    return true;
}

bool Shoot(const fs::path& folder, const std::string& language) {
    const fs::path work = MakeMediaFolder(ZARNETTO_SOURCE_DIR, "zarnetto-shots");
    if (work.empty()) return false;
    const fs::path before = fs::current_path();
    fs::current_path(work);
    std::ofstream(work / "Data/Config/Options.cfg") << "language " << language << "\n";
    SetBackend(Backend::Offscreen);
    bool ok = GameStartup() == 0;
    SeedRandom(11);
    ok = ok && Frames(3) && SaveScreenshot((folder / ("title-" + language + ".png")).string()) == 0;

    CCourse* course = ok ? CCourse::GetInstance() : nullptr;
    if (course) {
        course->SelectCourse(0);
        course->race.lapCount = 1;
        for (int seat = 0; seat < kSeatCount; ++seat) course->SetRacer(seat < 2 ? seat : -1, seat);
        course->race.seatDriver[1] = SeatDriver::ComStrong;
        sceneState = RaceSetup;
        for (int frame = 0; ok && frame < kMostRaceFrames && sceneState != Result; ++frame) {
            SteerSeatWithAutopilot(0);
            ok = Frames(1);
        }
        // Player 1 back on the keyboard, and the pad's notice gone.
        ReleaseAutopilotPads();
        CInput::GetInstance()->SetDevice(0, Keyboard);
        ok = ok && sceneState == Result && Frames(240) &&
             SaveScreenshot((folder / ("results-" + language + ".png")).string()) == 0;
    }
    if (IsLibraryRunning()) GameShutdown();
    fs::current_path(before);
    std::error_code error;
    fs::remove_all(work, error);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarnetto_readme_screenshots <folder>\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    fs::create_directories(folder);
    for (const char* language : {"ja", "en"}) {
        if (!Shoot(folder, language)) {
            std::fprintf(stderr, "zarnetto_readme_screenshots: the %s pages could not be drawn\n", language);
            return 1;
        }
        std::printf("%s: title and results in %s\n", language, folder.c_str());
    }
    return 0;
}
