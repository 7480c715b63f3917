/*
 * Finds games on the local network by asking at intervals and collecting the answers. Open has to
 * succeed before Update does anything. Each Update asks if it is time, reads the waiting answers
 * into a list keyed by sender address, then drops stale entries.
 */
#include "net/lan_search.h"

#include <algorithm>

#include "net/invite_message.h"
#include "platform/network/udp_socket.h"

namespace {
constexpr std::int64_t kAskEveryMs = 1000;
constexpr std::int64_t kForgetAfterMs = 3000;
constexpr std::size_t kMostGames = 16;
}  // namespace

LanSearch::LanSearch(const NetAddress& target) : target_(target) {}
// Defined here because destroying the unique_ptr needs the whole UdpSocket type, which the header
// only declares.
LanSearch::~LanSearch() = default;

bool LanSearch::Open(std::string& error) {
    socket_ = UdpSocket::Open(0, error, true);
    return socket_ != nullptr;
}

void LanSearch::Update(std::int64_t nowMs) {
    if (!socket_) return;
    if (nowMs - lastAskMs_ >= kAskEveryMs) {
        lastAskMs_ = nowMs;
        socket_->Send(target_, EncodeInviteMessage(LanAskMessage{}));
    }
    NetAddress from;
    std::vector<std::uint8_t> bytes;
    while (socket_->Receive(from, bytes, kMaxInviteMessageBytes)) {
        const std::optional<InviteMessage> message = DecodeInviteMessage(bytes);
        const auto* game = message ? std::get_if<LanGameMessage>(&*message) : nullptr;
        if (!game) continue;
        auto known = std::find_if(games_.begin(), games_.end(), [&](const LanGame& g) { return g.address == from; });
        if (known == games_.end()) {
            // A full list turns away new senders only; known games are still refreshed.
            if (games_.size() >= kMostGames) continue;
            known = games_.insert(games_.end(), LanGame{from, {}, 1, 0});
        }
        known->name = game->name;
        known->machines = game->players;
        known->seenMs = nowMs;
    }
    // Runs after the reading, so an answer just taken in saves its game. One last seen at 5000
    // stays at 8000 and goes at 8001.
    std::erase_if(games_, [nowMs](const LanGame& g) { return nowMs - g.seenMs > kForgetAfterMs; });
}
