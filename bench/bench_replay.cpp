// Replays: what recording costs a race frame, the state hash, how fast a
// recorded race is checked against real time, and how big a long race's file is.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game.h"
#include "app/replay_session.h"
#include "menu/scene_state.h"
#include "autopilot.h"
#include "bench_world.h"
#include "race/course.h"
#include "race/race_state.h"
#include "replay/frame_codec.h"
#include "replay/replay_player.h"
#include "replay/replay_recorder.h"

namespace {
std::unique_ptr<BenchWorld> world;

bool EnsureWorld() {
    if (!world) world = std::make_unique<BenchWorld>(Backend::Headless);
    return world->Started();
}

// A race of the four sushi on course 0, driven by the autopilot through the
// game's own frames to its end; the game saves it, and it is read back.
Replay RecordRace(std::uint32_t laps) {
    CCourse* course = CCourse::GetInstance();
    course->race.lapCount = laps;
    course->SelectCourse(0);
    for (int seat = 0; seat < kSeatCount; ++seat) course->SetRacer(seat, seat);
    sceneState = RaceSetup;
    for (int frame = 0; frame < 60 * 60 * 30 && sceneState != ResultSetup; ++frame) {
        if (sceneState == RaceFinished)
            ReleaseAutopilotPads();
        else
            for (int seat = 0; seat < kSeatCount; ++seat) SteerSeatWithAutopilot(seat);
        GameFrame();
    }
    ReleaseAutopilotPads();
    GameFrame();
    return ReadReplayFile(kLastReplayPath).replay;
}

const Replay& OneLapRace() {
    static const Replay replay = RecordRace(1);
    return replay;
}

void BM_StateHash(benchmark::State& state) {
    if (!EnsureWorld()) return state.SkipWithError("the game did not start");
    world->StartRace(0);
    const CCourse* course = CCourse::GetInstance();
    for (auto _ : state) benchmark::DoNotOptimize(HashRaceState(course->race));
}

// One frame recorded: its input appended to the stream, and once a second the
// state hash; the frames are those of a real race.
void BM_RecordFrame(benchmark::State& state) {
    if (!EnsureWorld()) return state.SkipWithError("the game did not start");
    const Replay& race = OneLapRace();
    std::vector<RaceInputFrame> frames;
    FrameDecoder decoder(race.frames);
    for (RaceInputFrame frame; decoder.Next(frame);) frames.push_back(frame);
    world->StartRace(0);
    const CCourse* course = CCourse::GetInstance();
    ReplayRecorder recorder("bench");
    recorder.RaceStarted(*course);
    std::size_t next = 0;
    for (auto _ : state) {
        recorder.RaceStepped(*course, frames[next]);
        if (++next == frames.size()) {
            next = 0;
            state.PauseTiming();
            recorder.RaceStarted(*course);
            state.ResumeTiming();
        }
    }
}

// A one-lap race of four racers checked frame by frame, set-up included.
// race_s_per_s is seconds of racing checked per second: times real time.
void BM_VerifyOneLapRace(benchmark::State& state) {
    if (!EnsureWorld()) return state.SkipWithError("the game did not start");
    const Replay& race = OneLapRace();
    CCourse* course = CCourse::GetInstance();
    ReplayPlayer player;
    for (auto _ : state) {
        if (!player.Begin(*course, race).empty()) return state.SkipWithError("the replay was refused");
        while (player.Step(*course)) {
        }
        if (player.MismatchFrame() != 0) return state.SkipWithError("the replay did not agree");
    }
    player.End(*course);
    state.counters["frames"] = race.frameCount;
    state.counters["race_s_per_s"] =
        benchmark::Counter(race.frameCount / 60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The file of a twenty-lap race of four racers.
void BM_TwentyLapRaceFile(benchmark::State& state) {
    if (!EnsureWorld()) return state.SkipWithError("the game did not start");
    Replay race;
    for (auto _ : state) race = RecordRace(20);
    state.counters["frames"] = race.frameCount;
    state.counters["stream_bytes"] = static_cast<double>(race.frames.size());
    state.counters["file_bytes"] = static_cast<double>(EncodeReplay(race).size());
}
}  // namespace

BENCHMARK(BM_StateHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerifyOneLapRace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyLapRaceFile)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) { return RunBenchmarksSharingWorld(argc, argv, world); }
