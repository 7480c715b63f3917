#pragma once
// An IPv4 address and UDP port, as numbers: a.b.c.d is a << 24 | b << 16 | c << 8 | d.
#include <cstdint>
#include <string>

struct NetAddress {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    bool operator==(const NetAddress&) const = default;
    bool Empty() const { return ip == 0 && port == 0; }
};

inline std::string AddressText(const NetAddress& address) {
    return std::to_string(address.ip >> 24) + "." + std::to_string((address.ip >> 16) & 0xFF) + "." +
           std::to_string((address.ip >> 8) & 0xFF) + "." + std::to_string(address.ip & 0xFF) + ":" +
           std::to_string(address.port);
}

inline constexpr std::uint32_t kLoopbackIp = 0x7F000001;
