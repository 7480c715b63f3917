// A home whose router opens ports on request: Debian's miniupnpd, speaking
// UPnP IGD and NAT-PMP, on a router namespace of the test's own internet
// (as root; skipped with the reason where namespaces or the daemon cannot
// run). The host asks it for the game's port and tells the lobby service;
// a guest behind a router that picks a new port for every destination
// (where punching cannot open a path, and only the relay could otherwise
// carry the race) comes straight through the opened port. Two machines
// behind one such router find each other on their own network, by the
// network page's search and by code. Real game
// processes race to the results, which both print alike, and check their
// replays. Every datagram stays inside the test's namespaces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/invite_message.h"
#include "net_namespaces.h"
#include "peer_output.h"
#include "support/child_process.h"

namespace {
using namespace std::chrono_literals;

const std::string kPeer = std::string(ZARNETTO_BUILD_DIR) + "/zarnetto_net_peer";
using netns::PortOpener;

std::string Skipped() {
#if defined(__SANITIZE_ADDRESS__)
    // As for the other races through home routers: the sanitizers slow two
    // games past the race's stall limit.
    return "too slow under the sanitizers for the race's stall limit";
#endif
    if (std::string why = netns::Unavailable(); !why.empty()) return why;
    if (!PortOpener::Installed()) return std::string(PortOpener::kDaemon) + " (miniupnpd-iptables) is not installed";
    return {};
}

struct Race {
    std::string host, guest;  // what each printed
    int hostStatus = -1, guestStatus = -1;
};

// The files of the router's libraries, as the system's loader finds them.
std::vector<std::string> RouterLibraryFiles() {
    std::string listed;
    netns::Shell("ldconfig -p", &listed);
    std::vector<std::string> files;
    for (const std::string& line : {LinesStarting(listed, {"\tlibminiupnpc.so"}), LinesStarting(listed, {"\tlibnatpmp.so"})})
        for (std::size_t at = line.find("=> "); at != std::string::npos; at = line.find("=> ", at + 3))
            files.push_back(line.substr(at + 3, line.find('\n', at) - at - 3));
    return files;
}

// The host lobby's line on its router's port as it stands last.
std::string LastRouterLine(const std::string& output) {
    std::string lines = LinesStarting(output, {"host router: "});
    if (lines.empty()) return lines;
    lines.pop_back();
    return lines.substr(lines.rfind('\n') + 1);
}

// The host starts on its machine and, once its router opened its port, or
// it knows it will not (and the test looked at the router then), the guest
// joins by code from its own; both race to the end. With hideLibraries the
// host's machine has no router libraries: their files read as empty there.
Race RaceByCode(const std::string& hostMachine, const std::string& guestMachine, const std::function<void()>& portOpened,
                bool hideLibraries = false) {
    const ProcessOptions options{{},
                                 {"ZARNETTO_NET_PEER_LOBBY=" + netns::LobbyService::Address(),
                                  "ZARNETTO_NET_PEER_RELAY_ONLY=0", "ZARNETTO_NET_PEER_MAP_PORT=1"}};
    Race race;
    std::vector<std::string> hostCommand{kPeer, "host", "27960", "1", "1", "1"};
    if (hideLibraries) {
        // In a mount namespace of the host's own, removed with it.
        std::string hide;
        for (const std::string& file : RouterLibraryFiles()) hide += "mount --bind /dev/null '" + file + "' && ";
        hostCommand.insert(hostCommand.begin(),
                           {"unshare", "--mount", "--propagation", "private", "sh", "-c", hide + "exec \"$0\" \"$@\""});
    }
    ChildProcess host(netns::Internet::Exec(hostMachine, hostCommand), options);
    std::string code;
    for (int wait = 0; wait < 300 && host.Poll() == -1; ++wait) {
        code = Word(host.Output(), "code ", 1);
        const std::string routerLine = LastRouterLine(host.Output());
        const bool settled = !routerLine.empty() && routerLine.find("…") == std::string::npos;
        if (!code.empty() && (!Word(host.Output(), "router ", 1).empty() || settled)) break;
        std::this_thread::sleep_for(100ms);
    }
    if (!IsInviteCode(code)) {
        race.host = host.Output() + host.Errors();
        return race;
    }
    portOpened();
    ChildProcess guest(netns::Internet::Exec(guestMachine, {kPeer, "join", code, "3"}), options);
    race.guestStatus = guest.Wait(180s);
    race.hostStatus = host.Wait(60s);
    race.host = host.Output() + host.Errors();
    race.guest = guest.Output() + guest.Errors();
    return race;
}

void ExpectSameResults(const Race& race, const char* path) {
    EXPECT_EQ(race.guestStatus, 0) << race.guest;
    EXPECT_EQ(race.hostStatus, 0) << race.host;
    EXPECT_EQ(Word(race.guest, "path ", 1), path) << race.guest;
    EXPECT_EQ(Word(race.host, "path ", 1), path) << race.host;
    const std::string results = LinesStarting(race.host, {"course ", "seat ", "state hash"});
    EXPECT_NE(results.find("state hash"), std::string::npos) << race.host;
    EXPECT_EQ(LinesStarting(race.guest, {"course ", "seat ", "state hash"}), results);
}
}  // namespace

