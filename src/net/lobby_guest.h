#pragma once
// A guest's side of the lobby: it greets the host once connected, then
// follows the lobby the host sends, asks for its seats and says when it is
// ready, until the host's start arrives. It notices a refusal, and a host
// that says goodbye, drops the connection or falls silent.
#include <cstdint>
#include <optional>
#include <string>

#include "net/lobby_host.h"
#include "net/peer_guard.h"
#include "net/protocol.h"
#include "platform/network/net_endpoint.h"

class LobbyGuest {
public:
    enum class State {
        Connecting,  // no answer from the host yet
        Joining,     // greeted; waiting for the lobby
        InLobby,     // following the host's lobby
        Refused,     // the host said no (Reason says why)
        HostGone,    // the host left, dropped or was never reached (Reason says which)
    };
    // A host that has not answered by then is taken as unreachable.
    static constexpr std::int64_t kConnectTimeoutMs = 10000;

    // `mine` is this machine's hello: its versions, course hashes and name.
    LobbyGuest(NetEndpoint& endpoint, const HelloMessage& mine, std::int64_t nowMs);

    void Handle(const NetEvent& event, std::int64_t nowMs);
    // Any packet of the host, the race's too, shows that it is still there.
    void Heard(int peer, std::int64_t nowMs);
    // Once a frame: notices a host silent for kMachineSilentMs of the time
    // this machine was running, shows the host this machine is there.
    void Update(std::int64_t nowMs);

    // Asks the host; what it grants comes back in the lobby.
    void Request(const SeatRequestMessage& request);
    void SetReady(bool ready);
    // This machine's players named it: the host hears the new name in the
    // hello at once (and in every hello after).
    void Rename(const std::string& name);
    // Ready as the host has it.
    bool Ready() const;

    State GetState() const { return state_; }
    const std::string& Reason() const { return reason_; }
    // Valid from InLobby on.
    const LobbyMessage& Lobby() const { return lobby_; }
    int Machine() const { return lobby_.yourMachine; }
    int HostPeer() const { return hostPeer_; }
    // The host's start, once, when it has arrived.
    std::optional<StartMessage> TakeStart();

    // Goodbye to the host, before the endpoint closes.
    void Leave();
    std::uint64_t Dropped() const { return guard_.Dropped(); }

private:
    void Take(const NetMessage& message, std::int64_t nowMs);
    // Time this machine did not look (a stall of its own) is not the host's
    // silence; it is remembered, to say why the host let this machine go.
    void Woke(std::int64_t nowMs);
    // Just back from a stall of its own longer than the host waits: the
    // host went on without this machine, and that is why it is lost.
    bool StalledTooLong(std::int64_t nowMs) const;
    std::string StallReason() const;
    void Lose(const std::string& reason);
    void Send(const NetMessage& message);

    NetEndpoint& endpoint_;
    HelloMessage mine_;
    State state_ = State::Connecting;
    std::string reason_;
    int hostPeer_ = -1;
    PeerGuard guard_;
    LobbyMessage lobby_;
    std::optional<StartMessage> start_;
    std::int64_t startedMs_ = 0;
    std::int64_t lastHeardMs_ = 0;
    std::int64_t lastSignMs_ = 0;
    std::int64_t lastLookMs_ = -1;
    std::int64_t stalledMs_ = 0;       // this machine's last stall
    std::int64_t stallEndedMs_ = -1;   // and when it ended
};
