// One frame drawn with the real OpenGL renderer (Mesa's llvmpipe on a machine
// without a GPU). "Calls" is the time the game's drawing calls take to record
// the frame; "Finished" draws and presents it and waits until the renderer has
// finished (its CPU column is the game thread's share: recording, sending the
// frame to the GPU, swapping).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game.h"
#include "bench_world.h"
#include "app/scene_state.h"
#include "menu/menu.h"
#include "platform/render/graphics.h"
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
    if (!world) {
        world = std::make_unique<BenchWorld>(Backend::Offscreen);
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

BENCHMARK(BM_DrawRaceCalls)->DenseRange(0, kCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawRaceFinished)->DenseRange(0, kCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTitleCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTitleFinished)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTitleRepeated)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarksSharingWorld(argc, argv, world); }
