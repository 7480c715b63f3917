// One frame drawn with the real OpenGL renderer (Mesa's llvmpipe on a machine
// without a GPU). "Calls" is the time the game's drawing calls take to record
// the frame; "Finished" draws and presents it and waits until the renderer has
// finished (its CPU column is the game thread's share: recording, sending the
// frame to the GPU, swapping). "AtWindowSize" draws the race in windows of
// other sizes: the same frame scaled up and rasterised at the window's pixels.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/game.h"
#include "bench_world.h"
#include "menu/scene_state.h"
#include "menu/menu.h"
#include "platform/render/graphics.h"
#include "race/course.h"

namespace {
std::unique_ptr<BenchWorld> world;
int raceCourse = -1;
DisplaySettings worldDisplay;

// Window sizes of the scaled race: the game's own, a common laptop, full HD.
const int kWindowSizes[][2] = {{960, 600}, {1280, 800}, {1920, 1080}};

// llvmpipe compiles its shaders and uploads textures in the first frames
// that need them (seconds); those frames are not what the game pays later.
void WarmUp(void (*draw)()) {
    for (int frame = 0; frame < 5; ++frame) {
        ClearScreen(nullptr);
        draw();
        PresentFrame();
        FinishFrameForMeasurement();
    }
}

void DrawRaceFrame() { CCourse::GetInstance()->DrawRace(); }
void DrawMenuFrame() { CMenu::GetInstance()->Draw(); }

// One offscreen game for all the benchmarks of a window size: the library
// starts only once for each.
void Prepare(int courseIndex, const DisplaySettings& display = DisplaySettings{}) {
    if (world && display != worldDisplay) {
        world.reset();
        raceCourse = -1;
    }
    if (!world) {
        worldDisplay = display;
        world = std::make_unique<BenchWorld>(Backend::Offscreen, display);
        // Measure real drawing: a repeated frame would otherwise not be drawn at all.
        SetRepeatedFramesSkipped(false);
    }
    if (courseIndex >= 0 && courseIndex != raceCourse) {
        world->StartRace(courseIndex);
        raceCourse = courseIndex;
        WarmUp(DrawRaceFrame);
    }
    if (courseIndex < 0) {
        sceneState = TitleSetup;
        GameFrame();
        WarmUp(DrawMenuFrame);
    }
}

void BM_DrawRaceCalls(benchmark::State& state) {
    Prepare(static_cast<int>(state.range(0)));
    CCourse* course = CCourse::GetInstance();
    for (auto _ : state) {
        ClearScreen(nullptr);
        course->DrawRace();
    }
    state.SetLabel(kShippedCourses[state.range(0)].file);
}

void MeasureRaceFramesFinished(benchmark::State& state) {
    CCourse* course = CCourse::GetInstance();
    for (auto _ : state) {
        ClearScreen(nullptr);
        course->DrawRace();
        PresentFrame();
        FinishFrameForMeasurement();
    }
}

void BM_DrawRaceFinished(benchmark::State& state) {
    Prepare(static_cast<int>(state.range(0)));
    MeasureRaceFramesFinished(state);
    state.SetLabel(kShippedCourses[state.range(0)].file);
}

void BM_DrawRaceAtWindowSize(benchmark::State& state) {
    const int* size = kWindowSizes[state.range(0)];
    Prepare(static_cast<int>(state.range(1)), DisplaySettings{false, size[0], size[1]});
    MeasureRaceFramesFinished(state);
    state.SetLabel(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " " + kShippedCourses[state.range(1)].file);
}

void BM_DrawTitleCalls(benchmark::State& state) {
    Prepare(-1);
    CMenu* menu = CMenu::GetInstance();
    for (auto _ : state) {
        ClearScreen(nullptr);
        menu->Draw();
    }
}

void BM_DrawTitleFinished(benchmark::State& state) {
    Prepare(-1);
    CMenu* menu = CMenu::GetInstance();
    for (auto _ : state) {
        ClearScreen(nullptr);
        menu->Draw();
        PresentFrame();
        FinishFrameForMeasurement();
    }
}
// What an untouched menu costs: the title page again, left undrawn because the
// screen already shows it.
void BM_DrawTitleRepeated(benchmark::State& state) {
    Prepare(-1);
    CMenu* menu = CMenu::GetInstance();
    SetRepeatedFramesSkipped(true);
    for (auto _ : state) {
        ClearScreen(nullptr);
        menu->Draw();
        PresentFrame();
        FinishFrameForMeasurement();
    }
    SetRepeatedFramesSkipped(false);
}
}  // namespace

BENCHMARK(BM_DrawRaceCalls)->DenseRange(0, kShippedCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawRaceFinished)->DenseRange(0, kShippedCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTitleCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTitleFinished)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTitleRepeated)->Unit(benchmark::kMicrosecond);
// Last: each window size starts the game again.
BENCHMARK(BM_DrawRaceAtWindowSize)
    ->ArgsProduct({{0, 1, 2}, benchmark::CreateDenseRange(0, kShippedCourseCount - 1, 1)})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarksSharingWorld(argc, argv, world); }
