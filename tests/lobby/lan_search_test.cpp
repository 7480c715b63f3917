// Games on this network: a host answers the search on its own game port
// with its name and machines, and a game that stops answering is forgotten
// after three seconds. The search asks the loopback address here, never the
// network's broadcast address.
#include <gtest/gtest.h>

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
