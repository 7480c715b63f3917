#pragma once
// The host's side of the lobby: who is in the game, which seat each machine's
// players drive, the course and laps, and who is ready. The host is machine 0
// and may itself have local players; guests join as machines 1..3 after their
// hello matches the host's. Every guest gets the lobby whenever it changes and
// once a second besides, so one that was still busy with a race catches up.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/course_package.h"
#include "net/departure.h"
#include "net/peer_guard.h"
#include "net/protocol.h"
#include "platform/network/net_endpoint.h"

// Timings both sides of the lobby keep to.
// A connection that has not said hello by then is let go.
inline constexpr std::int64_t kLobbySilentMs = 3000;
// A machine in the game not heard from this long is gone: long enough that
// one held up for a few seconds (a busy or stopped process, a stalled
// link) carries on where it was. A race judges its own machines sooner.
inline constexpr std::int64_t kMachineSilentMs = 10000;
// The lobby (host) and the hello (guest) are repeated this often.
inline constexpr std::int64_t kLobbyResendMs = 1000;

class LobbyHost {
public:
    // `mine` is the host's own hello: its versions, course hashes and name.
    LobbyHost(NetEndpoint& endpoint, const HelloMessage& mine);

    // An event of the endpoint meant for the lobby.
    void Handle(const NetEvent& event, std::int64_t nowMs);
    // Any packet of a machine in the game, the race's too, shows that it is
    // still there. A connection that has not said hello is dropped
    // kLobbySilentMs after it came, whatever it sends.
    void Heard(int peer, std::int64_t nowMs);
    // Once a frame: drops silent guests, measures pings, sends the lobby.
    // Silence is measured in the time this machine was running.
    void Update(std::int64_t nowMs);

    // The host's own choices. Seat requests follow the rules a guest's do,
    // as machine 0, except that the host also picks the computers' sushi.
    bool Request(const SeatRequestMessage& request) { return Apply(0, request); }
    // A free seat given to a computer, a computer's level changed, or
    // (Player) the computer's seat freed. Refused for a machine's seat.
    bool SetComputer(int seat, SeatDriver driver);
    // Course (by its file's content, with its name for machines that lack
    // it) and laps for everyone; a change clears everyone's readiness.
    void SetCourse(std::uint64_t courseHash, const std::string& courseName, int laps);
    // Where the package of a course a guest wants comes from (the course
    // file and its pictures); null when it cannot be sent.
    using CoursePackageSource = std::function<std::shared_ptr<const std::vector<std::uint8_t>>(std::uint64_t)>;
    void SetCourseSource(CoursePackageSource source) { courseSource_ = std::move(source); }
    // The host's players named their machine (a name as CleanMachineName keeps it).
    void RenameHost(const std::string& name);

    // Whether a machine's players hold a seat: a guest is ready only then.
    bool HasSeat(int machine) const;
    // Every guest with a seat ready, every guest holding the course, and
    // some seat taken; the host starts when it likes. Guests without a seat watch.
    bool CanStart() const;
    // The start sent to every guest, when it can start; the race is then on
    // until RaceOver, and nobody may join meanwhile.
    std::optional<StartMessage> Start(std::uint64_t seed);
    void RaceOver() { raceRunning_ = false; }
    bool RaceRunning() const { return raceRunning_; }

    // Goodbye to every guest, before the endpoint closes.
    void Leave();

    const LobbyMessage& Lobby() const { return lobby_; }
    // The endpoint's peer of a guest machine; -1 for the host and for none.
    int PeerOfMachine(int machine) const;
    // The guest machine of an endpoint's peer; kNoMachine for a connection
    // that has not been let in.
    int MachineOfPeer(int peer) const;
    // The longest round trip to a guest, 0 with none.
    int LongestRoundTripMs() const;
    // The machines that left since the last call, oldest first (strangers
    // that never said hello are not machines and are not told).
    std::vector<Departure> TakeDepartures();
    // Packets refused by the peer guards so far.
    std::uint64_t Dropped() const { return dropped_; }

private:
    struct Peer {
        int machine = kNoMachine;  // none until its hello is accepted
        bool refused = false;      // told why not, and being let go
        std::int64_t lastHeardMs = 0;
        PeerGuard guard;
        std::optional<CourseSender> sending;  // the course, to a guest that lacks it
    };

    void Take(int peerNumber, Peer& peer, const NetMessage& message, std::int64_t nowMs);
    void Greet(int peerNumber, Peer& peer, const HelloMessage& hello);
    void Refuse(int peerNumber, Peer& peer, const std::string& reason);
    void Rename(int machine, const HelloMessage& hello);
    void Forget(int peerNumber, Departure::Way way);
    bool Apply(int machine, const SeatRequestMessage& request);
    void TakeCourseState(Peer& peer, const CourseStateMessage& state, std::int64_t nowMs);
    void SendCourses(std::int64_t nowMs);
    void SendLobby();
    void Send(int peer, const NetMessage& message);
    void Changed() { changed_ = true; }
    // Time this machine did not look (a stall of its own) is nobody's silence.
    void Woke(std::int64_t nowMs);

    NetEndpoint& endpoint_;
    HelloMessage mine_;
    LobbyMessage lobby_;
    std::map<int, Peer> peers_;
    std::vector<Departure> departures_;
    bool changed_ = true;
    bool raceRunning_ = false;
    std::int64_t lastSentMs_ = 0;
    std::int64_t lastLookMs_ = -1;
    std::uint64_t dropped_ = 0;
    CoursePackageSource courseSource_;
    // The package of the lobby's course, made once it is first wanted.
    std::shared_ptr<const std::vector<std::uint8_t>> package_;
    std::uint64_t packageHash_ = 0;
};
