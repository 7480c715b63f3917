#pragma once
// A network game, from hosting or joining to its end: the connection, the
// lobby and the start of each race. One reader of the network (Pump) passes
// the race's traffic (inputs, state fingerprints, goodbyes, lost
// connections) to the race's own endpoint, the rest to the lobby. What the
// game has to do about it, start a race or end the network game, comes out as
// events the game takes; the menu pages see the lobby as a NetworkLobby.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "net/lobby_guest.h"
#include "net/lobby_host.h"
#include "net/network_lobby.h"
#include "net/protocol.h"

class LobbyGuest;
class LobbyHost;
class NetEndpoint;
struct NetEvent;
class RaceInbox;

// What a network race starts from: the host's start message and who is who.
struct NetworkRaceStart {
    StartMessage start;    // seed, course, laps and every seat
    int localMachine = 0;  // 0: the host
    // The race endpoint's peer number of each other machine in the game, -1 for none.
    std::array<int, kMaxMachines> peerOfMachine{-1, -1, -1, -1};
    int roundTripMs = 0;  // the longest measured round trip to another machine
    // Which of this machine's players (0-3, whose keys or pad drive it) holds
    // each seat of this machine; -1 for seats of other machines or computers.
    std::array<int, kSeatCount> localPlayerOfSeat{-1, -1, -1, -1};
    // Each machine's name as the lobby showed it, for notices during the race.
    std::array<std::string, kMaxMachines> machineNames;
};

// The race starts: the game sets it up from this and goes to the race.
struct RaceStartsEvent {
    NetworkRaceStart race;
};
// The network game is over for this machine (refused, or the host left):
// the game closes it and shows why.
struct GameOverEvent {
    std::string why;
};
// Something for this machine's screen to say (a guest left the host's game).
struct NoticeEvent {
    std::string text;
};
using NetworkGameEvent = std::variant<RaceStartsEvent, GameOverEvent, NoticeEvent>;

// Where the game is, as far as the network game cares.
enum class NetworkGameStage {
    Lobby,      // the pages up to the seats: latecomers may join the host
    Race,       // a race from its setup to its last frame: it sees to its own traffic
    AfterRace,  // the results, and anything else
};

class NetworkGame final : public NetworkLobby {
public:
    // Hosts on the endpoint, or joins the host it connects to (`address`,
    // only for showing how joining goes).
    NetworkGame(std::unique_ptr<NetEndpoint> endpoint, bool host, const HelloMessage& hello, std::int64_t nowMs,
                std::string address = {});
    ~NetworkGame() override;
    NetworkGame(const NetworkGame&) = delete;
    NetworkGame& operator=(const NetworkGame&) = delete;

    // Once a frame, before the scene runs: reads the network and moves the lobby on.
    void Pump(std::int64_t nowMs, NetworkGameStage stage);
    // The events in the order they happened; each is taken once.
    std::optional<NetworkGameEvent> TakeEvent();
    // The endpoint the race talks through: it sees only the race's traffic.
    NetEndpoint& RaceEndpoint();
    // The host: a race has started and the game is not back in the lobby yet.
    bool RaceRunning() const;
    // Says goodbye to the other machines and sends it off.
    void Leave();

    // The lobby as the pages show and change it.
    bool Hosting() const override { return host_; }
    const LobbyMessage* Lobby() const override;
    int LocalMachine() const override;
    std::string JoinStatus() const override;
    int SeatPlayer(int seat) const override;
    void ClaimSeat(int seat, int localPlayer) override;
    void ReleaseSeat(int seat) override;
    void ChooseRacer(int seat, int sushi, bool freeSteering) override;
    void SetComputer(int seat, SeatDriver driver) override;
    void SetCourse(std::uint64_t courseHash, const std::string& courseName, int laps) override;
    std::string CourseLine() const override;
    // The host: where the courses it sends come from. A guest: the courses it holds and keeps.
    void SetCourseSource(LobbyHost::CoursePackageSource source);
    void SetCourseShelf(LobbyGuest::CourseShelf shelf);
    // A guest: the courses it received in this game.
    LobbyGuest::Received ReceivedCourses() const;
    void SetReady(bool ready) override;
    bool Ready() const override;
    bool CanStart() const override;
    bool StartRace() override;
    std::string MachineName() const override { return machineName_; }
    void RenameMachine(const std::string& name) override;
    std::string InviteLine() const override;
    // The host's invite code once it has one, else empty.
    std::string InviteCode() const;
    std::string PathTo(int machine) const override;
    std::string RouterPort() const override;
    std::string RouterLine() const override;

private:
    bool OwnSeat(const LobbyMessage& lobby, int seat) const;
    void SendRequest(const SeatRequestMessage& request);
    void MatchSeatPlayers();
    void BeginRace(const StartMessage& start);
    void Route(const NetEvent& event);

    bool host_;
    std::string address_;
    std::unique_ptr<NetEndpoint> endpoint_;
    std::unique_ptr<RaceInbox> race_;
    std::unique_ptr<LobbyHost> lobbyHost_;
    std::unique_ptr<LobbyGuest> lobbyGuest_;
    // Who of this machine's players asked for each seat.
    std::array<int, kSeatCount> seatPlayer_{-1, -1, -1, -1};
    std::deque<NetworkGameEvent> events_;
    std::string machineName_;
    std::int64_t nowMs_;
};
