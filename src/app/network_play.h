#pragma once
// The game's side of a network game (src/net/network_game.h): opening it
// from --host or --join, the scene and menu changes its events ask for (the
// race set up and begun, the title page with why the game ended), and its end.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/invite_link.h"
#include "net/network_game.h"

class NetEndpoint;

// Starts hosting on the port, or joining host:port, before the first frame.
// False, with the reason, when the network cannot be opened.
bool StartNetworkGame(bool host, const std::string& address, int port, std::string& error);
// Hosting on the port with an invite code, or (host false) joining the game
// of the code, through the lobby service at lobbyHost:lobbyPort. False, with
// the reason, when the network or the service's address cannot be opened.
bool StartInviteNetworkGame(bool host, int port, const std::string& code, const std::string& lobbyHost, int lobbyPort,
                            const InviteOptions& options, std::string& error);
bool InNetworkGame();
// Once a frame, before the scene runs: reads the network, moves the lobby on
// and does what it asks.
void PumpNetworkGame(std::int64_t nowMs);
// Does what the network game asked for since (the host's start, from a menu
// page): call once the scene has run.
void ApplyNetworkGameEvents();
// What the network game had to say since the last call (a guest left the
// host's game), as lines for the screen.
std::vector<std::string> TakeNetworkGameNotices();
// The endpoint the race talks through: it sees only the race's traffic.
NetEndpoint* NetworkRaceEndpoint();
// Set from the moment the host's start arrives until the race takes it.
std::optional<NetworkRaceStart> TakeNetworkRaceStart();
// Ends the network game: says goodbye, closes the connection, and shows the
// message on the title page the game goes back to.
void EndNetworkGame(const std::string& message);
// Back to the title page with the message, still in the network game (a
// guest out of a race the host goes on with): its "ゲーム開始" leads back to
// the seats.
void ShowTitleInNetworkGame(const std::string& message);
// Why the last network game ended, as the title page showed it (empty
// while none has ended): for tools that run the game unattended.
std::string LastNetworkGameEnd();
// Says goodbye and closes (the game is quitting).
void StopNetworkGame();

// The lobby as the menu pages show and change it; null outside a network game.
NetworkLobby* CurrentNetworkLobby();
// Set after a race, until the host is back in the lobby.
bool NetworkRaceRunning();

// ---- For tests: a network game over an endpoint of their own (a simulated
// network's), started at nowMs.
void StartNetworkGameOn(std::unique_ptr<NetEndpoint> endpoint, bool host, const std::string& machineName,
                        std::int64_t nowMs);
