/*
 * Carries events between machines in one process, on a clock that moves only when AdvanceTo is
 * called. A send becomes a Received event, Post settles its loss, delay and doubling, and Queue
 * puts it on the receiver's heap, from which Poll takes what is due. All machines draw from one
 * random generator, so a run repeats only with the same seed and the same order of calls.
 * Endpoints keep a reference to the network, which must outlive them.
 */
#include "platform/network/simulated_network.h"

#include <algorithm>
#include <utility>

class SimulatedNetwork::Endpoint final : public NetEndpoint {
public:
    Endpoint(SimulatedNetwork& network, int machine) : network_(network), machine_(machine) {}

    void Send(int peer, int channel, std::span<const std::uint8_t> bytes, bool reliable) override {
        if (channel < 0 || channel >= kChannelCount || bytes.size() > kMaxPacketBytes) return;
        if (!network_.IsConnected(machine_, peer)) return;
        NetEvent event;
        event.type = NetEventType::Received;
        // The receiver sees the sender's number here, not its own.
        event.peer = machine_;
        event.channel = channel;
        event.data.assign(bytes.begin(), bytes.end());
        network_.Post(machine_, peer, std::move(event), reliable);
    }
    bool Poll(NetEvent& event) override { return network_.Take(machine_, event); }
    void Disconnect(int peer) override {
        if (!network_.IsConnected(machine_, peer)) return;
        // Only new sends are checked against the links, so packets already on their way still
        // arrive. The other side alone is told of the disconnect.
        network_.links_[machine_][peer] = network_.links_[peer][machine_] = false;
        NetEvent gone;
        gone.type = NetEventType::Disconnected;
        gone.peer = machine_;
        network_.Post(machine_, peer, gone, true);
    }
    void Drop(int peer) override { Disconnect(peer); }
    int RoundTripMs(int peer) const override {
        // Each way adds half the jitter on average, so latency 40 and jitter 10 give 90.
        return network_.IsConnected(machine_, peer) ? 2 * network_.conditions_.latencyMs + network_.conditions_.jitterMs
                                                    : 0;
    }
    void Flush() override {}

private:
    SimulatedNetwork& network_;
    int machine_;
};

SimulatedNetwork::SimulatedNetwork(std::uint32_t seed) : random_(seed) {}
SimulatedNetwork::~SimulatedNetwork() = default;

std::unique_ptr<NetEndpoint> SimulatedNetwork::AddMachine() {
    const int machine = static_cast<int>(links_.size());
    // Keeps the table square: for a third machine the two old rows grow to three entries, then a
    // row of three is added.
    for (auto& row : links_) row.push_back(false);
    links_.emplace_back(links_.size() + 1, false);
    // Uses the new machine count. Slots are ordered by receiver, then channel, so growing a row
    // leaves the old slots where they were.
    for (auto& row : lastReliableAt_) row.resize(links_.size() * kChannelCount, 0);
    lastReliableAt_.emplace_back(links_.size() * kChannelCount, 0);
    silenced_.push_back(false);
    inFlight_.emplace_back();
    return std::make_unique<Endpoint>(*this, machine);
}

void SimulatedNetwork::Connect(int a, int b) {
    const int count = static_cast<int>(links_.size());
    if (a < 0 || b < 0 || a >= count || b >= count || a == b) return;
    links_[a][b] = links_[b][a] = true;
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        NetEvent hello;
        hello.type = NetEventType::Connected;
        hello.peer = from;
        Post(from, to, hello, true);
    }
}

void SimulatedNetwork::Silence(int machine) {
    if (machine >= 0 && machine < static_cast<int>(silenced_.size())) silenced_[machine] = true;
}

bool SimulatedNetwork::IsConnected(int a, int b) const {
    const int count = static_cast<int>(links_.size());
    return a >= 0 && b >= 0 && a < count && b < count && links_[a][b];
}

std::int64_t SimulatedNetwork::Delay() {
    const int jitter = conditions_.jitterMs > 0 ? std::uniform_int_distribution<int>(0, conditions_.jitterMs)(random_) : 0;
    return conditions_.latencyMs + jitter;
}

void SimulatedNetwork::Post(int from, int to, NetEvent event, bool reliable) {
    if (silenced_[from] || silenced_[to]) return;
    // Counted before loss is decided, so lost packets are included, while resends and duplicates
    // are not.
    packetsSent_ += 1;
    bytesSent_ += event.data.size();
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::int64_t at = nowMs_ + Delay();
    // Each lost try costs a round trip: latency 50 and jitter 10 add 111 ms. The loss rate must
    // stay below 1, or no try would ever succeed.
    if (reliable) {
        // A lost reliable packet is sent again once the sender misses its acknowledgement.
        while (chance(random_) < conditions_.lossRate) at += 2 * conditions_.latencyMs + conditions_.jitterMs + 1;
        std::int64_t& last = lastReliableAt_[from][static_cast<std::size_t>(to) * kChannelCount + event.channel];
        // A packet that drew a shorter delay is held back to the time of the one before it, and
        // the order number then settles the tie.
        at = std::max(at, last);
        last = at;
        Queue({at, nextOrder_++, from, to, std::move(event)});
        return;
    }
    if (chance(random_) < conditions_.lossRate) return;
    // The copy draws its own delay, so it may arrive before the original.
    if (chance(random_) < conditions_.duplicateRate) Queue({nowMs_ + Delay(), nextOrder_++, from, to, event});
    Queue({at, nextOrder_++, from, to, std::move(event)});
}

void SimulatedNetwork::Queue(InFlight packet) {
    std::vector<InFlight>& queue = inFlight_[static_cast<std::size_t>(packet.to)];
    queue.push_back(std::move(packet));
    std::push_heap(queue.begin(), queue.end(), DueLater{});
}

bool SimulatedNetwork::Take(int machine, NetEvent& event) {
    if (silenced_[machine]) return false;
    std::vector<InFlight>& queue = inFlight_[static_cast<std::size_t>(machine)];
    // The heap's front is the earliest packet, so the first one not yet due ends the search.
    while (!queue.empty() && queue.front().deliverAt <= nowMs_) {
        std::pop_heap(queue.begin(), queue.end(), DueLater{});
        InFlight packet = std::move(queue.back());
        queue.pop_back();
        // What a machine sent before its cable was pulled is lost with it.
        if (silenced_[packet.from]) continue;
        event = std::move(packet.event);
        return true;
    }
    return false;
}
