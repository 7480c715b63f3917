// Two real game windows, each behind a home router of its own on a small
// internet of namespaces, meet by invite code and race each other: the host
// hosts with the lobby service, the guest opens "ネット対戦" and "招待コードで
// 参加" on its title page and types the code the host printed, and nothing
// else is typed. Both windows are on an X server of the test's own (Xvfb,
// started and stopped by tools/two_windows.sh, which also drives the menus
// and the racers by key presses through the autopilot that watches each
// window); each race's replays must verify on both machines to the same laps
// and the same final state. Routers that keep their ports let the two punch
// through ("直接"); a symmetric one sends them through the relay ("中継"); the
// path each game shows in its lobby is read from its log. As root only, and
// skipped with the reason where namespaces or the X tools are missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "net_namespaces.h"
#include "peer_output.h"
#include "support/child_process.h"

namespace {
using namespace std::chrono_literals;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A display number nobody holds.
int FreeDisplay() {
    for (int number = 140 + getpid() % 40; number < 250; ++number)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            return number;
    return -1;
}

// One race of the two windows, the guest's home behind that router; the
// path both lobbies must show.
void RaceTwoWindows(netns::Router guestRouter, const std::string& path) {
    netns::Internet internet({{}, {guestRouter}});
    if (!internet.made) GTEST_SKIP() << "network namespaces cannot be made here (" << internet.why << "); skipped";
    ChildProcess service(internet.Exec(internet.net, {ZARNETTO_LOBBY_BINARY, "--port", "27961"}), {});
    for (int wait = 0; wait < 50 && service.Output().find("listening") == std::string::npos; ++wait)
        std::this_thread::sleep_for(100ms);
    ASSERT_NE(service.Output().find("listening"), std::string::npos) << service.Errors();

    // Screenshots and logs stay in the build folder to look at.
    const std::filesystem::path out = std::filesystem::path(ZARNETTO_BUILD_DIR) / "invite-windows" /
                                      (guestRouter == netns::Router::Symmetric ? "relayed" : "punched");
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const int display = FreeDisplay();
    ASSERT_GT(display, 0);
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult run = RunProcess(
        {"bash", "tools/two_windows.sh", out.string(), "1"},
        {ZARNETTO_SOURCE_DIR,
         {std::string("GAME=") + ZARNETTO_GAME_BINARY, "DISPLAY_NUMBER=" + std::to_string(display),
          "HOST_NETNS=" + internet.machines[0][0], "GUEST_NETNS=" + internet.machines[1][0],
          std::string("LOBBY=") + netns::kServiceAddress + ":27961", "PORT=27960"}},
        540s);
    service.Terminate();
    service.Wait(5s);
    EXPECT_EQ(run.status, 0) << run.output << run.errors << "\n(screenshots and logs in " << out.string() << ")";
    const std::string hostLog = ReadAll(out / "host.log");
    const std::string guestLog = ReadAll(out / "guest.log");
    // What each lobby showed of the way to the other machine.
    EXPECT_EQ(Word(hostLog, "connection to machine 2: ", 4), path) << hostLog;
    EXPECT_EQ(Word(guestLog, "connection to machine 1: ", 4), path) << guestLog;
    EXPECT_NE(run.output.find("both machines agree"), std::string::npos) << run.output;
    std::printf("[ figures ] two windows (%s) met by a typed code and raced to the same replay in %.0f s\n",
                Word(guestLog, "connection to machine 1: ", 4).c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// Why these tests cannot run here, or empty.
std::string Unavailable() {
#if defined(__SANITIZE_ADDRESS__)
    // Two whole games in windows, slowed by the sanitizers, outlast the
    // test's time; the same races run there without windows on loopback.
    return "too slow under the sanitizers for two windowed games";
#endif
    if (std::string why = netns::Unavailable(); !why.empty()) return why;
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare", "identify", "python3", "bash"})
        if (!netns::Shell(std::string("command -v ") + tool)) return std::string(tool) + " is not installed";
    return {};
}
}  // namespace

TEST(InviteWindowsThroughRouters, TwoWindowsBehindPortKeepingRoutersMeetByATypedCodeAndRacePunched) {
    if (const std::string why = Unavailable(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    RaceTwoWindows(netns::Router::PortKeeping, "直接");
}

TEST(InviteWindowsThroughRouters, TwoWindowsOneBehindASymmetricRouterMeetByATypedCodeAndRaceRelayed) {
    if (const std::string why = Unavailable(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    RaceTwoWindows(netns::Router::Symmetric, "中継");
}
