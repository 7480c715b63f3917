// The race's inbox on a host: packets of connections that are no machine of
// the game are dropped before they are queued, each machine's packets are
// held to its own allowance before they are queued, and no flood, a
// stranger's or a machine's, pushes out another machine's packets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "net/race_inbox.h"
#include "platform/network/simulated_network.h"

namespace {
NetEvent Packet(int peer, std::uint8_t tag) {
    NetEvent event;
    event.type = NetEventType::Received;
    event.peer = peer;
    event.channel = kInputChannel;
    event.data = {kInputMessageKind, tag};
    return event;
}

NetEvent Connection(int peer, NetEventType type) {
    NetEvent event;
    event.type = type;
    event.peer = peer;
    return event;
}

std::vector<NetEvent> Drain(RaceInbox& inbox) {
    std::vector<NetEvent> events;
    NetEvent event;
    while (inbox.Poll(event)) events.push_back(event);
    return events;
}

struct Host {
    SimulatedNetwork network;
    std::unique_ptr<NetEndpoint> end = network.AddMachine();
    RaceInbox inbox{*end};
};
}  // namespace

TEST(RaceInbox, MachinesPacketsComeThroughInTheOrderTheyArrived) {
    Host host;
    const NetEvent arrived[] = {Connection(1, NetEventType::Connected), Packet(1, 0), Packet(2, 1), Packet(1, 2),
                                Packet(3, 3), Connection(2, NetEventType::Disconnected), Packet(1, 4)};
    for (const NetEvent& event : arrived) EXPECT_TRUE(host.inbox.Add(event, true, 0));
    const std::vector<NetEvent> served = Drain(host.inbox);
    ASSERT_EQ(served.size(), std::size(arrived));
    for (std::size_t i = 0; i < served.size(); ++i) {
        EXPECT_EQ(served[i].peer, arrived[i].peer) << i;
        EXPECT_EQ(served[i].type, arrived[i].type) << i;
        EXPECT_EQ(served[i].data, arrived[i].data) << i;
    }
    EXPECT_EQ(host.inbox.Dropped(), 0u);

    // A connection not let in: its coming and going reach the race, its packets do not.
    EXPECT_TRUE(host.inbox.Add(Connection(7, NetEventType::Connected), false, 0));
    EXPECT_FALSE(host.inbox.Add(Packet(7, 0), false, 0));
    EXPECT_TRUE(host.inbox.Add(Connection(7, NetEventType::Disconnected), false, 0));
    const std::vector<NetEvent> stranger = Drain(host.inbox);
    ASSERT_EQ(stranger.size(), 2u);
    EXPECT_EQ(stranger[0].type, NetEventType::Connected);
    EXPECT_EQ(stranger[1].type, NetEventType::Disconnected);
    EXPECT_EQ(host.inbox.DroppedFromStrangers(), 1u);

    // A new race hears nothing of the last one.
    host.inbox.Add(Packet(1, 5), true, 0);
    host.inbox.Clear();
    EXPECT_TRUE(Drain(host.inbox).empty());
}

TEST(RaceInbox, NoFloodPushesOutAnotherMachinesPackets) {
    // A frame of 16 ms at 70,000 packets a second is about 1,170 packets.
    constexpr int kFloodPerFrame = 1170;
    const struct {
        const char* who;
        bool fromMachine;  // the flooder said hello and was let in
    } floods[] = {{"a stranger", false}, {"a machine in the game", true}};
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.who);
        Host host;
        constexpr int kFlooder = 5;
        int guestPackets = 0;
        int guestServed = 0;
        int flooderServed = 0;
        // Three seconds of a race, read once a frame as the race reads; a
        // few frames go unread, as while a frame is slow.
        for (int frame = 0; frame < 180; ++frame) {
            const std::int64_t nowMs = frame * 1000 / 60;
            for (int i = 0; i < kFloodPerFrame; ++i) {
                host.inbox.Add(Packet(kFlooder, 9), flood.fromMachine, nowMs);
                if (i % 600 == 0) {
                    host.inbox.Add(Packet(1, static_cast<std::uint8_t>(guestPackets)), true, nowMs);
                    guestPackets += 1;
                }
            }
            if (frame % 20 == 19) continue;
            for (const NetEvent& event : Drain(host.inbox)) {
                if (event.peer == 1) {
                    EXPECT_EQ(event.data[1], static_cast<std::uint8_t>(guestServed)) << "in order, none lost";
                    guestServed += 1;
                } else {
                    flooderServed += 1;
                }
            }
        }
        for (const NetEvent& event : Drain(host.inbox)) (event.peer == 1 ? guestServed : flooderServed) += 1;
        EXPECT_EQ(guestServed, guestPackets) << "every packet of the guest reached the race";
        if (flood.fromMachine) {
            // No more than a racing machine ever sends: a burst and then 150 a second.
            EXPECT_LE(flooderServed, static_cast<int>(PeerGuard::kBurstPackets + 3 * PeerGuard::kPacketsPerSecond) + 1);
        } else {
            EXPECT_EQ(flooderServed, 0);
            EXPECT_EQ(host.inbox.DroppedFromStrangers(), 180u * kFloodPerFrame);
        }
    }
}

TEST(RaceInbox, AMachineNobodyReadsKeepsOnlyItsNewestPackets) {
    Host host;
    // Between races nobody reads; each machine's queue stays bounded, by its own packets only.
    for (int i = 0; i < 2000; ++i) {
        host.inbox.Add(Packet(1, static_cast<std::uint8_t>(i)), true, i * 10);
        if (i % 100 == 0) host.inbox.Add(Packet(2, static_cast<std::uint8_t>(i / 100)), true, i * 10);
    }
    int first = 0, second = 0;
    for (const NetEvent& event : Drain(host.inbox)) (event.peer == 1 ? first : second) += 1;
    EXPECT_EQ(first, static_cast<int>(RaceInbox::kMaxQueuedPerPeer));
    EXPECT_EQ(second, 20);
}
