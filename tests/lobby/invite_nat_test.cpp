// Two homes behind home routers on a small internet of their own, made of
// network namespaces (as root; skipped with the reason where they cannot be
// made): the lobby service on the "internet", each home's machine behind a
// router that masquerades it and lets nothing new in. Routers that keep one public port per local
// port let the two machines punch a direct path; a router that picks a new
// random port for every destination (symmetric) forces the relay. Real game
// processes meet by code over each and race to the same results; so do a
// guest behind a router and a host with a public address of its own. Every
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
        bool symmetric;
        bool hostOnInternet;  // the host has a public address of its own, behind no router
        const char* path;
    } cases[] = {{"port-keeping routers", false, false, "直接"},
                 {"one symmetric router", true, false, "中継"},
                 {"a host on the internet itself", false, true, "直接"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        netns::Internet internet({{}, {c.symmetric ? netns::Router::Symmetric : netns::Router::PortKeeping}});
        if (!internet.made) GTEST_SKIP() << "network namespaces cannot be made here (" << internet.why << "); skipped";
        ChildProcess service(internet.Exec(internet.net, {ZARNETTO_LOBBY_BINARY, "--port", "27961"}), {});
        for (int wait = 0; wait < 50 && service.Output().find("listening") == std::string::npos; ++wait)
            std::this_thread::sleep_for(100ms);
        ASSERT_NE(service.Output().find("listening"), std::string::npos) << service.Errors();
        const ProcessOptions peer{{}, {"ZARNETTO_NET_PEER_LOBBY=" + std::string(netns::kServiceAddress) + ":27961", "ZARNETTO_NET_PEER_RELAY_ONLY=0"}};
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
        service.Terminate();
        service.Wait(5s);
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
