// One frame drawn with the real OpenGL renderer (Mesa's llvmpipe on a machine
// without a GPU). "Cpu" is the time the game's drawing calls take to return;
// "Finished" goes on until the renderer has finished the frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game.h"
#include "bench_world.h"
#include "app/scene_state.h"
#include "menu/menu.h"
#include "platform/graphics.h"
#include "race/course.h"

namespace {
std::unique_ptr<BenchWorld> world;
int raceCourse = -1;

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

// One offscreen game for all the benchmarks: the library starts only once.
void Prepare(int courseIndex) {
    if (!world) world = std::make_unique<BenchWorld>(Backend::Offscreen);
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

void BM_DrawRaceCpu(benchmark::State& state) {
    Prepare(static_cast<int>(state.range(0)));
    CCourse* course = CCourse::GetInstance();
    for (auto _ : state) {
        ClearScreen(nullptr);
        course->DrawRace();
        state.PauseTiming();
        PresentFrame();
        FinishFrameForMeasurement();
        state.ResumeTiming();
    }
    state.SetLabel(kCourseFiles[state.range(0)]);
}

void BM_DrawRaceFinished(benchmark::State& state) {
    Prepare(static_cast<int>(state.range(0)));
    CCourse* course = CCourse::GetInstance();
    for (auto _ : state) {
        ClearScreen(nullptr);
        course->DrawRace();
        PresentFrame();
        FinishFrameForMeasurement();
    }
    state.SetLabel(kCourseFiles[state.range(0)]);
}

void BM_DrawTitleCpu(benchmark::State& state) {
    Prepare(-1);
    CMenu* menu = CMenu::GetInstance();
    for (auto _ : state) {
        ClearScreen(nullptr);
        menu->Draw();
        state.PauseTiming();
        PresentFrame();
        FinishFrameForMeasurement();
        state.ResumeTiming();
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
}  // namespace

BENCHMARK(BM_DrawRaceCpu)->DenseRange(0, kCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawRaceFinished)->DenseRange(0, kCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTitleCpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTitleFinished)->Unit(benchmark::kMicrosecond);

// The shared game ends before the program does, while the library can still shut down.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    world.reset();
    benchmark::Shutdown();
    return 0;
}
