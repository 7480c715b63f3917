// Memory of the real game over many races, in the real window on $DISPLAY
// (under Xvfb llvmpipe keeps every texture in the game's own memory):
//   xvfb-run -a -s "-screen 0 1280x800x24" zarnetto_race_memory [races]
// Prints resident memory, its peak, the game's own part and what the
// textures take: at the title, after one race on each course, and after the
// given number of races (200 by default) going round the courses. Each race
// is four computer racers, left through the pause menu's way out after
// some seconds of racing, as a player leaving would.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/game.h"
#include "media_folder.h"
#include "menu/scene_state.h"
#include "platform/fps.h"
#include "platform/render/gl_texture.h"
#include "platform/system.h"
#include "race/course.h"
#include "race/course_list.h"

namespace fs = std::filesystem;

namespace {
constexpr int kRacingFrames = 240;
constexpr int kMostFramesPerRace = 2000;

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

void Report(const std::string& when) {
    std::printf("%-34s resident %6.1f MB  peak %6.1f MB  own %6.1f MB  textures %5.1f MB\n", when.c_str(),
                StatusKb("VmRSS") / 1024.0, StatusKb("VmHWM") / 1024.0, StatusKb("RssAnon") / 1024.0,
                static_cast<double>(TextureBytes()) / (1024.0 * 1024.0));
    std::fflush(stdout);
}

// A frame as fast as it goes: the pacing is told its window is long overdue.
void UnpacedFrame() {
    CFps* fps = CFps::GetInstance();
    fps->frameCount = 30;
    fps->startTime = NowMilliseconds() - 100000;
    GameFrame();
}

bool InRace() { return sceneState == RaceSetup || sceneState == RaceCountdown || sceneState == Racing || sceneState == RaceFinished; }

// Four computers on the course; some seconds of racing; then away.
bool RunRace(int courseIndex) {
    CCourse* course = CCourse::GetInstance();
    course->SelectCourse(courseIndex);
    const int sushi[kSeatCount] = {Tuna, Salmon, Squid, Octopus};
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course->SetRacer(sushi[seat], seat);
        course->race.seatDriver[seat] = SeatDriver::ComStrong;
    }
    course->race.lapCount = 1;
    sceneState = RaceSetup;
    int frames = 0;
    for (; frames < kMostFramesPerRace && GameShouldContinue() && InRace(); ++frames) {
        if (frames == kRacingFrames && sceneState == Racing) course->playersChoseToLeave = true;
        UnpacedFrame();
    }
    // Through the results (if any) back to the menus.
    for (int more = 0; more < 30 && GameShouldContinue(); ++more) UnpacedFrame();
    return frames < kMostFramesPerRace;
}
}  // namespace

int main(int argc, char** argv) {
    const int races = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const fs::path work = MakeMediaFolder(ZARNETTO_SOURCE_DIR, "zarnetto-race-memory");
    if (work.empty()) return 1;
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    SetBackend(Backend::Window);
    if (GameStartup() != 0) {
        std::fprintf(stderr, "zarnetto_race_memory: the game did not start\n");
        return 1;
    }
    for (int frame = 0; frame < 120; ++frame) UnpacedFrame();
    Report("at the title");
    bool ok = true;
    const int courses = kShippedCourseCount;
    for (int index = 0; index < courses && ok; ++index) {
        ok = RunRace(index);
        Report(std::string("after a race on ") + fs::path(kShippedCourses[index].file).stem().string());
    }
    for (int race = courses; race < races && ok; ++race) {
        ok = RunRace(race % courses);
        if ((race + 1) % 50 == 0 || race + 1 == races) Report("after " + std::to_string(race + 1) + " races");
    }
    GameShutdown();
    std::error_code error;
    fs::current_path(previous, error);
    fs::remove_all(work, error);
    if (!ok) std::fprintf(stderr, "zarnetto_race_memory: a race did not end\n");
    return ok ? 0 : 1;
}
