// Memory of the real game over many races, in the real window on $DISPLAY
// (under Xvfb llvmpipe keeps every texture in the game's own memory):
//   xvfb-run -a -s "-screen 0 1280x800x24" zarnetto_race_memory [races]
// Prints resident memory, its peak, the game's own part and what the
// textures take: at the title, after one race on each course, and after the
// given number of races (200 by default) going round the courses. Each race
// is four computer racers, left through the pause menu's way out after
// some seconds of racing, as a player leaving would.
// With --accounts, each line is followed by where the resident memory is:
// anonymous memory (the heap, large blocks mapped on their own, the
// driver's compiled shaders, threads' stacks) with what the heap's callers
// hold in it (ours and the libraries', the GL driver's copies of the
// textures among them) and what it holds unused; the GL driver (Mesa and
// its LLVM, code and relocated data); the other libraries and the program;
// shared memory (the X server's).
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

bool accounts = false;

// Resident kB of the process's mappings, by kind, from /proc/self/smaps.
struct Mapped {
    double heapKb = 0, otherAnonKb = 0, driverKb = 0, librariesKb = 0, sharedKb = 0;
};
Mapped ReadMappings() {
    Mapped mapped;
    std::ifstream smaps("/proc/self/smaps");
    std::string line, name;
    while (std::getline(smaps, line)) {
        const std::size_t colon = line.find(':');
        // A mapping's first line: "start-end perms offset dev inode [path]".
        if (colon == std::string::npos || line.find('-') < colon) {
            const std::size_t path = line.find_first_of("/[");
            name = path == std::string::npos ? "" : line.substr(path);
            continue;
        }
        const std::string field = line.substr(0, colon);
        const double kb = std::atof(line.c_str() + colon + 1);
        if (field == "Anonymous") {
            if (name == "[heap]")
                mapped.heapKb += kb;
            else
                mapped.otherAnonKb += kb;
        } else if (field == "Rss") {
            const bool file = !name.empty() && name[0] == '/';
            const bool shared = name.find("SYSV") != std::string::npos || name.find("/dev/") == 0 ||
                                name.find("(deleted)") != std::string::npos;
            if (shared)
                mapped.sharedKb += kb;
            else if (file && (name.find("libLLVM") != std::string::npos || name.find("_dri.so") != std::string::npos))
                mapped.driverKb += kb;
            else if (file)
                mapped.librariesKb += kb;
        }
        if (field == "Anonymous" && !name.empty() && name[0] == '/') {
            // A library's relocated data: anonymous, but counted with its file's Rss.
            mapped.otherAnonKb -= kb;
        }
    }
    return mapped;
}

void PrintAccounts() {
    const struct mallinfo2 heap = mallinfo2();
    const Mapped mapped = ReadMappings();
    const double mb = 1024.0 * 1024.0;
    // What the heap's callers hold (some of it never touched, so not all
    // resident), and what its arenas hold free.
    std::printf("    anonymous %5.1f: allocated %5.1f (textures %4.1f), heap unused %4.1f;  GL driver %5.1f  "
                "libraries %5.1f  shared %4.1f MB\n",
                (mapped.heapKb + mapped.otherAnonKb) / 1024.0, static_cast<double>(heap.uordblks + heap.hblkhd) / mb,
                static_cast<double>(TextureBytes()) / mb, static_cast<double>(heap.fordblks) / mb,
                mapped.driverKb / 1024.0, mapped.librariesKb / 1024.0, mapped.sharedKb / 1024.0);
}

void Report(const std::string& when) {
    std::printf("%-34s resident %6.1f MB  peak %6.1f MB  own %6.1f MB  textures %5.1f MB\n", when.c_str(),
                StatusKb("VmRSS") / 1024.0, StatusKb("VmHWM") / 1024.0, StatusKb("RssAnon") / 1024.0,
                static_cast<double>(TextureBytes()) / (1024.0 * 1024.0));
    if (accounts) PrintAccounts();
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
    int races = 200;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--accounts")
            accounts = true;
        else
            races = std::max(1, std::atoi(argv[i]));
    }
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
