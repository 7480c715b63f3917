// The in-process network the network-game tests run on: what arrives, when,
// and what a bad link does to each kind of packet.
#include <gtest/gtest.h>

#include <vector>

#include "platform/network/simulated_network.h"

namespace {
std::vector<std::uint8_t> Bytes(std::uint8_t value) { return {value}; }

// Takes every event waiting at the endpoint, so a second call returns just what arrived in
// between.
std::vector<NetEvent> Drain(NetEndpoint& endpoint) {
    std::vector<NetEvent> events;
    NetEvent event;
    while (endpoint.Poll(event)) events.push_back(event);
    return events;
}

// The network is declared first because members are built in declaration order and both endpoints
// come from it. The first machine added is peer 0, the second peer 1.
struct TwoMachines {
    SimulatedNetwork network{7};
    std::unique_ptr<NetEndpoint> a = network.AddMachine();
    std::unique_ptr<NetEndpoint> b = network.AddMachine();
    explicit TwoMachines(LinkConditions conditions) {
        network.SetConditions(conditions);
        network.Connect(0, 1);
        // Connecting may leave events of its own; they are let through and thrown away, so a test
        // sees its own packets alone. Test times count from 10000.
        network.AdvanceTo(10000);
        Drain(*a);
        Drain(*b);
    }
};
}  // namespace

TEST(SimulatedNetwork, PacketsArriveAfterTheLatencyAndNotBefore) {
    TwoMachines link({.latencyMs = 50});
    link.a->Send(1, kInputChannel, Bytes(9), false);
    link.network.AdvanceTo(10049);
    EXPECT_TRUE(Drain(*link.b).empty());
    link.network.AdvanceTo(10050);
    const std::vector<NetEvent> events = Drain(*link.b);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].peer, 0);
    EXPECT_EQ(events[0].data, Bytes(9));
    // There and back at 50 ms each way.
    EXPECT_EQ(link.a->RoundTripMs(1), 100);
}

TEST(SimulatedNetwork, ReliablePacketsSurviveLossInOrderWhileUnreliableOnesDoNot) {
    TwoMachines link({.latencyMs = 20, .jitterMs = 30, .lossRate = 0.3, .duplicateRate = 0.1});
    // Stopping at 200 keeps each number distinct in one byte, so a swapped or repeated packet
    // shows.
    for (int i = 0; i < 200; ++i) {
        link.a->Send(1, kReliableChannel, Bytes(static_cast<std::uint8_t>(i)), true);
        link.a->Send(1, kInputChannel, Bytes(static_cast<std::uint8_t>(i)), false);
    }
    link.network.AdvanceTo(60000);
    std::vector<int> reliable;
    int unreliable = 0;
    for (const NetEvent& event : Drain(*link.b)) {
        if (event.channel == kReliableChannel) reliable.push_back(event.data[0]);
        else unreliable += 1;
    }
    ASSERT_EQ(reliable.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(reliable[i], i);
    // Losing three in ten leaves about 140 of 200; the wide bounds allow for chance and
    // duplicates.
    EXPECT_GT(unreliable, 100);
    EXPECT_LT(unreliable, 200);
}

TEST(SimulatedNetwork, ASilencedMachineSendsAndHearsNothing) {
    TwoMachines link({.latencyMs = 10});
    link.a->Send(1, kInputChannel, Bytes(1), false);
    // The packet just sent is still under way, due at 10010, and must be lost too.
    link.network.Silence(0);
    link.b->Send(0, kInputChannel, Bytes(2), false);
    link.network.AdvanceTo(20000);
    EXPECT_TRUE(Drain(*link.a).empty());
    EXPECT_TRUE(Drain(*link.b).empty());
}

TEST(SimulatedNetwork, OversizedPacketsAndUnknownPeersAreDropped) {
    TwoMachines link({});
    // One byte over the limit.
    link.a->Send(1, kInputChannel, std::vector<std::uint8_t>(kMaxPacketBytes + 1), false);
    link.a->Send(5, kInputChannel, Bytes(1), false);
    link.a->Send(1, kChannelCount, Bytes(1), false);
    link.network.AdvanceTo(20000);
    EXPECT_TRUE(Drain(*link.b).empty());
}
