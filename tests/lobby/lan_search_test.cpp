// Games on this network: a host answers the search on its own game port
// with its name and machines, and a game that stops answering is forgotten
// after three seconds. Every host also hears the search on one port shared
// by all, whatever port it hosts on, and answers from its game's port. The
// search asks the loopback address or the loopback network's broadcast
// address here, never the network's own, and on a search port of the test's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "net/invite_link.h"
#include "net/lan_search.h"
#include "platform/network/net_endpoint.h"

TEST(LanSearch, AHostAnswersWithItsNameAndIsForgottenWhenItGoesQuiet) {
    ASSERT_TRUE(StartNetwork());
    std::string error;
    std::unique_ptr<NetEndpoint> host;
    int port = 0;
    const std::span<const std::uint8_t> prefix(kInviteMagic, sizeof kInviteMagic);
    for (int candidate = 39651; candidate < 39671 && !host; ++candidate)
        if (auto door = OpenDoorHostEndpoint(port = candidate, 8, prefix, error))
            host = std::make_unique<InviteHostEndpoint>(std::move(door), NetAddress{}, "den", [] { return 0; });
    ASSERT_TRUE(host) << error;

    LanSearch search(NetAddress{kLoopbackIp, static_cast<std::uint16_t>(port)});
    ASSERT_TRUE(search.Open(error)) << error;
    std::int64_t now = 1000;
    NetEvent event;
    for (int step = 0; step < 200 && search.Games().empty(); ++step) {
        search.Update(now += 10);
        while (host->Poll(event)) {
        }
    }
    ASSERT_EQ(search.Games().size(), 1u);
    EXPECT_EQ(search.Games()[0].name, "den");
    EXPECT_EQ(search.Games()[0].machines, 1);
    EXPECT_EQ(search.Games()[0].address, (NetAddress{kLoopbackIp, static_cast<std::uint16_t>(port)}));
    // Asked again and again, it stays one game.
    for (int step = 0; step < 30; ++step) {
        search.Update(now += 100);
        while (host->Poll(event)) {
        }
    }
    EXPECT_EQ(search.Games().size(), 1u);
    host.reset();
    search.Update(now += 10);  // its last answer, still on the way
    EXPECT_EQ(search.Games().size(), 1u);
    search.Update(now += 3001);
    EXPECT_TRUE(search.Games().empty());
    StopNetwork();
}

TEST(LanSearch, HostsOnAnyPortsAreFoundThroughTheSharedSearchPortAtTheirGamesPorts) {
    ASSERT_TRUE(StartNetwork());
    // Not the game's own search port, which a game on this machine may hold.
    const std::uint16_t searchPort = static_cast<std::uint16_t>(40100 + getpid() % 500);
    const std::span<const std::uint8_t> prefix(kInviteMagic, sizeof kInviteMagic);
    InviteOptions options;
    options.lanSearchPort = searchPort;
    std::string error;
    std::vector<std::unique_ptr<NetEndpoint>> hosts;
    std::vector<std::pair<std::string, int>> expected;
    for (const auto& [name, firstPort] : {std::pair{"den", 39681}, std::pair{"loft", 39781}})
        for (int candidate = firstPort; candidate < firstPort + 20; ++candidate)
            if (auto door = OpenDoorHostEndpoint(candidate, 8, prefix, error)) {
                hosts.push_back(std::make_unique<InviteHostEndpoint>(std::move(door), NetAddress{}, name, [] { return 0; }, options));
                expected.emplace_back(name, candidate);
                break;
            }
    ASSERT_EQ(hosts.size(), 2u) << error;

    // One broadcast reaches both hosts of this machine.
    LanSearch search(NetAddress{0x7FFFFFFF, searchPort});  // 127.255.255.255
    ASSERT_TRUE(search.Open(error)) << error;
    std::int64_t now = 1000;
    NetEvent event;
    for (int step = 0; step < 300 && search.Games().size() < 2; ++step) {
        search.Update(now += 10);
        for (auto& host : hosts)
            while (host->Poll(event)) {
            }
    }
    ASSERT_EQ(search.Games().size(), 2u);
    for (const auto& [name, port] : expected) {
        const auto game = std::find_if(search.Games().begin(), search.Games().end(), [&](const LanGame& g) { return g.name == name; });
        ASSERT_NE(game, search.Games().end()) << name;
        EXPECT_EQ(game->address, (NetAddress{kLoopbackIp, static_cast<std::uint16_t>(port)})) << name;
    }
    StopNetwork();
}
