#pragma once
// The race's view of the network: what the game's one reader of the network
// set aside for the race, and the real endpoint for everything it sends.
// Each machine in the game has a queue of its own, and its packets are held
// to its own allowance before they are queued; packets from a connection
// that is no machine of the game are dropped unqueued (its coming and going
// still reach the race, queued apart). So a flood, from a
// stranger or from a machine in the game, never pushes out another
// machine's packets.
#include <cstdint>
#include <deque>
#include <map>

#include "net/peer_guard.h"
#include "platform/network/net_endpoint.h"

class RaceInbox final : public NetEndpoint {
public:
    // Far more than a race reads of one machine in a frame; past it that
    // machine's oldest events go, so nobody fills the memory while no race reads.
    static constexpr std::size_t kMaxQueuedPerPeer = 256;

    explicit RaceInbox(NetEndpoint& real) : real_(real) {}

    void Send(int peer, int channel, std::span<const std::uint8_t> bytes, bool reliable) override {
        real_.Send(peer, channel, bytes, reliable);
    }
    // Events in the order they arrived, across machines.
    bool Poll(NetEvent& event) override;
    void Disconnect(int peer) override { real_.Disconnect(peer); }
    void Drop(int peer) override { real_.Drop(peer); }
    int RoundTripMs(int peer) const override { return real_.RoundTripMs(peer); }
    void Flush() override { real_.Flush(); }

    // An event of the race's traffic as it arrives at nowMs. fromMachine:
    // its peer is a machine in the game (it said hello and was let in); only
    // such a machine's packets are queued. False when it was dropped here.
    bool Add(const NetEvent& event, bool fromMachine, std::int64_t nowMs);
    // Nothing of an earlier race is served to the next.
    void Clear();

    // Packets dropped here: from strangers, and over a machine's allowance.
    std::uint64_t Dropped() const { return dropped_; }
    std::uint64_t DroppedFromStrangers() const { return droppedFromStrangers_; }

private:
    struct Queued {
        std::uint64_t order;
        NetEvent event;
    };
    struct PeerQueue {
        PeerGuard guard;
        std::deque<Queued> events;
    };

    NetEndpoint& real_;
    std::map<int, PeerQueue> peers_;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t droppedFromStrangers_ = 0;
};
