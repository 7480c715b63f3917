#pragma once
// Asking the home router to open the game's UDP port to the internet, so
// that a friend's game can reach the host without punching or the relay:
// UPnP IGD first, NAT-PMP next. All of it happens on a thread of its own with
// short timeouts, so a host without such a router never waits for it; only
// the router itself (this machine's default gateway) is ever talked to. The
// lease is renewed while the mapping is held, and the mapping is removed
// again when it goes. The two protocols' libraries are opened on that thread
// the first time a host asks, never with the program: a game that never
// hosts never loads them, and a machine without them hosts without a port.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/network/net_address.h"

enum class PortMappingState {
    Asking,     // still searching for the router, or waiting for its answer
    Mapped,     // the router opened a port (Public())
    NotMapped,  // no router would, or there is none
    NoLibrary,  // neither protocol's library could be opened here
};

class PortMapping {
public:
    virtual ~PortMapping() = default;
    // The router's public address and port that reach the game's port, once
    // it opened one; empty before, and when no router would.
    virtual NetAddress Public() const = 0;
    virtual PortMappingState State() const = 0;
    // "UPnP" or "NAT-PMP" once mapped; otherwise why not (empty while asking).
    virtual std::string Note() const = 0;
};

struct PortMappingOptions {
    bool upnp = true;
    bool natpmp = true;
    int searchMs = 1200;       // how long the UPnP search waits for the router to answer
    int natpmpMs = 1500;       // how long NAT-PMP waits for each answer
    int leaseSeconds = 3600;   // asked for; renewed at half of what the router grants
    // The libraries' file names; empty for the ones the game was built with.
    std::string upnpLibrary;
    std::string natpmpLibrary;
};

// Starts asking for the local UDP port (the same public port where the
// router has it free) and returns at once.
std::unique_ptr<PortMapping> MapPortOnRouter(std::uint16_t localPort, const PortMappingOptions& options = {});

// This machine's default gateway (host order), 0 when it has none.
std::uint32_t DefaultGateway();
