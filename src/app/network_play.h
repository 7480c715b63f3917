#pragma once
// A network game, from --host or --join to its end: the connection, the
// lobby shown on the course and sushi pages, and the hand-over to the race.
// One place reads the network each frame and passes the race's traffic
// (inputs, state fingerprints, goodbyes, lost connections) to the race's own
// endpoint, the rest to the lobby.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <memory>

#include "net/protocol.h"

class NetEndpoint;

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

// Starts hosting on the port, or joining host:port, before the first frame.
// False, with the reason, when the network cannot be opened.
bool StartNetworkGame(bool host, const std::string& address, int port, std::string& error);
bool InNetworkGame();
bool HostingNetworkGame();
// Once a frame, before the scene runs: reads the network and moves the lobby on.
void PumpNetworkGame(std::int64_t nowMs);
// The endpoint the race talks through: it sees only the race's traffic.
NetEndpoint* NetworkRaceEndpoint();
// Set from the moment the host's start arrives until the race takes it.
std::optional<NetworkRaceStart> TakeNetworkRaceStart();
// Ends the network game: says goodbye, closes the connection, and shows the
// message on the title page the game goes back to.
void EndNetworkGame(const std::string& message);
// Says goodbye and closes (the game is quitting).
void StopNetworkGame();

// ---- The lobby as the pages show and change it ----
// The lobby as it stands (the receiver is this machine); null outside a
// network game and while a guest is still being let in.
const LobbyMessage* NetworkLobby();
// This machine's number in the lobby (0: the host).
int NetworkLocalMachine();
// A line on how joining goes (connecting, waiting for the host); empty once in.
std::string NetworkJoinStatus();
// The local player who drives one of this machine's seats, -1 for none.
int NetworkSeatPlayer(int seat);
// Asks for a free seat for a local player (0..3), moving them off any seat
// they had.
void NetworkClaimSeat(int seat, int localPlayer);
void NetworkReleaseSeat(int seat);
// A seat's sushi (0..3) and steering: this machine's seats, and the host's
// computers.
void NetworkChooseRacer(int seat, int sushi, bool freeSteering);
// The host: a free seat to a computer, a computer's level, or (Player) free again.
void NetworkSetComputer(int seat, SeatDriver driver);
// The host: course and laps for everyone.
void NetworkSetCourse(int course, int laps);
void NetworkSetReady(bool ready);
bool NetworkReady();
// The host: every machine ready and some seat taken.
bool NetworkCanStart();
// The host starts the race for everyone; false when it cannot start.
bool NetworkStartRace();
// Set after a race, until the host is back in the lobby.
bool NetworkRaceRunning();

// ---- For tests: a network game over an endpoint of their own (a simulated
// network's), started at nowMs.
void StartNetworkGameOn(std::unique_ptr<NetEndpoint> endpoint, bool host, const std::string& machineName,
                        std::int64_t nowMs);
