// zarnetto-lobby: the service that meets players by invite code and relays
// their races when their routers let nothing through.
//   zarnetto-lobby [--port PORT] [--config FILE] [--relay-ports FIRST-LAST]
// The config file has lines "name = value" (port, relay-ports, rooms-per-address,
// max-relays); '#' starts a comment. The command line wins over the file.
#include <sys/random.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lobby_server.h"
#include "platform/network/udp_socket.h"

namespace {
// The signal handler does nothing but set this flag; ServeLobby looks at it between rounds, so a
// stop never interrupts the handling of a datagram.
volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

// Asks again until getrandom has filled all eight bytes, so a short or interrupted read never
// yields a half-filled value. The lobby draws its invite codes, room keys, link ids and relay
// tokens from here.
std::uint64_t Random64() {
    std::uint64_t value = 0;
    while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    }
    return value;
}

struct Settings {
    int port = 27961;
    int relayFirst = 0;  // 0: any free ports
    int relayLast = 0;
    LobbyLimits limits;
};

// "40000-40010" gives 40000 and 40010. A side left out reads as 0 and fails the check, so "-5" and
// "5-" are both refused. The outputs are written even when the result is false, so a caller has to
// give up on false.
bool ParseRange(const std::string& text, int& first, int& last) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    first = std::atoi(text.substr(0, dash).c_str());
    last = std::atoi(text.substr(dash + 1).c_str());
    return first >= 1 && last <= 65535 && first <= last;
}

// Takes names without dashes, so config lines and command line options share the same checks. A
// max-relays of 0 is accepted and makes the lobby refuse every relay.
bool Apply(Settings& settings, const std::string& name, const std::string& value, std::string& error) {
    const int number = std::atoi(value.c_str());
    if (name == "port" && number >= 1 && number <= 65535) settings.port = number;
    else if (name == "relay-ports" && ParseRange(value, settings.relayFirst, settings.relayLast)) {
    } else if (name == "rooms-per-address" && number >= 1) settings.limits.roomsPerAddress = static_cast<std::size_t>(number);
    else if (name == "max-relays" && number >= 0) settings.limits.maxRelays = static_cast<std::size_t>(number);
    else {
        error = "bad setting " + name + " = " + value;
        return false;
    }
    return true;
}

bool ReadConfig(const std::string& path, Settings& settings, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // With no '#', find gives npos and the whole line stays. Cutting before the search for '='
        // makes "# port = 5" a blank line, which is skipped.
        line = line.substr(0, line.find('#'));
        const std::size_t equals = line.find('=');
        auto trim = [](std::string text) {
            const std::size_t first = text.find_first_not_of(" \t\r");
            // Stripping '\r' as well lets files with Windows line ends read the same.
            const std::size_t last = text.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        };
        if (trim(line).empty()) continue;
        if (equals == std::string::npos || !Apply(settings, trim(line.substr(0, equals)), trim(line.substr(equals + 1)), error))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    std::string error;
    std::vector<std::pair<std::string, std::string>> given;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::printf("usage: zarnetto-lobby [--port PORT] [--config FILE] [--relay-ports FIRST-LAST]\n");
            return 0;
        }
        if (i + 1 >= argc || (option != "--port" && option != "--config" && option != "--relay-ports")) {
            std::fprintf(stderr, "zarnetto-lobby: unknown option %s (see --help)\n", option.c_str());
            return 2;
        }
        // Drops the two dashes, so "--port" becomes the "port" that Apply knows, and steps over
        // the value.
        given.emplace_back(option.substr(2), argv[++i]);
    }
    // Config files are applied in a first pass and the other options in a second, so the command
    // line wins even when --config comes last. Of several config files, the later one overrides
    // the earlier.
    for (const auto& [name, value] : given)
        if (name == "config" && !ReadConfig(value, settings, error)) {
            std::fprintf(stderr, "zarnetto-lobby: %s\n", error.c_str());
            return 2;
        }
    for (const auto& [name, value] : given)
        if (name != "config" && !Apply(settings, name, value, error)) {
            std::fprintf(stderr, "zarnetto-lobby: %s\n", error.c_str());
            return 2;
        }
    std::unique_ptr<UdpSocket> main = UdpSocket::Open(static_cast<std::uint16_t>(settings.port), error);
    if (!main) {
        std::fprintf(stderr, "zarnetto-lobby: %s\n", error.c_str());
        return 2;
    }
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::printf("zarnetto-lobby: listening on UDP port %u\n", static_cast<unsigned>(main->Port()));
    // Output to a pipe or file is buffered in blocks; without the flush this line could stay
    // unseen while the service runs.
    std::fflush(stdout);

    const LobbyStopped stopped = ServeLobby(std::move(main), settings.relayFirst, settings.relayLast, settings.limits,
                                            Random64, g_stop);
    std::printf("zarnetto-lobby: stopped (%zu rooms, %zu relays)\n", stopped.rooms, stopped.relays);
    return 0;
}
