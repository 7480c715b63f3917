#pragma once
// What a machine's input traffic costs on the wire: its messages plus, per
// packet, ENet's header and command (about 12 bytes), UDP's 8 and IPv4's 20.
#include "net/net_race_session.h"

inline constexpr double kPacketHeaderBytes = 40;

inline double OnTheWire(const NetRaceFigures& figures) {
    return static_cast<double>(figures.bytesSent) + kPacketHeaderBytes * static_cast<double>(figures.packetsSent);
}
