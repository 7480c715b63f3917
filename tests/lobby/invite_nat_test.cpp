// Two homes behind home routers on a small internet of their own, made of
// network namespaces (as root; skipped with the reason where they cannot be
// made): the lobby service on the "internet", each home's machine behind a
// router that masquerades it and lets nothing new in. Routers that keep one public port per local
// port let the two machines punch a direct path; a router that picks a new
// random port for every destination (symmetric) forces the relay, unless
// the host's router forwards the game's port to it. Real game processes
// meet by code over each and race to the same results; so do a guest behind
// a router and a host with a public address of its own. Every
// datagram stays inside these namespaces, which the test removes again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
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
}  // namespace

TEST(InviteThroughRouters, HomesBehindRoutersMeetByCodePunchedOrRelayed) {
    if (const std::string why = netns::Unavailable(); !why.empty()) GTEST_SKIP() << why << "; skipped";
    const struct {
        const char* name;
        netns::Home hostHome, guestHome;
        bool hostOnInternet;  // the host has a public address of its own, behind no router
        const char* path;
    } cases[] = {{"port-keeping routers", {}, {}, false, "直接"},
                 {"one symmetric router", {}, {netns::Router::Symmetric}, false, "中継"},
                 {"a host on the internet itself", {}, {}, true, "直接"},
                 // The host's router forwards the game's port: the guest
                 // comes straight to the host's public address, though its
                 // own router keeps any punch from opening a path.
                 {"a forwarded port", {netns::Router::PortKeeping, 1, false, 27960}, {netns::Router::Symmetric}, false, "直接"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        netns::Internet internet({c.hostHome, c.guestHome});
        if (!internet.made) GTEST_SKIP() << "network namespaces cannot be made here (" << internet.why << "); skipped";
        netns::LobbyService service(internet);
        ASSERT_TRUE(service.Started()) << service.Log();
        const ProcessOptions peer{{}, {"ZARNETTO_NET_PEER_LOBBY=" + netns::LobbyService::Address(), "ZARNETTO_NET_PEER_RELAY_ONLY=0"}};
        // That host shares the service's machine: the guest reaches it at its public address straight away.
        const std::string hostMachine = c.hostOnInternet ? internet.net : internet.machines[0][0];
        ChildProcess host(internet.Exec(hostMachine, {kPeer, "host", "27960", "1", "1", "1"}), peer);
        std::string code;
        for (int wait = 0; wait < 300 && code.empty() && host.Poll() == -1; ++wait) {
            std::this_thread::sleep_for(100ms);
            code = Word(host.Output(), "code ", 1);
        }
        ASSERT_TRUE(IsInviteCode(code)) << host.Output() << host.Errors();
        ChildProcess guest(internet.Exec(internet.machines[1][0], {kPeer, "join", code, "3"}), peer);
        const int guestStatus = guest.Wait(180s);
        const int hostStatus = host.Wait(60s);
        EXPECT_EQ(guestStatus, 0) << guest.Output() << guest.Errors();
        EXPECT_EQ(hostStatus, 0) << host.Output() << host.Errors();
        EXPECT_EQ(Word(guest.Output(), "path ", 1), c.path) << guest.Output();
        EXPECT_EQ(Word(host.Output(), "path ", 1), c.path) << host.Output();
        const std::string results = LinesStarting(host.Output(), {"course ", "seat ", "state hash"});
        EXPECT_NE(results.find("state hash"), std::string::npos) << host.Output();
        EXPECT_EQ(LinesStarting(guest.Output(), {"course ", "seat ", "state hash"}), results);
        std::printf("[ figures ] %s: guest connected (%s) after %s ms\n", c.name, Word(guest.Output(), "path ", 1).c_str(),
                    Word(guest.Output(), "path ", 3).c_str());
    }
}
