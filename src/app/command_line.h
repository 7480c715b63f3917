#pragma once
// The game's command line. Without options the game starts as it always has;
// the options only change how this one run starts.
#include <string>
#include <string_view>

#include "app/display_settings.h"

struct CommandLine {
    enum class Action { Play, Help, Version, CheckCourse, Error };
    Action action = Action::Play;
    std::string error;  // one line for Action::Error

    // The window: fullscreen, or a window of the given size (0: not given).
    bool fullscreen = false;
    int windowWidth = 0;
    int windowHeight = 0;

    // Watching (or, with verify, checking) a recorded race.
    std::string replayFile;
    bool verify = false;

    // Network play: host on a port, or join an address (host[:port]).
    bool host = false;
    int port = 0;  // 0: the default port
    std::string joinAddress;
    // Or join the game of an invite code, through the lobby service.
    std::string joinCode;
    // The lobby service (host:port) instead of the one Network.cfg names.
    std::string lobbyAddress;
    int lobbyPort = 0;  // 0: the default lobby port

    // Print the start-up timeline once the game has come up.
    bool profileStartup = false;

    // The course file to check instead of playing.
    std::string courseFile;
};

inline constexpr int kDefaultNetworkPort = 27960;
inline constexpr int kDefaultLobbyPort = 27961;

CommandLine ParseCommandLine(int argc, const char* const* argv);
// "host", "host:port", "[::1]:port": the host and, when given, the port.
bool ParseJoinAddress(std::string_view text, std::string& address, int& port);
// This run's options over the player's display choice.
DisplaySettings WithCommandLine(DisplaySettings settings, const CommandLine& options);
// The text --help prints.
std::string CommandLineHelp();
// The game's version, as --version prints it.
const char* GameVersion();
