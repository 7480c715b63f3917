#pragma once
// A plain UDP socket over IPv4, never blocking: what the lobby service and
// the search for games on the local network send and receive with.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/network/net_address.h"

class UdpSocket {
public:
    // Bound to the port on every interface (0: any free port), or null with
    // the reason in error. A broadcast socket may send to 255.255.255.255.
    // A shared port may be bound by several sockets at once, each of which
    // hears every broadcast to it.
    static std::unique_ptr<UdpSocket> Open(std::uint16_t port, std::string& error, bool broadcast = false,
                                           bool shared = false);
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    std::uint16_t Port() const { return port_; }
    int Descriptor() const { return fd_; }
    bool Send(const NetAddress& to, std::span<const std::uint8_t> bytes);
    // The next datagram waiting, or false when none is. Datagrams longer than
    // maxBytes are read and dropped.
    bool Receive(NetAddress& from, std::vector<std::uint8_t>& bytes, std::size_t maxBytes = 4096);

private:
    UdpSocket(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
    int fd_;
    std::uint16_t port_;
};

// Waits up to timeoutMs for any of the sockets to have a datagram; the
// indices of those that have one (empty after the timeout).
std::vector<std::size_t> WaitForDatagrams(std::span<UdpSocket* const> sockets, int timeoutMs);
// The address a name or a.b.c.d stands for, or false.
bool LookUpAddress(const std::string& host, std::uint32_t& ip);
// This machine's own address on the way to there (the interface the system
// would send from), without sending anything; loopback when there is none.
std::uint32_t OwnAddressTowards(const NetAddress& there);
