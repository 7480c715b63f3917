#include "net/lobby_guest.h"

#include <algorithm>
#include <vector>

LobbyGuest::LobbyGuest(NetEndpoint& endpoint, const HelloMessage& mine, std::int64_t nowMs)
    : endpoint_(endpoint), mine_(mine), startedMs_(nowMs) {}

void LobbyGuest::Woke(std::int64_t nowMs) {
    const std::int64_t gap = lastLookMs_ < 0 ? 0 : nowMs - lastLookMs_;
    lastLookMs_ = std::max(lastLookMs_, nowMs);
    if (gap <= kOwnStallMs) return;
    lastHeardMs_ = std::min(lastHeardMs_ + gap, nowMs);
    startedMs_ = std::min(startedMs_ + gap, nowMs);
    stalledMs_ = gap;
    stallEndedMs_ = nowMs;
}

bool LobbyGuest::StalledTooLong(std::int64_t nowMs) const {
    return stallEndedMs_ >= 0 && stalledMs_ > kMachineSilentMs && nowMs - stallEndedMs_ <= kMachineSilentMs + kLobbyResendMs;
}

std::string LobbyGuest::StallReason() const {
    return "this machine was stopped for " + std::to_string(stalledMs_ / 1000) +
           " seconds, longer than the host waits for a machine";
}

void LobbyGuest::Handle(const NetEvent& event, std::int64_t nowMs) {
    if (state_ == State::Refused || state_ == State::HostGone) return;
    Woke(nowMs);
    switch (event.type) {
        case NetEventType::Connected:
            // A guest connects to one machine only: the host.
            if (hostPeer_ != -1) return;
            hostPeer_ = event.peer;
            lastHeardMs_ = lastSignMs_ = nowMs;
            state_ = State::Joining;
            Send(mine_);
            endpoint_.Flush();
            return;
        case NetEventType::Disconnected:
            if (hostPeer_ == -1) {
                const std::string why = endpoint_.FailureReason();
                Lose(why.empty() ? "the host could not be reached" : why);
            } else if (event.peer == hostPeer_) {
                Lose(StalledTooLong(nowMs) ? StallReason() : "the host closed the connection");
            }
            return;
        case NetEventType::Received:
            break;
    }
    if (event.peer != hostPeer_) return;
    const PeerRights host{true, 0};
    const std::optional<NetMessage> message =
        AcceptFromPeer(guard_, event.data, host, static_cast<std::uint64_t>(std::max<std::int64_t>(nowMs, 0)));
    if (!message) return;
    lastHeardMs_ = nowMs;
    Take(*message, nowMs);
}

void LobbyGuest::Take(const NetMessage& message, std::int64_t) {
    if (const auto* lobby = std::get_if<LobbyMessage>(&message)) {
        // Guests are machines 1..3 and are there; anything else is not a lobby for this machine.
        const LobbyMachine& me = lobby->machines[static_cast<std::size_t>(lobby->yourMachine)];
        if (lobby->yourMachine == 0 || !me.present) return;
        lobby_ = *lobby;
        if (state_ == State::Joining) state_ = State::InLobby;
    } else if (const auto* refusal = std::get_if<RefusalMessage>(&message)) {
        state_ = State::Refused;
        reason_ = refusal->reason;
    } else if (const auto* start = std::get_if<StartMessage>(&message)) {
        if (state_ != State::InLobby) return;
        start_ = *start;
    } else if (std::holds_alternative<LeaveMessage>(message)) {
        Lose("the host left the game");
    }
}

void LobbyGuest::Heard(int peer, std::int64_t nowMs) {
    if (peer == hostPeer_) lastHeardMs_ = std::max(lastHeardMs_, nowMs);
}

void LobbyGuest::Update(std::int64_t nowMs) {
    if (state_ != State::Refused && state_ != State::HostGone) Woke(nowMs);
    switch (state_) {
        case State::Connecting:
            if (nowMs - startedMs_ > kConnectTimeoutMs) Lose("the host could not be reached");
            return;
        case State::Joining:
        case State::InLobby:
            if (nowMs - lastHeardMs_ > kMachineSilentMs) {
                Lose(StalledTooLong(nowMs) ? StallReason()
                                           : "the host has not been heard from for " +
                                                 std::to_string(kMachineSilentMs / 1000) + " seconds");
                return;
            }
            break;
        case State::Refused:
        case State::HostGone:
            return;
    }
    // The hello again is this machine's sign of life: it changes nothing
    // there, unlike a repeated readiness that might answer for a new course.
    if (nowMs - lastSignMs_ >= kLobbyResendMs) {
        Send(mine_);
        lastSignMs_ = nowMs;
    }
}

void LobbyGuest::Request(const SeatRequestMessage& request) {
    if (state_ == State::InLobby) Send(request);
}

void LobbyGuest::SetReady(bool ready) {
    if (state_ == State::InLobby) Send(ReadyMessage{ready});
}

void LobbyGuest::Rename(const std::string& name) {
    mine_.machineName = name;
    if (state_ == State::Joining || state_ == State::InLobby) Send(mine_);
}

bool LobbyGuest::Ready() const {
    return state_ == State::InLobby && lobby_.machines[static_cast<std::size_t>(lobby_.yourMachine)].ready;
}

std::optional<StartMessage> LobbyGuest::TakeStart() {
    std::optional<StartMessage> start = std::move(start_);
    start_.reset();
    return start;
}

void LobbyGuest::Leave() {
    if (hostPeer_ != -1 && state_ != State::HostGone) {
        Send(LeaveMessage{});
        endpoint_.Disconnect(hostPeer_);
        endpoint_.Flush();
    }
    state_ = State::HostGone;
    reason_ = "left the game";
}

void LobbyGuest::Lose(const std::string& reason) {
    if (hostPeer_ != -1) endpoint_.Disconnect(hostPeer_);
    state_ = State::HostGone;
    reason_ = reason;
}

void LobbyGuest::Send(const NetMessage& message) {
    if (hostPeer_ == -1) return;
    const std::vector<std::uint8_t> bytes = EncodeNetMessage(message);
    endpoint_.Send(hostPeer_, kReliableChannel, bytes, true);
}
