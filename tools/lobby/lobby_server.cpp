/*
 * Runs the lobby on real UDP sockets in a single thread. Each round waits for datagrams on all
 * open sockets, hands them to LobbyService with the id of the socket they came in on, and about
 * once a second lets it drop what has expired. The service answers through SocketTransport, which
 * also opens and closes relay sockets for it, so the set of sockets can change while a round is
 * being handled.
 */
#include "lobby_server.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {
// Steady time, so changes to the system clock cannot expire rooms or links.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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
    // Returns a new id above 0, or -1 when no port could be opened. Ids count up and are not
    // reused, so an old id cannot reach a newer socket.
    int OpenRelay(std::uint16_t& port) override {
        std::string error;
        std::unique_ptr<UdpSocket> socket;
        if (relayFirst_ == 0) socket = UdpSocket::Open(0, error);
        // Tries each port of the range at most once, going on from where the last call stopped.
        // With 40000 to 40002, next_ starts at 0 and is set to 40000; after 40002 it stands at
        // 40003 and wraps back to 40000.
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

LobbyStopped ServeLobby(std::unique_ptr<UdpSocket> main, int relayFirst, int relayLast, const LobbyLimits& limits,
                        std::function<std::uint64_t()> random, const volatile std::sig_atomic_t& stop) {
    SocketTransport transport(std::move(main), relayFirst, relayLast);
    // Declared after the transport and so destroyed before it: the service's destructor still
    // closes relays through it.
    LobbyService service(transport, std::move(random), limits);
    std::int64_t lastTick = NowMs();
    std::vector<std::uint8_t> bytes;
    std::vector<UdpSocket*> sockets;
    std::vector<int> ids;
    while (!stop) {
        sockets.clear();
        ids.clear();
        // Rebuilt every round, because relays open and close between waits; ids and sockets share
        // their indexes.
        for (const auto& [id, socket] : transport.Sockets()) {
            ids.push_back(id);
            sockets.push_back(socket.get());
        }
        const std::vector<std::size_t> ready = WaitForDatagrams(sockets, 200);
        for (const std::size_t index : ready) {
            // A fair share each round, so that one busy socket cannot starve the others.
            NetAddress from;
            for (int taken = 0; taken < 64; ++taken) {
                // Looked up by id before each datagram, since handling the previous one may have
                // changed the map.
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
    return LobbyStopped{service.Rooms(), service.Relays(), service.Counts()};
}
