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

#include "lobby_service.h"
#include "platform/network/udp_socket.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

bool ParseRange(const std::string& text, int& first, int& last) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    first = std::atoi(text.substr(0, dash).c_str());
    last = std::atoi(text.substr(dash + 1).c_str());
    return first >= 1 && last <= 65535 && first <= last;
}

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
        line = line.substr(0, line.find('#'));
        const std::size_t equals = line.find('=');
        auto trim = [](std::string text) {
            const std::size_t first = text.find_first_not_of(" \t\r");
            const std::size_t last = text.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        };
        if (trim(line).empty()) continue;
        if (equals == std::string::npos || !Apply(settings, trim(line.substr(0, equals)), trim(line.substr(equals + 1)), error))
            return false;
    }
    return true;
}

// The service's sockets: its own port (socket 0) and the relay ports.
class SocketTransport final : public LobbyTransport {
public:
    SocketTransport(std::unique_ptr<UdpSocket> main, int relayFirst, int relayLast)
        : relayFirst_(relayFirst), relayLast_(relayLast) {
        sockets_[0] = std::move(main);
    }
    void Send(int socket, const NetAddress& to, std::span<const std::uint8_t> bytes) override {
        if (const auto found = sockets_.find(socket); found != sockets_.end()) found->second->Send(to, bytes);
    }
    int OpenRelay(std::uint16_t& port) override {
        std::string error;
        std::unique_ptr<UdpSocket> socket;
        if (relayFirst_ == 0) socket = UdpSocket::Open(0, error);
        for (int tries = 0; !socket && relayFirst_ != 0 && tries <= relayLast_ - relayFirst_; ++tries) {
            next_ = next_ < relayFirst_ || next_ > relayLast_ ? relayFirst_ : next_;
            socket = UdpSocket::Open(static_cast<std::uint16_t>(next_++), error);
        }
        if (!socket) return -1;
        port = socket->Port();
        const int id = nextId_++;
        sockets_[id] = std::move(socket);
        return id;
    }
    void CloseRelay(int socket) override {
        if (socket != 0) sockets_.erase(socket);
    }
    std::map<int, std::unique_ptr<UdpSocket>>& Sockets() { return sockets_; }

private:
    std::map<int, std::unique_ptr<UdpSocket>> sockets_;
    int relayFirst_;
    int relayLast_;
    int next_ = 0;
    int nextId_ = 1;
};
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
        given.emplace_back(option.substr(2), argv[++i]);
    }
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
    std::fflush(stdout);

    SocketTransport transport(std::move(main), settings.relayFirst, settings.relayLast);
    LobbyService service(transport, Random64, settings.limits);
    std::int64_t lastTick = NowMs();
    std::vector<std::uint8_t> bytes;
    std::vector<UdpSocket*> sockets;
    std::vector<int> ids;
    while (!g_stop) {
        sockets.clear();
        ids.clear();
        for (const auto& [id, socket] : transport.Sockets()) {
            ids.push_back(id);
            sockets.push_back(socket.get());
        }
        const std::vector<std::size_t> ready = WaitForDatagrams(sockets, 200);
        for (const std::size_t index : ready) {
            // A fair share each round, so that one busy socket cannot starve the others.
            NetAddress from;
            for (int taken = 0; taken < 64; ++taken) {
                const auto found = transport.Sockets().find(ids[index]);
                if (found == transport.Sockets().end() || !found->second->Receive(from, bytes, kMaxInviteMessageBytes * 40))
                    break;
                service.Receive(ids[index], from, bytes, NowMs());
            }
        }
        if (const std::int64_t now = NowMs(); now - lastTick >= 1000) {
            service.Tick(now);
            lastTick = now;
        }
    }
    std::printf("zarnetto-lobby: stopped (%zu rooms, %zu relays)\n", service.Rooms(), service.Relays());
    return 0;
}
