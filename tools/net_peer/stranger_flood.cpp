/*
 * Floods a host on this same machine with input messages from one client connection at a time, for
 * a set number of seconds. Each pass of the loop opens an endpoint if there is none, drains its
 * events, then sends as many messages as the clock says are due. The sent count and the flood's
 * start time outlive a lost connection, so the rate and the closing report cover all connections
 * together.
 */
#include "stranger_flood.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/input_message.h"
#include "platform/network/net_endpoint.h"

namespace {
using Clock = std::chrono::steady_clock;

// Inputs for the guest's seat, as a machine in the race would send them.
std::vector<std::uint8_t> SomeInputs(int frame) {
    InputMessage message;
    message.senderFrame = frame;
    message.seats.push_back({2, frame, {WireControls{1, 0}, WireControls{0x41, 256}}});
    return EncodeInputMessage(message);
}
}  // namespace

int RunStrangerFlood(int port, int messagesPerSecond, int seconds) {
    if (!StartNetwork()) return 1;
    std::string error;
    std::unique_ptr<NetEndpoint> endpoint;
    int hostPeer = -1;
    std::uint64_t sent = 0;
    int connections = 0;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    Clock::time_point floodStart{};
    for (Clock::time_point now = start; now < end; now = Clock::now()) {
        if (!endpoint) {
            endpoint = OpenClientEndpoint("127.0.0.1", port, error);
            // A peer number belongs to the endpoint that reported it, so the old one is dropped
            // until Connected arrives.
            hostPeer = -1;
            if (!endpoint) {
                std::fprintf(stderr, "zarnetto_net_peer: %s\n", error.c_str());
                return 1;
            }
        }
        NetEvent event;
        // The endpoint is tested again on each turn because a Disconnected event destroys it
        // inside this loop.
        while (endpoint && endpoint->Poll(event)) {
            if (event.type == NetEventType::Connected) {
                hostPeer = event.peer;
                connections += 1;
                // Set at the first connection only; a zero time point means none has come yet.
                if (floodStart == Clock::time_point{}) floodStart = Clock::now();
            } else if (event.type == NetEventType::Disconnected) {
                endpoint.reset();  // let go: come again
            }
        }
        if (!endpoint || hostPeer < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Keep to the rate over the whole flood, a millisecond's worth at a time.
        const double elapsed = std::chrono::duration<double>(Clock::now() - floodStart).count();
        // Time spent reconnecting still counts: at 2000 a second, half a second away leaves 1000
        // messages due at once on return.
        const auto due = static_cast<std::uint64_t>(elapsed * messagesPerSecond);
        for (; sent < due; ++sent) endpoint->Send(hostPeer, kInputChannel, SomeInputs(static_cast<int>(sent % 100000)), false);
        endpoint->Flush();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double flooded = floodStart == Clock::time_point{} ? 0.0 : std::chrono::duration<double>(end - floodStart).count();
    std::printf("stranger: %llu input messages in %.1f s (%.0f a second) over %d connections\n",
                static_cast<unsigned long long>(sent), flooded, flooded > 0 ? static_cast<double>(sent) / flooded : 0.0,
                connections);
    endpoint.reset();
    StopNetwork();
    return 0;
}
