// Replays recorded by the game and kept with the lap times and final state
// hash their check printed then: each must still check to exactly that. They
// cover players on every course, every computer level, items, a race left
// with Delete, a paused race and a network race whose guest left.
// ZARNETTO_WRITE_GOLDEN=1 records them anew (only when the race is meant to
// change; the network one needs the net peer tool).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

#include "autopilot.h"
#include "input/input_action.h"
#include "menu/scene_state.h"
#include "race/course.h"
#include "support/child_process.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {
const char* const kGoldenNames[] = {"olane-four-players", "fuji-every-computer", "hakoniwa-pair",
                                    "left-with-delete",   "paused",              "network-guest-left"};

struct Seat {
    int sushi = NoSushi;
    SeatDriver driver = SeatDriver::Player;
    bool freeSteering = true;
};

struct Scenario {
    int course = 0;
    std::uint32_t laps = 1;
    Seat seats[kSeatCount];
    // Anything a player does besides racing, by race frame (the first is 0).
    std::function<void(HeadlessGame&, int)> extra;
};

// Runs one race in the whole game loop, players on the autopilot's pads,
// until it leaves the race screen; the recording is then Data/Replay/last.zrp.
void RaceThroughTheGame(const Scenario& scenario) {
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    game.RunFrames(2);
    CCourse* course = CCourse::GetInstance();
    course->race.lapCount = scenario.laps;
    ASSERT_EQ(course->SelectCourse(scenario.course), 0);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const Seat& s = scenario.seats[seat];
        course->SetRacer(s.sushi, seat);
        course->race.seatDriver[seat] = s.driver;
        if (course->cars[seat]) course->cars[seat]->SetFreeSteering(s.freeSteering);
    }
    sceneState = RaceSetup;
    for (int frame = 0; frame < 60 * 240; ++frame) {
        for (int seat = 0; seat < kSeatCount; ++seat)
            if (scenario.seats[seat].sushi != NoSushi && scenario.seats[seat].driver == SeatDriver::Player)
                SteerSeatWithAutopilot(seat);
        if (scenario.extra) scenario.extra(game, frame);
        ASSERT_TRUE(game.Frame());
        if (!IsRaceRunning(sceneState) && frame > 0) break;
    }
    ReleaseAutopilotPads();
    EXPECT_TRUE(fs::exists("Data/Replay/last.zrp"));
}

std::vector<Scenario> LocalScenarios() {
    std::vector<Scenario> s(5);
    s[0].course = 0;
    s[0].laps = 2;
    for (int seat = 0; seat < kSeatCount; ++seat) s[0].seats[seat] = {seat, SeatDriver::Player, true};

    s[1].course = 1;
    s[1].laps = 2;
    s[1].seats[0] = {Squid, SeatDriver::Player, true};
    s[1].seats[1] = {Tuna, SeatDriver::ComWeak, true};
    s[1].seats[2] = {Salmon, SeatDriver::ComMedium, true};
    s[1].seats[3] = {Octopus, SeatDriver::ComStrong, true};

    s[2].course = 2;
    s[2].laps = 3;
    s[2].seats[0] = {Octopus, SeatDriver::Player, true};
    s[2].seats[1] = {Salmon, SeatDriver::Player, true};
    s[2].seats[2] = {Tuna, SeatDriver::ComStrong, true};

    // Delete held for well over a second halfway round the first lap.
    s[3].course = 1;
    s[3].laps = 3;
    s[3].seats[0] = {Tuna, SeatDriver::Player, true};
    s[3].seats[2] = {Squid, SeatDriver::ComMedium, true};
    s[3].extra = [](HeadlessGame& game, int frame) {
        if (frame == 700) game.Hold(kKeyDelete);
        if (frame == 790) game.Release(kKeyDelete);
    };

    // Paused in the countdown and twice in the race, once for long.
    s[4].course = 0;
    s[4].laps = 1;
    s[4].seats[1] = {Salmon, SeatDriver::Player, true};
    s[4].seats[3] = {Octopus, SeatDriver::ComStrong, true};
    s[4].extra = [](HeadlessGame& game, int frame) {
        for (int at : {60, 90, 400, 520, 900, 1200})
            if (frame == at) game.Hold(kKeyP);
            else if (frame == at + 1) game.Release(kKeyP);
    };
    return s;
}

