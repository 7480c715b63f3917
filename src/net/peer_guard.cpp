/*
 * Decides packet by packet what a peer may say: AcceptFromPeer first charges the peer's allowance,
 * then checks the size, decodes, and holds the message against the peer's rights, counting
 * whatever fails as dropped.
 */
#include "net/peer_guard.h"

#include <algorithm>

bool PeerGuard::Admit(std::uint64_t nowMs) {
    // 20 ms give back 3 tokens (20 * 150 / 1000), up to 120 in all. A time that is not later gives
    // none, which also keeps the unsigned subtraction from wrapping.
    if (started_ && nowMs > lastMs_)
        tokens_ = std::min(kBurstPackets, tokens_ + static_cast<double>(nowMs - lastMs_) * kPacketsPerSecond / 1000.0);
    if (!started_ || nowMs > lastMs_) lastMs_ = nowMs;
    started_ = true;
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
}

namespace {
bool Allowed(const NetMessage& message, const PeerRights& rights) {
    if (const auto* inputs = std::get_if<InputMessage>(&message)) {
        // One bit a seat: seat 2 needs bit 4. A single foreign seat refuses the whole message.
        for (const SeatInputs& seat : inputs->seats)
            if ((rights.seats & (1u << seat.seat)) == 0) return false;
        return true;
    }
    const bool hostOnly = std::holds_alternative<LobbyMessage>(message) ||
                          std::holds_alternative<StartMessage>(message) ||
                          std::holds_alternative<HandOverMessage>(message) ||
                          std::holds_alternative<OutOfStepMessage>(message) ||
                          std::holds_alternative<RefusalMessage>(message) ||
                          std::holds_alternative<CoursePieceMessage>(message);
    return !hostOnly || rights.isHost;
}
}  // namespace

std::optional<NetMessage> AcceptFromPeer(PeerGuard& guard, std::span<const std::uint8_t> bytes,
                                         const PeerRights& rights, std::uint64_t nowMs) {
    std::optional<NetMessage> message;
    // Admit runs first, so an oversized packet uses up allowance too.
    if (guard.Admit(nowMs) && bytes.size() <= kMaxMessageBytes) message = DecodeNetMessage(bytes);
    if (message && !Allowed(*message, rights)) message.reset();
    if (!message) guard.CountDropped();
    return message;
}
