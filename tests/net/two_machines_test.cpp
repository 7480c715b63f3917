// Two game processes race each other over ENet on the loopback address: one
// hosts, one joins, each puts its player (steered by the autopilot) on a
// seat, and both must reach the same results. When the guest's process dies
// mid-race, the host's race goes on with the guest's racer driven by the
// computer, to the results; so it does when the guest's process is stopped
// for five seconds, and the guest, let go on, is told it was left out of the
// race, not that the host was lost. A stranger's flood of input messages
// leaves the race as it would have been. A guest without the host's own
// course is sent it, races on it, and keeps it for the next game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "support/child_process.h"

namespace {
struct Finished {
    std::string output;
    int status = -1;
};

FILE* Launch(const std::string& arguments, const std::string& environment = "") {
    const std::string command =
        environment + " " + std::string(ZARNETTO_BUILD_DIR) + "/zarnetto_net_peer " + arguments + " 2>&1";
    return popen(command.c_str(), "r");
}

Finished Collect(FILE* process) {
    Finished finished;
    if (!process) return finished;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, process)) finished.output += buffer;
    const int status = pclose(process);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

struct Ended {
    Finished hosted, joined;
};

// A one-lap race: the host's player on seat 1, the guest's on seat 3 (with
// the guest's further arguments), on a port of this run's own so parallel
// runs do not meet. With a flood, a stranger sends the host that many input
// messages a second from before the guest comes until after the race.
// Environment for each side: words put before the command.
Ended HostAndGuest(const std::string& guestArguments, int portSalt, int flood = 0, Finished* flooded = nullptr,
                   const std::string& hostEnvironment = "", const std::string& guestEnvironment = "") {
    const int port = 30000 + static_cast<int>((getpid() + portSalt) % 20000);
    FILE* host = Launch("host " + std::to_string(port) + " 1 1 1" + (flood ? " figures" : ""), hostEnvironment);
    FILE* stranger = flood ? Launch("flood " + std::to_string(port) + " " + std::to_string(flood) + " 20") : nullptr;
    FILE* guest = Launch("join " + std::to_string(port) + " 3" + guestArguments, guestEnvironment);
    Ended ended;
    ended.joined = Collect(guest);
    ended.hosted = Collect(host);
    if (stranger && flooded) *flooded = Collect(stranger);
    else if (stranger) Collect(stranger);
    return ended;
}

// The results page's lines: what both machines must agree on.
std::string Results(const std::string& output) {
    std::string lines;
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        if (line.starts_with("course ") || line.starts_with("seat ")) lines += line + "\n";
        at = end + 1;
    }
    return lines;
}
}  // namespace

TEST(TwoMachines, RaceEachOtherToTheSameResults) {
    const auto [hosted, joined] = HostAndGuest("", 0);
    EXPECT_EQ(hosted.status, 0) << hosted.output;
    EXPECT_EQ(joined.status, 0) << joined.output;
    EXPECT_NE(hosted.output.find("seat 1 "), std::string::npos) << hosted.output;
    EXPECT_NE(hosted.output.find("seat 3 "), std::string::npos) << hosted.output;
    EXPECT_EQ(hosted.output, joined.output);
    std::printf("%s", hosted.output.c_str());
}

TEST(TwoMachines, TheRaceGoesOnWhenTheGuestDies) {
    const auto [hosted, joined] = HostAndGuest(" 300", 7);
    EXPECT_EQ(joined.status, 3) << joined.output;
    EXPECT_EQ(hosted.status, 0) << hosted.output;
    // The guest's racer went on, driven by the computer (中).
    EXPECT_NE(hosted.output.find("seat 3 sushi 2 driver 2 "), std::string::npos) << hosted.output;
    std::printf("%s", hosted.output.c_str());
}

TEST(TwoMachines, AStrangersFloodLeavesTheRaceUndisturbed) {
    // 70,000 input messages a second from a connection that never says
    // hello; let go every few seconds, it comes again at once.
    Finished flood;
    const auto [hosted, joined] = HostAndGuest("", 13, 70000, &flood);
    EXPECT_EQ(hosted.status, 0) << hosted.output;
    EXPECT_EQ(joined.status, 0) << joined.output;
    EXPECT_EQ(flood.status, 0) << flood.output;
    // Both raced to the end, the guest's racer its player's own throughout.
    EXPECT_NE(Results(hosted.output).find("seat 3 sushi 2 driver 0 "), std::string::npos) << hosted.output;
    EXPECT_EQ(Results(hosted.output), Results(joined.output));
    std::printf("%s%s", hosted.output.c_str(), flood.output.c_str());
}

