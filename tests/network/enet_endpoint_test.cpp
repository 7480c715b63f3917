// The UDP back end: two endpoints in one process talk over the loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

TEST(EnetEndpoint, BadAddressesAreRefusedWithAReason) {
    ASSERT_TRUE(StartNetwork());
    std::string error;
    EXPECT_FALSE(OpenHostEndpoint(0, 3, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(OpenClientEndpoint("127.0.0.1", 70000, error));
    EXPECT_FALSE(error.empty());
    StopNetwork();
}
