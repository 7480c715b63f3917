#pragma once
// The lobby service on real sockets: its own port and the relay ports it
// opens, served in one thread until told to stop.
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>

#include "lobby_service.h"
#include "platform/network/udp_socket.h"

struct LobbyStopped {
    std::size_t rooms = 0;
    std::size_t relays = 0;
    LobbyCounts counts;
};

// Serves on the socket until stop is set (looked at least five times a
// second). Relay ports come from first..last, or any free port when first is 0.
LobbyStopped ServeLobby(std::unique_ptr<UdpSocket> main, int relayFirst, int relayLast, const LobbyLimits& limits,
                        std::function<std::uint64_t()> random, const volatile std::sig_atomic_t& stop);
