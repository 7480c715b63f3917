#pragma once
// What a machine lets in from each peer: no more packets than a racing
// machine ever needs (a flood is dropped, not queued), only messages well
// formed for this protocol, the host's messages only from the host, and
// inputs only for the seats the peer's own players drive.
#include <cstdint>
#include <optional>
#include <span>

#include "net/protocol.h"

inline constexpr std::size_t kMaxMessageBytes = 4096;

class PeerGuard {
public:
    // A machine sends one input message a frame and a few others; twice that
    // and a second's burst are let through.
    static constexpr double kPacketsPerSecond = 150.0;
    static constexpr double kBurstPackets = 120.0;

    // Whether a packet arriving at nowMs fits the peer's allowance.
    bool Admit(std::uint64_t nowMs);
    std::uint64_t Dropped() const { return dropped_; }
    void CountDropped() { dropped_ += 1; }

private:
    double tokens_ = kBurstPackets;
    std::uint64_t lastMs_ = 0;
    bool started_ = false;
    std::uint64_t dropped_ = 0;
};

struct PeerRights {
    bool isHost = false;  // the peer is the host: it may send lobby, start and refusal
    unsigned seats = 0;   // the seats the peer's players drive
};

// The message in the packet when the peer may send it; nothing (and the
// packet counted as dropped) otherwise.
std::optional<NetMessage> AcceptFromPeer(PeerGuard& guard, std::span<const std::uint8_t> bytes,
                                         const PeerRights& rights, std::uint64_t nowMs);
