// NetEndpoint over ENet: UDP with per-channel reliability and ordering.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

#include "platform/network/net_endpoint.h"

namespace {
int g_networkUsers = 0;
// What one peer may have waiting to be read: far more than a frame of a
// race brings, far less than a flood would pile up between two frames.
constexpr std::size_t kMaxWaitingBytesPerPeer = 64 * 1024;

// ENet would gather packets of up to 32 MB, and let a peer keep as much
// waiting, before the game saw and refused them: no more than the game sends.
void LimitToWhatTheGameSends(ENetHost* host) {
    host->maximumPacketSize = kMaxPacketBytes;
    host->maximumWaitingData = kMaxWaitingBytesPerPeer;
}

// ENet would give up on a peer that acknowledges nothing after about five
// seconds; a machine stopped for a few seconds would come back to find its
// connection gone before the game had judged it. The game judges silence
// itself (ten seconds at most), so once connected ENet waits longer than
// that; connecting keeps ENet's own patience.
constexpr enet_uint32 kPeerTimeoutMinimumMs = 15000;
constexpr enet_uint32 kPeerTimeoutMaximumMs = 30000;

void WaitForSilentPeers(ENetPeer* peer) { enet_peer_timeout(peer, 0, kPeerTimeoutMinimumMs, kPeerTimeoutMaximumMs); }

// ENet speaks IPv4 only. The IPv6 loopback and IPv4-mapped addresses name
// IPv4 hosts; no other IPv6 address can be reached. Names pass as they are.
std::optional<std::string> Ipv4Host(const std::string& host) {
    if (host.find(':') == std::string::npos) return host;
    in6_addr address{};
    if (inet_pton(AF_INET6, host.c_str(), &address) != 1) return std::nullopt;
    if (IN6_IS_ADDR_LOOPBACK(&address)) return "127.0.0.1";
    if (!IN6_IS_ADDR_V4MAPPED(&address)) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address.s6_addr[12], text, sizeof text)) return std::nullopt;
    return std::string(text);
}

class EnetEndpoint;
// ENet's intercept hook has no room for the endpoint: the open endpoints with a door.
std::vector<std::pair<ENetHost*, EnetEndpoint*>> g_doors;
int ENET_CALLBACK InterceptDoorDatagram(ENetHost* host, ENetEvent* event);

// At most this many door datagrams wait to be read; more are dropped.
constexpr std::size_t kMaxDoorQueue = 256;

class EnetEndpoint final : public NetEndpoint, public DatagramDoor {
public:
    explicit EnetEndpoint(ENetHost* host, std::span<const std::uint8_t> prefix = {})
        : host_(host), prefix_(prefix.begin(), prefix.end()) {
        if (!prefix_.empty()) {
            g_doors.emplace_back(host_, this);
            host_->intercept = InterceptDoorDatagram;
        }
    }
    ~EnetEndpoint() override {
        std::erase_if(g_doors, [this](const auto& door) { return door.second == this; });
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer& peer = host_->peers[i];
            if (peer.state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(&peer, 0);
        }
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }

    void Send(int peer, int channel, std::span<const std::uint8_t> bytes, bool reliable) override {
        ENetPeer* target = PeerAt(peer);
        if (!target || channel < 0 || channel >= kChannelCount || bytes.size() > kMaxPacketBytes) return;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                                reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
        if (!packet) return;
        if (enet_peer_send(target, static_cast<enet_uint8>(channel), packet) != 0) enet_packet_destroy(packet);
    }

    bool Poll(NetEvent& event) override {
        ENetEvent raw;
        while (enet_host_service(host_, &raw, 0) > 0) {
            event.peer = static_cast<int>(raw.peer - host_->peers);
            event.channel = raw.channelID;
            event.data.clear();
            switch (raw.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    WaitForSilentPeers(raw.peer);
                    event.type = NetEventType::Connected;
                    return true;
                case ENET_EVENT_TYPE_DISCONNECT:
                    event.type = NetEventType::Disconnected;
                    return true;
                case ENET_EVENT_TYPE_RECEIVE: {
                    const bool fits = raw.packet->dataLength <= kMaxPacketBytes && raw.channelID < kChannelCount;
                    if (fits) event.data.assign(raw.packet->data, raw.packet->data + raw.packet->dataLength);
                    enet_packet_destroy(raw.packet);
                    if (!fits) continue;
                    event.type = NetEventType::Received;
                    return true;
                }
                default:
                    continue;
            }
        }
        return false;
    }

    void Disconnect(int peer) override {
        if (ENetPeer* target = PeerAt(peer)) enet_peer_disconnect_later(target, 0);
    }

    void Drop(int peer) override {
        if (ENetPeer* target = PeerAt(peer)) enet_peer_disconnect_now(target, 0);
    }

    int RoundTripMs(int peer) const override {
        const ENetPeer* target = PeerAt(peer);
        return target ? static_cast<int>(target->roundTripTime) : 0;
    }

    void Flush() override { enet_host_flush(host_); }

    DatagramDoor* Door() override { return prefix_.empty() ? nullptr : this; }

    void SendDatagram(const NetAddress& to, std::span<const std::uint8_t> bytes) override {
        ENetAddress address{};
        address.host = htonl(to.ip);
        address.port = to.port;
        ENetBuffer buffer{};
        buffer.data = const_cast<std::uint8_t*>(bytes.data());
        buffer.dataLength = bytes.size();
        enet_socket_send(host_->socket, &address, &buffer, 1);
    }

