#pragma once
// A guest's side of the lobby: it greets the host once connected, then
// follows the lobby the host sends, asks for its seats and says when it is
// ready, until the host's start arrives. It notices a refusal, and a host
// that says goodbye, drops the connection or falls silent.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/course_package.h"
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

    // The courses this machine holds: whether it has the course of that
    // content (among its courses, or kept from an earlier game), and keeping
    // one the host sent once it was checked (empty, or why it could not be kept).
    struct CourseShelf {
        std::function<bool(std::uint64_t hash, const std::string& name)> holds;
        std::function<std::string(std::uint64_t hash, const std::string& name, const CoursePackage& package)> keep;
    };
    void SetCourseShelf(CourseShelf shelf) { shelf_ = std::move(shelf); }
    // Whether this machine holds the lobby's course, is receiving it, or
    // refused what came (CourseRefusal says why).
    CourseHolding CourseState() const { return holding_; }
    int CoursePercent() const { return receiving_ ? receiving_->Percent() : 0; }
    const std::string& CourseRefusal() const { return courseRefusal_; }
    // Courses received whole in this game, their bytes, and the time from
    // asking to keeping them.
    struct Received {
        int courses = 0;
        std::uint64_t bytes = 0;
        std::int64_t ms = 0;
    };
    const Received& ReceivedCourses() const { return received_; }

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
    void NewCourse(const LobbyMessage& lobby, std::int64_t nowMs);
    void TakePiece(const CoursePieceMessage& piece, std::int64_t nowMs);
    void SayCourseState();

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
    CourseShelf shelf_;
    bool courseKnown_ = false;  // a lobby named a course
    std::uint64_t courseHash_ = 0;
    CourseHolding holding_ = CourseHolding::Unknown;
    std::optional<CourseReceiver> receiving_;
    std::int64_t askedMs_ = 0;
    int piecesSinceAck_ = 0;
    std::string courseRefusal_;
    Received received_;
    std::int64_t lastCourseWordMs_ = 0;
};