TEST(RouterPorts, AGuestComesStraightThroughThePortTheHostsRouterOpened) {
    if (const std::string why = Skipped(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    const struct {
        const char* name;
        bool upnp, natpmp;
    } cases[] = {{"UPnP", true, false}, {"NAT-PMP", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        netns::Internet internet({{netns::Router::PortKeeping, 1, true}, {netns::Router::Symmetric}});
        if (!internet.made) GTEST_SKIP() << "network namespaces cannot be made here (" << internet.why << "); skipped";
        PortOpener router(internet, 0, c.upnp, c.natpmp);
        if (!router.Listening()) GTEST_SKIP() << "miniupnpd does not run here (" << router.Log() << "); skipped";
        netns::LobbyService service(internet);
        ASSERT_TRUE(service.Started()) << service.Log();

        const auto forwarded = [&] { return PortOpener::Forwards(internet, 0, 27960); };
        const Race race = RaceByCode(internet.machines[0][0], internet.machines[1][0],
                                     [&] { EXPECT_TRUE(forwarded()) << "the router forwards no port"; });
        EXPECT_EQ(Word(race.host, "router ", 1), c.name) << race.host << router.Log();
        EXPECT_EQ(Word(race.host, "router ", 2), internet.RouterWan(0) + ":27960") << race.host;
        EXPECT_EQ(LastRouterLine(race.host),
                  "host router: ルーターがポートを開きました　" + internet.RouterWan(0) + ":27960（" + c.name + "）")
            << race.host;
        ExpectSameResults(race, "直接");
        // The host that left took its port back: the router forwards it no more.
        EXPECT_FALSE(forwarded());
        std::printf("[ figures ] %s: guest connected (%s) after %s ms; the router opened the port %s ms after hosting began\n",
                    c.name, Word(race.guest, "path ", 1).c_str(), Word(race.guest, "path ", 3).c_str(),
                    Word(race.host, "router ", 4).c_str());
    }
}

// A host whose machine lacks the router's libraries hosts all the same, and
// says so on its lobby: its router, which would open a port, is never asked,
// so the guest behind a symmetric router comes through the relay.
TEST(RouterPorts, AHostWithoutTheRoutersLibrariesHostsWithoutAPort) {
    if (const std::string why = Skipped(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    if (RouterLibraryFiles().size() < 2) GTEST_SKIP() << "the loader lists no router libraries here; skipped";
    netns::Internet internet({{netns::Router::PortKeeping, 1, true}, {netns::Router::Symmetric}});
    if (!internet.made) GTEST_SKIP() << "network namespaces cannot be made here (" << internet.why << "); skipped";
    PortOpener router(internet, 0, true, true);
    if (!router.Listening()) GTEST_SKIP() << "miniupnpd does not run here (" << router.Log() << "); skipped";
    netns::LobbyService service(internet);
    ASSERT_TRUE(service.Started()) << service.Log();
    const Race race = RaceByCode(internet.machines[0][0], internet.machines[1][0], [] {}, true);
    EXPECT_EQ(LastRouterLine(race.host), "host router: ルーターにポートを頼むライブラリがありません") << race.host;
    EXPECT_EQ(Word(race.host, "router ", 1), "") << race.host;
    ExpectSameResults(race, "中継");
}

TEST(RouterPorts, TwoMachinesBehindOneRouterMeetOnTheirOwnNetwork) {
    if (const std::string why = Skipped(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    netns::Internet internet({{netns::Router::PortKeeping, 2, true}});
    if (!internet.made) GTEST_SKIP() << "network namespaces cannot be made here (" << internet.why << "); skipped";
    PortOpener router(internet, 0, true, true);
    if (!router.Listening()) GTEST_SKIP() << "miniupnpd does not run here (" << router.Log() << "); skipped";
    netns::LobbyService service(internet);
    ASSERT_TRUE(service.Started()) << service.Log();
    // The guest's machine finds the game with the network page's search
    // (a broadcast on the home's network), and meets it there by code.
    std::string found;
    const Race race = RaceByCode(internet.machines[0][0], internet.machines[0][1], [&] {
        found = RunProcess(netns::Internet::Exec(internet.machines[0][1], {kPeer, "find", "2"}), {}, 30s).output;
    });
    EXPECT_EQ(Word(found, "game ", 1), internet.MachineAddress(0, 0) + ":27960") << found;
    ExpectSameResults(race, "LAN");
    std::printf("[ figures ] two machines behind one router: guest connected (%s) after %s ms\n",
                Word(race.guest, "path ", 1).c_str(), Word(race.guest, "path ", 3).c_str());
}
