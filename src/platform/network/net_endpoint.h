#pragma once
// One machine's end of a network game: packets to and from the other
// machines, by peer number. Two back ends stand behind it: ENet over UDP for
// real play, and an in-process network with chosen latency, loss and
// reordering for tests (simulated_network.h).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/network/net_address.h"

enum class NetEventType { Connected, Disconnected, Received };

struct NetEvent {
    NetEventType type = NetEventType::Received;
    int peer = -1;
    int channel = 0;
    std::vector<std::uint8_t> data;  // Received only
};

// Channels: reliable, ordered messages (lobby, acknowledgements of state)
// and the per-frame inputs, which carry their own resends.
inline constexpr int kReliableChannel = 0;
inline constexpr int kInputChannel = 1;
inline constexpr int kChannelCount = 2;
// Nothing the game sends comes near this; anything larger is dropped unread.
inline constexpr std::size_t kMaxPacketBytes = 4096;

// The side door of an endpoint over UDP: datagrams of the game's own
// (meeting a friend through the lobby service, finding games on the local
// network) sent and received on the very socket ENet uses, so that a router
// that lets them through lets the race through too. Only datagrams that
// start with the endpoint's door prefix come out here; ENet never sees them.
class DatagramDoor {
public:
    virtual ~DatagramDoor() = default;
    virtual void SendDatagram(const NetAddress& to, std::span<const std::uint8_t> bytes) = 0;
    // The next datagram for the door, or false; read by the endpoint's Poll.
    virtual bool ReceiveDatagram(NetAddress& from, std::vector<std::uint8_t>& bytes) = 0;
    // The UDP port the socket is bound to.
    virtual std::uint16_t LocalPort() const = 0;
    // Starts connecting to a host there (Connected comes through Poll), or false.
    virtual bool ConnectTo(const NetAddress& to) = 0;
    // Gives up every connection not yet made.
    virtual void CancelConnecting() = 0;
    // Where a connected peer's datagrams come from; empty for none.
    virtual NetAddress PeerAddress(int peer) const = 0;
};

class NetEndpoint {
public:
    virtual ~NetEndpoint() = default;
    // Reliable packets arrive once and in order within their channel;
    // unreliable ones may be lost, doubled or overtaken.
    virtual void Send(int peer, int channel, std::span<const std::uint8_t> bytes, bool reliable) = 0;
    // The next event, or false when there is none now. Never waits.
    virtual bool Poll(NetEvent& event) = 0;
    // Says goodbye once what is queued for the peer has gone out.
    virtual void Disconnect(int peer) = 0;
    // Lets the peer go at once, with nothing more sent or read: its slot is
    // free for another machine even when it never answers.
    virtual void Drop(int peer) = 0;
    // Smoothed round trip to the peer in milliseconds, 0 when unknown.
    virtual int RoundTripMs(int peer) const = 0;
    // Sends what is queued now rather than at the next Poll.
    virtual void Flush() = 0;
    // The side door, for endpoints over UDP that were opened with one.
    virtual DatagramDoor* Door() { return nullptr; }
    // Why connecting failed, in the network code's words (empty: no reason
    // beyond the lost connection).
    virtual std::string FailureReason() const { return {}; }
};

// Starts and stops the UDP layer (once per process; counted).
bool StartNetwork();
void StopNetwork();
// A host listening on the port for up to maxPeers machines, or null with the
// reason in error.
std::unique_ptr<NetEndpoint> OpenHostEndpoint(int port, int maxPeers, std::string& error);
// A connection being made to a host (name or address); Connected arrives
// through Poll once the host answers.
std::unique_ptr<NetEndpoint> OpenClientEndpoint(const std::string& host, int port, std::string& error);
// A host as OpenHostEndpoint, and a machine that connects later through its
// door (ConnectTo), both with a side door for datagrams that start with the prefix.
std::unique_ptr<NetEndpoint> OpenDoorHostEndpoint(int port, int maxPeers, std::span<const std::uint8_t> prefix,
                                                  std::string& error);
std::unique_ptr<NetEndpoint> OpenDoorGuestEndpoint(std::span<const std::uint8_t> prefix, std::string& error);
// Whether a host name or address can be joined (looked up, nothing sent),
// or false with the reason in error: the same checks as OpenClientEndpoint.
bool CanFindHost(const std::string& host, std::string& error);
