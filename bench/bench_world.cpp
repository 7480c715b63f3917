/*
 * Starts the real game inside a temporary work folder and holds it in a busy four-racer race for
 * the benchmarks to measure. StartRace drives whole game frames until the race is under way, and
 * TopUpRace refills the field between measured frames. The working folder, the course and the
 * scene state belong to the whole process, so the destructor puts the folder back after shutting
 * the game down.
 */
#include "bench_world.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/game.h"
#include "menu/scene_state.h"
#include "autopilot.h"
#include "media_folder.h"
#include "input/input.h"
#include "platform/call_log.h"
#include "race/course.h"
#include "race/item.h"

namespace fs = std::filesystem;

namespace {
fs::path MakeWorkFolder() {
    const fs::path root = MakeMediaFolder(ZARNETTO_SOURCE_DIR, "zarnetto-bench");
    if (root.empty()) std::abort();
    return root;
}

void SteerAll() {
    for (int seat = 0; seat < kSeatCount; ++seat) SteerSeatWithAutopilot(seat);
}
}  // namespace

BenchWorld::BenchWorld(Backend backend, const DisplaySettings& display)
    : work_(MakeWorkFolder()), previous_(fs::current_path()) {
    fs::current_path(work_);
    SetBackend(backend);
    // Zero means success; otherwise started_ stays false and the destructor skips GameShutdown.
    started_ = GameStartup(display) == 0;
    // The real game never records its calls; neither do the measurements.
    SetCallLogging(false);
}

BenchWorld::~BenchWorld() {
    ReleaseAutopilotPads();
    if (started_) GameShutdown();
    std::error_code error;
    // Leave the work folder before deleting it. The error_code overloads keep a failure here from
    // throwing out of the destructor.
    fs::current_path(previous_, error);
    fs::remove_all(work_, error);
}

void BenchWorld::StartRace(int courseIndex, int framesDriven) {
    courseIndex_ = courseIndex;
    CCourse* course = CCourse::GetInstance();
    course->SelectCourse(courseIndex);
    const int sushi[kSeatCount] = {Tuna, Salmon, Squid, Octopus};
    for (int seat = 0; seat < kSeatCount; ++seat) course->SetRacer(sushi[seat], seat);
    sceneState = RaceSetup;
    for (int frame = 0; frame < 130 + framesDriven && GameShouldContinue(); ++frame) {
        SteerAll();
        GameFrame();
    }
    TopUpRace();
}

void BenchWorld::TopUpRace() {
    CCourse* course = CCourse::GetInstance();
    // StartRace ends by calling TopUpRace itself, so after a restart the loops below find the
    // field already filled.
    if (sceneState != Racing) StartRace(courseIndex_);
    CItem* items = CItem::GetInstance();
    for (int kind = 0; course->race.items.size() < kBenchItems; ++kind) {
        const std::size_t before = course->race.items.size();
        items->SpawnItem(kind % kItemKindCount);
        if (course->race.items.size() == before) break;  // a course without item areas
    }
    // Slicks and balls where the racers are, so the queries have work to do.
    for (int n = 0; course->race.blackholes.size() < kBenchSlicks; ++n) {
        const Car& car = *course->cars[n % kSeatCount];
        // With four seats, n = 5 lands at car 1, moved 30 along x.
        course->AddBlackhole({car.state.position.x + 30.0 * (n / kSeatCount), 1.0, car.state.position.z});
    }
    for (int n = 0; course->race.ikuraBalls.size() < kBenchRoeBalls; ++n) {
        const Car& car = *course->cars[n % kSeatCount];
        course->race.ikuraBalls.push_back({{car.state.position.x - 80.0, 20.0, car.state.position.z}, (n + 1) % kSeatCount, 60});
    }
    // A benchmark may call UpdateRace straight after this, without GameFrame, so the new steering
    // is passed through CInput here.
    SteerAll();
    CInput::GetInstance()->Update();
}

int RunBenchmarksSharingWorld(int argc, char** argv, std::unique_ptr<BenchWorld>& world) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    world.reset();
    benchmark::Shutdown();
    return 0;
}