std::string Golden(const std::string& name, const char* extension) {
    return FixturePath("golden/" + name + extension).string();
}

ProcessResult CheckReplay(const Sandbox& sandbox, const std::string& file, const std::string& home = "") {
    ProcessOptions options;
    options.folder = sandbox.Root().string();
    options.environment = {"SDL_AUDIODRIVER=dummy"};
    if (!home.empty()) options.environment.insert(options.environment.end(), {"HOME=" + home, "XDG_DATA_HOME=" + home});
    return RunProcess({ZARNETTO_GAME_BINARY, "--replay", file, "--verify"}, options, std::chrono::seconds(120));
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    ASSERT_TRUE(out << text) << path;
}

void RecordGoldens() {
    const std::vector<Scenario> scenarios = LocalScenarios();
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        Sandbox sandbox;
        RaceThroughTheGame(scenarios[i]);
        fs::copy_file("Data/Replay/last.zrp", Golden(kGoldenNames[i], ".zrp"), fs::copy_options::overwrite_existing);
    }
    {
        // Two machines over the loopback address; the guest's process leaves
        // after 300 frames and the host's computer drives its racer home.
        const std::string port = std::to_string(30000 + getpid() % 20000);
        const std::string peer = std::string(ZARNETTO_BUILD_DIR) + "/zarnetto_net_peer";
        ProcessOptions keep;
        keep.environment = {"SDL_AUDIODRIVER=dummy", "ZARNETTO_NET_PEER_REPLAY=" + Golden("network-guest-left", ".zrp")};
        ChildProcess host({peer, "host", port, "1", "0", "2"}, keep);
        ChildProcess guest({peer, "join", port, "3", "300"}, ProcessOptions{});
        guest.Wait(std::chrono::seconds(120));
        ASSERT_EQ(host.Wait(std::chrono::seconds(180)), 0) << host.Output() << host.Errors();
    }
    Sandbox sandbox;
    for (const char* name : kGoldenNames) {
        const ProcessResult checked = CheckReplay(sandbox, Golden(name, ".zrp"));
        ASSERT_EQ(checked.status, 0) << name << checked.errors;
        WriteText(Golden(name, ".txt"), checked.output);
    }
}

// Every entry below the folder, links not followed, with its size and time.
std::vector<std::string> FolderListing(const fs::path& root) {
    std::vector<std::string> listing;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const fs::file_status status = entry.symlink_status();
        std::string line = entry.path().string() + " " + std::to_string(static_cast<int>(status.type()));
        if (fs::is_regular_file(status))
            line += " " + std::to_string(entry.file_size()) + " " +
                    std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
        listing.push_back(line);
    }
    std::sort(listing.begin(), listing.end());
    return listing;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

TEST(GoldenReplays, EachChecksToItsRecordedLapsAndHash) {
    if (std::getenv("ZARNETTO_WRITE_GOLDEN")) {
        RecordGoldens();
        if (HasFatalFailure()) return;
    }
    Sandbox sandbox;
    TemporaryFolder home;
    // Checking writes nothing: not in the folder it runs in, not in the player's own.
    const auto folderBefore = FolderListing(sandbox.Root()), homeBefore = FolderListing(home.path);
    for (const char* name : kGoldenNames) {
        SCOPED_TRACE(name);
        const std::string expected = ReadText(Golden(name, ".txt"));
        ASSERT_FALSE(expected.empty());
        const ProcessResult checked = CheckReplay(sandbox, Golden(name, ".zrp"), home.path.string());
        EXPECT_EQ(checked.status, 0) << checked.errors;
        EXPECT_EQ(checked.output, expected);
    }
    EXPECT_EQ(FolderListing(sandbox.Root()), folderBefore);
    EXPECT_EQ(FolderListing(home.path), homeBefore);
}
