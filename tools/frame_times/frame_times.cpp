// Frame times of a race of four computer racers shown by the real game loop
// (input, race update with the drivers' decisions, drawing, presenting) in
// the real window on $DISPLAY, on the real clock; under Xvfb, Mesa's llvmpipe
// draws on the CPU:
//   xvfb-run -a -s "-screen 0 1280x800x24" zarnetto_frame_times [seconds] [course]
// Two runs on the same race: paced as the game paces itself (60 frames a
// second; the time between frame starts and the frames per second held), then
// unpaced (each frame's own cost, without the pacing's sleep, in wall time and
// in the CPU time of all the game's threads, llvmpipe's included: on a machine
// busy with other work the wall time grows, the CPU time much less).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/fps.h"
#include "app/game.h"
#include "menu/scene_state.h"
#include "media_folder.h"
#include "platform/system.h"
#include "race/course.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kFramesPerSecond = 60;
constexpr double kFrameBudgetMs = 1000.0 / kFramesPerSecond;
constexpr int kCountdownFrames = 130;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void Report(const char* what, const std::vector<double>& ms) {
    double sum = 0.0;
    int over = 0;
    for (double m : ms) {
        sum += m;
        over += m > kFrameBudgetMs + 1.0;
    }
    std::printf("%-34s mean %6.2f  median %6.2f  p95 %6.2f  p99 %6.2f  max %6.2f ms; over 17.7 ms: %d of %zu\n",
                what, ms.empty() ? 0.0 : sum / static_cast<double>(ms.size()), Percentile(ms, 0.5),
                Percentile(ms, 0.95), Percentile(ms, 0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()),
                over, ms.size());
}

// Four computers, one of each level and one more strong, on the course.
void StartComputerRace(int courseIndex) {
    CCourse* course = CCourse::GetInstance();
    course->SelectCourse(courseIndex);
    const int sushi[kSeatCount] = {Tuna, Salmon, Squid, Octopus};
    const SeatDriver level[kSeatCount] = {SeatDriver::ComStrong, SeatDriver::ComMedium, SeatDriver::ComWeak,
                                          SeatDriver::ComStrong};
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course->SetRacer(sushi[seat], seat);
        course->race.seatDriver[seat] = level[seat];
    }
    course->race.lapCount = 99;  // the race outlasts the measurement
    sceneState = RaceSetup;
}

// Frames of the running race. Paced: the time from one frame's start to the
// next. Unpaced: the pacing is told its 60-frame window is long overdue, so it never
// sleeps, and each frame's own time is measured.
std::vector<double> RunFrames(int frames, bool paced, std::vector<double>* cpuMs = nullptr) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    if (cpuMs) cpuMs->reserve(static_cast<std::size_t>(frames));
    CFps* fps = CFps::GetInstance();
    Clock::time_point last = Clock::now();
    for (int frame = 0; frame < frames && GameShouldContinue(); ++frame) {
        if (!paced) {
            fps->frameCount = kFramesPerSecond / 2;
            fps->startTime = NowMilliseconds() - 100000;
        }
        const std::clock_t cpuStart = std::clock();
        const Clock::time_point start = Clock::now();
        GameFrame();
        const Clock::time_point end = Clock::now();
        if (cpuMs) cpuMs->push_back(1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        ms.push_back(Milliseconds(paced ? start - last : end - start));
        last = start;
        if (sceneState != Racing && sceneState != RaceCountdown) break;
    }
    if (paced && !ms.empty()) ms.erase(ms.begin());  // the first has no frame before it
    return ms;
}
}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int courseIndex = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, kShippedCourseCount - 1) : 0;
    const fs::path work = MakeMediaFolder(ZARNETTO_SOURCE_DIR, "zarnetto-frame-times");
    if (work.empty()) return 1;
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    SetBackend(Backend::Window);
    if (GameStartup() != 0) {
        std::fprintf(stderr, "zarnetto_frame_times: the game did not start\n");
        return 1;
    }
    StartComputerRace(courseIndex);
    // The countdown and the first seconds: llvmpipe compiles its shaders and
    // the course's pictures are decoded when first drawn.
    RunFrames(kCountdownFrames + 2 * kFramesPerSecond, true);
    const bool racing = sceneState == Racing;
    std::printf("four computer racers on %s, window 960 x 600, %d s each run\n", kShippedCourses[courseIndex].file, seconds);
    if (racing) {
        const Clock::time_point start = Clock::now();
        const std::vector<double> paced = RunFrames(seconds * kFramesPerSecond, true);
        const double wall = Milliseconds(Clock::now() - start) / 1000.0;
        Report("paced, frame start to frame start", paced);
        std::printf("%-34s %.1f frames a second\n", "paced, held", static_cast<double>(paced.size() + 1) / wall);
        std::vector<double> cpu;
        Report("unpaced, one frame's own time", RunFrames(seconds * kFramesPerSecond, false, &cpu));
        Report("unpaced, CPU of all the threads", cpu);
    } else {
        std::fprintf(stderr, "zarnetto_frame_times: the race did not start\n");
    }
    GameShutdown();
    std::error_code error;
    fs::current_path(previous, error);
    fs::remove_all(work, error);
    return racing ? 0 : 1;
}
