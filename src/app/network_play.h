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

// The lobby as the menu pages show and change it; null outside a network game.
class NetworkLobby;
NetworkLobby* CurrentNetworkLobby();
// Set after a race, until the host is back in the lobby.
bool NetworkRaceRunning();

// ---- For tests: a network game over an endpoint of their own (a simulated
// network's), started at nowMs.
void StartNetworkGameOn(std::unique_ptr<NetEndpoint> endpoint, bool host, const std::string& machineName,
                        std::int64_t nowMs);
