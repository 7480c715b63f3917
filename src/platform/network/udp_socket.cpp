/*
 * Wraps IPv4 UDP sockets so that the rest of the program sees addresses and ports in host order,
 * with the conversion done at the system calls. Open hands out a bound, non-blocking socket that
 * closes itself when destroyed. A caller can sleep on several sockets with WaitForDatagrams, then
 * call Receive on the ready ones until it returns false. The remaining functions resolve a host
 * and find this machine's own address on a route.
 */
#include "platform/network/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
sockaddr_in SocketAddress(const NetAddress& address) {
    sockaddr_in raw{};
    raw.sin_family = AF_INET;
    raw.sin_addr.s_addr = htonl(address.ip);
    raw.sin_port = htons(address.port);
    return raw;
}
}  // namespace

std::unique_ptr<UdpSocket> UdpSocket::Open(std::uint16_t port, std::string& error, bool broadcast, bool shared) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
        return nullptr;
    }
    const int on = 1;
    if (broadcast) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Has to be set before bind, which is where address reuse is decided.
    if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in raw = SocketAddress(NetAddress{INADDR_ANY, port});
    if (bind(fd, reinterpret_cast<const sockaddr*>(&raw), sizeof raw) != 0) {
        error = "cannot listen on UDP port " + std::to_string(port) + ": " + std::strerror(errno);
        // Closed only after the message is built, since close may change errno.
        close(fd);
        return nullptr;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // With port 0 the kernel picks a free port, so the real one is read back.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    return std::unique_ptr<UdpSocket>(new UdpSocket(fd, ntohs(bound.sin_port)));
}

UdpSocket::~UdpSocket() { close(fd_); }

// True means the kernel took the whole datagram, not that it arrived. A full send buffer gives
// false, as the socket does not block.
bool UdpSocket::Send(const NetAddress& to, std::span<const std::uint8_t> bytes) {
    const sockaddr_in raw = SocketAddress(to);
    return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&raw), sizeof raw) ==
           static_cast<ssize_t>(bytes.size());
}

bool UdpSocket::Receive(NetAddress& from, std::vector<std::uint8_t>& bytes, std::size_t maxBytes) {
    std::uint8_t buffer[65536];
    for (;;) {
        sockaddr_in raw{};
        socklen_t length = sizeof raw;
        // MSG_TRUNC returns the datagram's full length even when the buffer is shorter, so an
        // oversized one is noticed and not taken as a cut-off packet.
        const ssize_t got = recvfrom(fd_, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&raw), &length);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;  // nothing waiting (or an error the next call sees again)
        }
        // Skips oversized datagrams and reads on: with a limit of 1200, one of 1500 bytes is
        // dropped and the next is tried. An empty datagram is delivered with no bytes.
        if (static_cast<std::size_t>(got) > maxBytes || static_cast<std::size_t>(got) > sizeof buffer) continue;
        from = NetAddress{ntohl(raw.sin_addr.s_addr), ntohs(raw.sin_port)};
        bytes.assign(buffer, buffer + got);
        return true;
    }
}

// Returns indexes into the given span. A timeout, an error or an interrupting signal gives an
// empty list, and a negative timeout waits without limit.
std::vector<std::size_t> WaitForDatagrams(std::span<UdpSocket* const> sockets, int timeoutMs) {
    std::vector<pollfd> waits(sockets.size());
    for (std::size_t i = 0; i < sockets.size(); ++i) waits[i] = pollfd{sockets[i]->Descriptor(), POLLIN, 0};
    std::vector<std::size_t> ready;
    if (poll(waits.data(), waits.size(), timeoutMs) <= 0) return ready;
    for (std::size_t i = 0; i < waits.size(); ++i)
        if (waits[i].revents & POLLIN) ready.push_back(i);
    return ready;
}

bool LookUpAddress(const std::string& host, std::uint32_t& ip) {
    in_addr parsed{};
    // A literal address is answered here, without the resolver, which may block.
    if (inet_pton(AF_INET, host.c_str(), &parsed) == 1) {
        ip = ntohl(parsed.s_addr);
        return true;
    }
    addrinfo hints{};
    // Restricts the results to IPv4, which the cast to sockaddr_in below relies on. The first
    // result is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

// Falls back to the loopback address when there is no socket, no route or no usable local address.
std::uint32_t OwnAddressTowards(const NetAddress& there) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return kLoopbackIp;
    // Connecting a UDP socket sends nothing; it only chooses the route.
    const sockaddr_in raw = SocketAddress(there);
    std::uint32_t own = kLoopbackIp;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&raw), sizeof raw) == 0) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_addr.s_addr != 0)
            own = ntohl(local.sin_addr.s_addr);
    }
    close(fd);
    return own;
}
