#pragma once
// An in-process network of several machines on a virtual clock, with the
// latency, jitter, loss, doubling and reordering of a real one. Tests and
// benchmarks run whole network games in one process on it.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/network/net_endpoint.h"

struct LinkConditions {
    int latencyMs = 0;          // one way
    int jitterMs = 0;           // up to this much more, at random
    double lossRate = 0.0;      // unreliable packets dropped; reliable ones arrive a round trip late
    double duplicateRate = 0.0; // unreliable packets delivered twice
};

class SimulatedNetwork {
public:
    explicit SimulatedNetwork(std::uint32_t seed = 1);
    ~SimulatedNetwork();

    // A new machine; its number is the peer number the others know it by.
    std::unique_ptr<NetEndpoint> AddMachine();
    // Connects two machines: each sees Connected for the other after one latency.
    void Connect(int a, int b);
    void SetConditions(const LinkConditions& conditions) { conditions_ = conditions; }
    // The machine stops sending and receiving, as if its cable were pulled.
    void Silence(int machine);
    void AdvanceTo(std::int64_t nowMs) { nowMs_ = nowMs; }
    std::int64_t Now() const { return nowMs_; }
    std::uint64_t PacketsSent() const { return packetsSent_; }
    std::uint64_t BytesSent() const { return bytesSent_; }

private:
    class Endpoint;
    struct InFlight {
        std::int64_t deliverAt;
        std::uint64_t order;  // ties keep sending order
        int from;
        int to;
        NetEvent event;
    };
    // Heap order: the packet due first on top.
    struct DueLater {
        bool operator()(const InFlight& a, const InFlight& b) const {
            return a.deliverAt != b.deliverAt ? a.deliverAt > b.deliverAt : a.order > b.order;
        }
    };

    void Post(int from, int to, NetEvent event, bool reliable);
    void Queue(InFlight packet);
    bool Take(int machine, NetEvent& event);
    bool IsConnected(int a, int b) const;
    std::int64_t Delay();

    LinkConditions conditions_;
    std::mt19937 random_;
    std::int64_t nowMs_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t packetsSent_ = 0;
    std::uint64_t bytesSent_ = 0;
    // Per receiving machine, a heap of what is on its way to it, so a
    // flood to one machine costs the others nothing.
    std::vector<std::vector<InFlight>> inFlight_;
    std::vector<std::vector<bool>> links_;
    std::vector<bool> silenced_;
    // Reliable packets on one link and channel never overtake each other.
    std::vector<std::vector<std::int64_t>> lastReliableAt_;
};
