// The replay fuzzer starts from real files: two short races and a record
// lap's ghost as the game saved them, and their payloads as the files hold
// them once inflated (the form of input that reaches the readers' checks).
// ZARNETTO_WRITE_FUZZ_SEEDS=1 records them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "autopilot.h"
#include "input/input_action.h"
#include "menu/scene_state.h"
#include "platform/files/files.h"
#include "race/course.h"
#include "replay/ghost_path.h"
#include "replay/replay.h"
#include "support/child_process.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {
struct SeedRace {
    const char* name;
    int course;
    int sushi[kSeatCount];
    SeatDriver drivers[kSeatCount];
    int leaveAtFrame;  // Delete held from this race frame on; -1 to race to the end
};

// A race of two left after four seconds; a lap alone, which sets the record
// and so leaves a ghost.
const SeedRace kSeedRaces[] = {
    {"left-early", 2, {Tuna, Salmon, NoSushi, NoSushi}, {SeatDriver::Player, SeatDriver::ComWeak}, 240},
    {"one-lap-alone", 2, {Octopus, NoSushi, NoSushi, NoSushi}, {SeatDriver::Player}, -1},
};

fs::path SeedPath(const std::string& name) { return RepoPath("fuzz/seeds/replay/" + name); }

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The payload of a packed file: after the magic, version and size.
std::string Inflated(const std::string& file) { return DecompressBytes(file.substr(10), 1 << 24).value_or(""); }

void Race(const SeedRace& seed) {
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    game.RunFrames(2);
    CCourse* course = CCourse::GetInstance();
    course->race.lapCount = 1;
    ASSERT_EQ(course->SelectCourse(seed.course), 0);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course->SetRacer(seed.sushi[seat], seat);
        course->race.seatDriver[seat] = seed.drivers[seat];
    }
    sceneState = RaceSetup;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        for (int seat = 0; seat < kSeatCount; ++seat)
            if (seed.sushi[seat] != NoSushi && seed.drivers[seat] == SeatDriver::Player) SteerSeatWithAutopilot(seat);
        if (frame == seed.leaveAtFrame) game.Hold(kKeyDelete);
        ASSERT_TRUE(game.Frame());
        if (sceneState != RaceCountdown && sceneState != Racing && sceneState != RaceFinished && frame > 0) break;
    }
    ReleaseAutopilotPads();
}

void RecordSeeds() {
    for (const SeedRace& seed : kSeedRaces) {
        Sandbox sandbox;
        Race(seed);
        const std::string replay = sandbox.ReadFile("Data/Replay/last.zrp");
        WriteBytes(SeedPath(std::string(seed.name) + ".zrp"), replay);
        WriteBytes(SeedPath(std::string(seed.name) + ".payload1"), '\0' + Inflated(replay));
        const std::string ghostFile = "Data/Replay/ghost-" + std::to_string(seed.course) + ".zgh";
        if (sandbox.Exists(ghostFile)) {
            const std::string ghost = sandbox.ReadFile(ghostFile);
            WriteBytes(SeedPath(std::string(seed.name) + ".zgh"), ghost);
            WriteBytes(SeedPath(std::string(seed.name) + ".ghostpayload"), '\2' + Inflated(ghost));
        }
    }
    // The second format, which only a network race a machine left writes:
    // the first race as if its computer had taken over seat 0 halfway.
    ReplayReading reading = ReadReplayFile(SeedPath("left-early.zrp").string());
    ASSERT_TRUE(reading.ok);
    reading.replay.handOvers.push_back({reading.replay.frameCount / 2, 1u});
    WriteBytes(SeedPath("handed-over.payload2"), '\1' + Inflated(EncodeReplay(reading.replay)));
}
}  // namespace

TEST(FuzzSeeds, AreRecordingsTheGameReadsAndChecks) {
    if (std::getenv("ZARNETTO_WRITE_FUZZ_SEEDS")) RecordSeeds();
    Sandbox sandbox;
    int replays = 0, ghosts = 0, payloads = 0;
    for (const auto& entry : fs::directory_iterator(RepoPath("fuzz/seeds/replay"))) {
        const std::string name = entry.path().filename().string();
        const std::string bytes = ReadBytes(entry.path());
        SCOPED_TRACE(name);
        EXPECT_LE(bytes.size(), 8192u) << "seeds are small";
        if (entry.path().extension() == ".zrp") {
            ProcessOptions options;
            options.folder = sandbox.Root().string();
            options.environment = {"SDL_AUDIODRIVER=dummy"};
            const std::vector<std::string> check = {ZARNETTO_GAME_BINARY, "--replay", entry.path().string(), "--verify"};
            const ProcessResult checked = RunProcess(check, options, std::chrono::seconds(120));
            EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
            ++replays;
        } else if (entry.path().extension() == ".zgh") {
            GhostPath ghost;
            EXPECT_TRUE(DecodeGhost(bytes, ghost));
            ++ghosts;
        } else {
            ASSERT_FALSE(bytes.empty());
            if (bytes[0] == 2) {
                GhostPath ghost;
                EXPECT_TRUE(DecodeGhostPayload(bytes.substr(1), ghost));
            } else {
                EXPECT_TRUE(DecodeReplayPayload(bytes.substr(1), static_cast<std::uint16_t>(bytes[0] + 1)).ok);
            }
            ++payloads;
        }
    }
    EXPECT_EQ(replays, 2);
    EXPECT_EQ(ghosts, 1);
    EXPECT_EQ(payloads, 4);
}
