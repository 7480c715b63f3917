// Two real game windows, each on a machine of a small internet of
// namespaces, meet by invite code and race each other. Both games start
// plainly, knowing only the lobby service (a setting); the host opens
// "ネット対戦" and "ゲームを開く" on its title page, the guest "ネット対戦" and
// "招待コードで参加", and types the code the host's game printed: nothing else
// goes from one machine to the other. Both windows are on an X server of the
// test's own (Xvfb, started and stopped by tools/two_windows.sh, which also
// drives the menus and the racers by key presses through the autopilot that
// watches each window); each race's replays must verify on both machines to
// the same laps and the same final state. One test a path, which both lobbies
// must show (read from each game's log): "LAN" for two machines behind one
// router, "直接" for routers that keep their ports (punched), for a port the
// host's router opened by UPnP and for a host with a public address of its
// own (both with the guest behind a symmetric router, which punching cannot
// pass), and "中継" through the relay when nothing else opens. As root only,
// and skipped with the reason where namespaces, miniupnpd or the X tools are
// missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// Where the two machines are and what stands between them: each test is one
// way a guest gets to a host.
struct Homes {
    const char* folder;            // under the build folder, for the screenshots and logs
    std::vector<netns::Home> homes;  // the first holds the host
    std::size_t guestHome;           // the guest's home, and its machine there
    int guestMachine;
    const char* path;                // what both lobbies must show
    bool upnp = false;               // the host's router opens ports (UPnP) on request
    bool hostOnInternet = false;     // the host has a public address of its own, behind no router
};

// One race of the two windows, both started plainly and led from their
// title pages by keys; only the host's code goes from one to the other.
void RaceTwoWindows(const Homes& setup) {
    netns::Internet internet(setup.homes);
    if (!internet.made) GTEST_SKIP() << "network namespaces cannot be made here (" << internet.why << "); skipped";
    std::unique_ptr<netns::PortOpener> router;
    if (setup.upnp) {
        if (!netns::PortOpener::Installed()) GTEST_SKIP() << netns::PortOpener::kDaemon << " is not installed; skipped";
        router = std::make_unique<netns::PortOpener>(internet, 0, true, false);
        if (!router->Listening()) GTEST_SKIP() << "miniupnpd does not run here (" << router->Log() << "); skipped";
    }
    netns::LobbyService service(internet);
    ASSERT_TRUE(service.Started()) << service.Log();

    // Screenshots and logs stay in the build folder to look at.
    const std::filesystem::path out = std::filesystem::path(ZARNETTO_BUILD_DIR) / "invite-windows" / setup.folder;
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const int display = FreeDisplay();
    ASSERT_GT(display, 0);
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult run = RunProcess(
        {"bash", "tools/two_windows.sh", out.string(), "1"},
        {ZARNETTO_SOURCE_DIR,
         {std::string("GAME=") + ZARNETTO_GAME_BINARY, "DISPLAY_NUMBER=" + std::to_string(display),
          "HOST_NETNS=" + (setup.hostOnInternet ? internet.net : internet.machines[0][0]),
          "GUEST_NETNS=" + internet.machines[setup.guestHome][static_cast<std::size_t>(setup.guestMachine)],
          "LOBBY=" + netns::LobbyService::Address()}},
        540s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.status, 0) << run.output << run.errors << "\n(screenshots and logs in " << out.string() << ")";
    const std::string hostLog = ReadAll(out / "host.log");
    const std::string guestLog = ReadAll(out / "guest.log");
    // What each lobby showed of the way to the other machine.
    EXPECT_EQ(Word(hostLog, "connection to machine 2: ", 4), setup.path) << hostLog;
    EXPECT_EQ(Word(guestLog, "connection to machine 1: ", 4), setup.path) << guestLog;
    if (setup.upnp) {
        // The host's router opened the game's port on its public side, and
        // closed it again when the host quit.
        EXPECT_EQ(Word(hostLog, "router port ", 2), "UPnP") << hostLog << router->Log();
        EXPECT_EQ(Word(hostLog, "router port ", 3), internet.RouterWan(0) + ":27960") << hostLog;
        EXPECT_FALSE(netns::PortOpener::Forwards(internet, 0, 27960));
    }
    EXPECT_NE(run.output.find("both machines agree"), std::string::npos) << run.output;
    std::printf("[ figures ] two windows (%s, %s) met by a typed code and raced to the same replay in %.0f s; %s\n",
                setup.folder, Word(guestLog, "connection to machine 1: ", 4).c_str(), seconds,
                LinesStarting(run.output, {"two_windows: timing"}).c_str());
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

// Behind routers that keep their ports the two punch through.
TEST(InviteWindowsThroughRouters, PortKeepingRoutersPunched) {
    if (const std::string why = Unavailable(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    RaceTwoWindows({"punched", {{}, {}}, 1, 0, "直接"});
}

// A router that picks a new port for every destination sends them through the relay.
TEST(InviteWindowsThroughRouters, ASymmetricRouterRelayed) {
    if (const std::string why = Unavailable(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    RaceTwoWindows({"relayed", {{}, {netns::Router::Symmetric}}, 1, 0, "中継"});
}

// Two machines behind one router meet on their own network.
TEST(InviteWindowsThroughRouters, TwoMachinesBehindOneRouterOnTheirLan) {
    if (const std::string why = Unavailable(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    RaceTwoWindows({"lan", {{netns::Router::PortKeeping, 2}}, 0, 1, "LAN"});
}

// The host's router opens the game's port when the game asks (UPnP): a guest
// behind a symmetric router, which would otherwise be relayed, comes straight in.
TEST(InviteWindowsThroughRouters, ThePortTheHostsRouterOpenedDirect) {
    if (const std::string why = Unavailable(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    RaceTwoWindows({"router-port", {{netns::Router::PortKeeping, 1, true}, {netns::Router::Symmetric}}, 1, 0, "直接", true});
}

// A host with a public address of its own: the guest, behind a symmetric
// router, comes straight to it.
TEST(InviteWindowsThroughRouters, AHostOnTheInternetItselfDirect) {
    if (const std::string why = Unavailable(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    RaceTwoWindows({"public-host", {{}, {netns::Router::Symmetric}}, 1, 0, "直接", false, true});
}