TEST(TwoMachines, AGuestStoppedForFiveSecondsIsToldItWasLeftOutAndTheRaceGoesOn) {
    const int port = 30000 + static_cast<int>((getpid() + 19) % 20000);
    FILE* host = Launch("host " + std::to_string(port) + " 1 1 1");
    ChildProcess guest({std::string(ZARNETTO_BUILD_DIR) + "/zarnetto_net_peer", "join", std::to_string(port), "3", "stop", "240"},
                       {});
    ASSERT_TRUE(guest.Started());
    // The guest stops itself four seconds into the race; five seconds later it goes on.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!guest.IsStopped() && guest.Poll() == -1 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(guest.IsStopped()) << guest.Errors();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    guest.Signal(SIGCONT);
    const int guestStatus = guest.Wait(std::chrono::seconds(60));
    const Finished hosted = Collect(host);
    EXPECT_EQ(hosted.status, 0) << hosted.output;
    EXPECT_NE(Results(hosted.output).find("seat 3 sushi 2 driver 2 "), std::string::npos) << hosted.output;
    EXPECT_EQ(guestStatus, 1) << guest.Errors();
    EXPECT_NE(guest.Errors().find("レースから外されました。COMが代わりに走っています"), std::string::npos) << guest.Errors();
    EXPECT_EQ(guest.Errors().find("ホストとの接続が切れました"), std::string::npos) << guest.Errors();
    std::printf("%s", guest.Errors().c_str());
}

TEST(TwoMachines, AGuestWithoutTheHostsCourseIsSentItAndKeepsItForTheNextGame) {
    // A player's course of about a megabyte: a course of the game's under a
    // name of its own, naming two pictures that lie beside it.
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zarnetto-own-course-" + std::to_string(getpid()));
    const fs::path cache = folder / "received";
    fs::remove_all(folder);
    fs::create_directories(folder / "course");
    const std::string repo = ZARNETTO_SOURCE_DIR;
    std::ifstream in(repo + "/Data/Course/kaigan.scsd", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    text.replace(0, text.find("-1"), "mine.png table.png ");
    std::ofstream(folder / "course/mine.scsd", std::ios::binary) << text;
    fs::copy_file(repo + "/Data/Graphic/kaigan.png", folder / "course/mine.png");
    fs::copy_file(repo + "/Data/Graphic/sushitile_distort 5.png", folder / "course/table.png");
    const std::string hostEnvironment = "ZARNETTO_NET_PEER_COURSE='" + (folder / "course/mine.scsd").string() + "'";
    const std::string guestEnvironment = "ZARNETTO_NET_PEER_RECEIVED='" + cache.string() + "'";

    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game == 0 ? "first game: sent" : "second game: kept");
        const auto [hosted, joined] = HostAndGuest("", 23 + game, 0, nullptr, hostEnvironment, guestEnvironment);
        // Both raced it to the same results, and both replays verify (or the status says so).
        EXPECT_EQ(hosted.status, 0) << hosted.output;
        EXPECT_EQ(joined.status, 0) << joined.output;
        EXPECT_NE(Results(hosted.output).find("course 6 "), std::string::npos) << hosted.output;
        EXPECT_EQ(Results(hosted.output), Results(joined.output));
        const std::string received = game == 0 ? "received 1 courses, " : "received 0 courses, ";
        EXPECT_NE(joined.output.find(received), std::string::npos) << joined.output;
        std::printf("%s", joined.output.substr(joined.output.find("received ")).c_str());
        // Kept by its hash: the course file and both pictures, nothing half-written.
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(cache)) kept.push_back(entry.path().filename().string());
        std::sort(kept.begin(), kept.end());
        ASSERT_EQ(kept.size(), 3u);
        EXPECT_TRUE(kept[0].ends_with("-0.png")) << kept[0];
        EXPECT_TRUE(kept[1].ends_with("-1.png")) << kept[1];
        EXPECT_TRUE(kept[2].ends_with(".scsd")) << kept[2];
        EXPECT_EQ(kept[2].size(), 16u + 5u);
    }
    fs::remove_all(folder);
}
