// The UDP back end: two endpoints in one process talk over the loopback address.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/network/net_endpoint.h"

namespace {
// Waits (bounded) for the next event of the endpoint while the other one is serviced too.
bool WaitFor(NetEndpoint& endpoint, NetEndpoint& other, NetEventType type, NetEvent& event) {
    for (int i = 0; i < 400; ++i) {
        NetEvent ignored;
        while (other.Poll(ignored)) {}
        if (endpoint.Poll(event) && event.type == type) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The largest single block ENet asked for since the last reset.
std::size_t g_largestBlock = 0;
void* CountingMalloc(std::size_t size) {
    g_largestBlock = std::max(g_largestBlock, size);
    return std::malloc(size);
}
}  // namespace

TEST(EnetEndpoint, HostAndClientConnectAndExchangePacketsOnLoopback) {
    ASSERT_TRUE(StartNetwork());
    std::string error;
    std::unique_ptr<NetEndpoint> host;
    int port = 0;
    for (int candidate = 39411; candidate < 39431 && !host; ++candidate) {
        host = OpenHostEndpoint(candidate, 3, error);
        port = candidate;
    }
    ASSERT_TRUE(host) << error;
    std::unique_ptr<NetEndpoint> client = OpenClientEndpoint("127.0.0.1", port, error);
    ASSERT_TRUE(client) << error;

    NetEvent event;
    ASSERT_TRUE(WaitFor(*client, *host, NetEventType::Connected, event));
    const int hostPeer = event.peer;
    const std::uint8_t hello[] = {1, 2, 3};
    client->Send(hostPeer, kReliableChannel, hello, true);
    client->Flush();
    ASSERT_TRUE(WaitFor(*host, *client, NetEventType::Received, event));
    EXPECT_EQ(event.data, std::vector<std::uint8_t>({1, 2, 3}));
    EXPECT_EQ(event.channel, kReliableChannel);

    client.reset();
    host.reset();
    StopNetwork();
}

// The IPv6 loopback and IPv4-mapped addresses reach a host on this machine.
TEST(EnetEndpoint, TheIpv6LoopbackAndMappedAddressesConnect) {
    ASSERT_TRUE(StartNetwork());
    std::string error;
    std::unique_ptr<NetEndpoint> host;
    int port = 0;
    for (int candidate = 39431; candidate < 39451 && !host; ++candidate) {
        host = OpenHostEndpoint(candidate, 3, error);
        port = candidate;
    }
    ASSERT_TRUE(host) << error;
    for (const char* address : {"::1", "::ffff:127.0.0.1", "0:0:0:0:0:0:0:1"}) {
        SCOPED_TRACE(address);
        std::unique_ptr<NetEndpoint> client = OpenClientEndpoint(address, port, error);
        ASSERT_TRUE(client) << error;
        NetEvent event;
        EXPECT_TRUE(WaitFor(*client, *host, NetEventType::Connected, event));
    }
    host.reset();
    StopNetwork();
}

TEST(EnetEndpoint, BadAddressesAreRefusedWithAReason) {
    ASSERT_TRUE(StartNetwork());
    std::string error;
    EXPECT_FALSE(OpenHostEndpoint(0, 3, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(OpenClientEndpoint("127.0.0.1", 70000, error));
    EXPECT_FALSE(error.empty());
    // Any other IPv6 address: said plainly, nothing is looked up or sent.
    for (const char* address : {"2001:db8::1", "fe80::1", ":::"}) {
        error.clear();
        EXPECT_FALSE(OpenClientEndpoint(address, 4000, error));
        EXPECT_NE(error.find("network games run over IPv4"), std::string::npos) << address << ": " << error;
    }
    StopNetwork();
}

TEST(EnetEndpoint, APacketLargerThanTheGameSendsIsRefusedBeforeItIsGathered) {
    ENetCallbacks counting{CountingMalloc, std::free, nullptr};
    ASSERT_EQ(enet_initialize_with_callbacks(ENET_VERSION, &counting), 0);
    ASSERT_TRUE(StartNetwork());
    std::string error;
    std::unique_ptr<NetEndpoint> host;
    int port = 0;
    for (int candidate = 39431; candidate < 39451 && !host; ++candidate) host = OpenHostEndpoint(port = candidate, 3, error);
    ASSERT_TRUE(host) << error;

    // A peer of ENet's own, not held to the game's limits.
    ENetHost* stranger = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    ASSERT_NE(stranger, nullptr);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    ENetPeer* peer = enet_host_connect(stranger, &address, kChannelCount, 0);
    ASSERT_NE(peer, nullptr);
    // Runs both ends for a while; true once the host has received a packet.
    auto serviceBoth = [&](int rounds, NetEvent& received) {
        for (int i = 0; i < rounds; ++i) {
            ENetEvent raw;
            while (enet_host_service(stranger, &raw, 0) > 0)
                if (raw.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(raw.packet);
            while (host->Poll(received))
                if (received.type == NetEventType::Received) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    NetEvent event;
    serviceBoth(40, event);
    ASSERT_EQ(peer->state, ENET_PEER_STATE_CONNECTED);

    // The largest packet the game sends arrives whole.
    const std::vector<std::uint8_t> largest(kMaxPacketBytes, 7);
    enet_peer_send(peer, kReliableChannel, enet_packet_create(largest.data(), largest.size(), ENET_PACKET_FLAG_RELIABLE));
    ASSERT_TRUE(serviceBoth(200, event));
    EXPECT_EQ(event.data, largest);

    // One of 8 MB is refused from its first piece on: the host never makes
    // room for it, and nothing of it arrives.
    const std::vector<std::uint8_t> huge(8 << 20, 9);
    enet_peer_send(peer, kReliableChannel, enet_packet_create(huge.data(), huge.size(), ENET_PACKET_FLAG_RELIABLE));
    g_largestBlock = 0;
    EXPECT_FALSE(serviceBoth(60, event));
    EXPECT_LT(g_largestBlock, std::size_t{64 * 1024}) << "the host made room for a packet it will never use";

    enet_host_destroy(stranger);
    host.reset();
    StopNetwork();
    ENetCallbacks plain{std::malloc, std::free, nullptr};
    enet_initialize_with_callbacks(ENET_VERSION, &plain);
}