    bool ReceiveDatagram(NetAddress& from, std::vector<std::uint8_t>& bytes) override {
        if (doorQueue_.empty()) return false;
        from = doorQueue_.front().first;
        bytes = std::move(doorQueue_.front().second);
        doorQueue_.pop_front();
        return true;
    }

    std::uint16_t LocalPort() const override {
        ENetAddress address{};
        return enet_socket_get_address(host_->socket, &address) == 0 ? address.port : 0;
    }

    bool ConnectTo(const NetAddress& to) override {
        ENetAddress address{};
        address.host = htonl(to.ip);
        address.port = to.port;
        return enet_host_connect(host_, &address, kChannelCount, 0) != nullptr;
    }

    void CancelConnecting() override {
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer& peer = host_->peers[i];
            if (peer.state != ENET_PEER_STATE_DISCONNECTED && peer.state != ENET_PEER_STATE_CONNECTED)
                enet_peer_reset(&peer);
        }
    }

    NetAddress PeerAddress(int peer) const override {
        const ENetPeer* target = PeerAt(peer);
        return target ? NetAddress{ntohl(target->address.host), target->address.port} : NetAddress{};
    }

    // From ENet's receive: takes the datagram when it is the door's.
    bool Intercept() {
        const std::size_t length = host_->receivedDataLength;
        if (length < prefix_.size() || length > kMaxPacketBytes ||
            !std::equal(prefix_.begin(), prefix_.end(), host_->receivedData))
            return false;
        if (doorQueue_.size() < kMaxDoorQueue)
            doorQueue_.emplace_back(NetAddress{ntohl(host_->receivedAddress.host), host_->receivedAddress.port},
                                    std::vector<std::uint8_t>(host_->receivedData, host_->receivedData + length));
        return true;
    }

private:
    ENetPeer* PeerAt(int peer) const {
        if (peer < 0 || static_cast<std::size_t>(peer) >= host_->peerCount) return nullptr;
        ENetPeer* target = &host_->peers[peer];
        return target->state == ENET_PEER_STATE_CONNECTED ? target : nullptr;
    }

    ENetHost* host_;
    std::vector<std::uint8_t> prefix_;
    std::deque<std::pair<NetAddress, std::vector<std::uint8_t>>> doorQueue_;
};

int ENET_CALLBACK InterceptDoorDatagram(ENetHost* host, ENetEvent*) {
    for (const auto& [owner, endpoint] : g_doors)
        if (owner == host) return endpoint->Intercept() ? 1 : 0;
    return 0;
}
}  // namespace

bool StartNetwork() {
    if (g_networkUsers == 0 && enet_initialize() != 0) return false;
    g_networkUsers += 1;
    return true;
}

void StopNetwork() {
    if (g_networkUsers == 0) return;
    if (--g_networkUsers == 0) enet_deinitialize();
}

std::unique_ptr<NetEndpoint> OpenHostEndpoint(int port, int maxPeers, std::string& error) {
    return OpenDoorHostEndpoint(port, maxPeers, {}, error);
}

std::unique_ptr<NetEndpoint> OpenDoorHostEndpoint(int port, int maxPeers, std::span<const std::uint8_t> prefix,
                                                  std::string& error) {
    if (port < 1 || port > 65535 || maxPeers < 1) {
        error = "bad port or peer count";
        return nullptr;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(port);
    ENetHost* host = enet_host_create(&address, static_cast<std::size_t>(maxPeers), kChannelCount, 0, 0);
    if (!host) {
        error = "cannot listen on UDP port " + std::to_string(port);
        return nullptr;
    }
    LimitToWhatTheGameSends(host);
    return std::make_unique<EnetEndpoint>(host, prefix);
}

std::unique_ptr<NetEndpoint> OpenDoorGuestEndpoint(std::span<const std::uint8_t> prefix, std::string& error) {
    // Bound now, to a free port, so that it has its port before it sends.
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    ENetHost* host = enet_host_create(&any, 1, kChannelCount, 0, 0);
    if (!host) {
        error = "cannot open a UDP socket";
        return nullptr;
    }
    LimitToWhatTheGameSends(host);
    return std::make_unique<EnetEndpoint>(host, prefix);
}

namespace {
// The host's IPv4 address, or false with the reason.
bool FindHost(const std::string& hostName, ENetAddress& address, std::string& error) {
    const std::optional<std::string> ipv4 = Ipv4Host(hostName);
    if (!ipv4) {
        error = "cannot reach " + hostName + ": network games run over IPv4 (of IPv6 addresses only ::1 and "
                "IPv4-mapped ones can be used)";
        return false;
    }
    if (enet_address_set_host(&address, ipv4->c_str()) != 0) {
        error = "cannot find host " + hostName;
        return false;
    }
    return true;
}
}  // namespace

bool CanFindHost(const std::string& hostName, std::string& error) {
    ENetAddress address{};
    return FindHost(hostName, address, error);
}

std::unique_ptr<NetEndpoint> OpenClientEndpoint(const std::string& hostName, int port, std::string& error) {
    if (port < 1 || port > 65535) {
        error = "bad port";
        return nullptr;
    }
    ENetAddress address{};
    if (!FindHost(hostName, address, error)) return nullptr;
    address.port = static_cast<enet_uint16>(port);
    ENetHost* host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!host) {
        error = "cannot open a UDP socket";
        return nullptr;
    }
    LimitToWhatTheGameSends(host);
    if (!enet_host_connect(host, &address, kChannelCount, 0)) {
        enet_host_destroy(host);
        error = "cannot connect to " + hostName;
        return nullptr;
    }
    return std::make_unique<EnetEndpoint>(host);
}
