#pragma once
// Games on this network: a question broadcast on the local network once a
// second to the game's port, and the hosts' answers (name and machines),
// each kept until it has not answered for three seconds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/network/net_address.h"

class UdpSocket;

// The port hosts listen on unless told otherwise: the one searched.
inline constexpr std::uint16_t kLanGamePort = 27960;
inline constexpr NetAddress kLanBroadcast{0xFFFFFFFF, kLanGamePort};

struct LanGame {
    NetAddress address;
    std::string name;
    int machines = 1;
    std::int64_t seenMs = 0;
};

class LanSearch {
public:
    // Asks there (the broadcast address, or one machine's in tests).
    explicit LanSearch(const NetAddress& target = kLanBroadcast);
    ~LanSearch();
    // False, with the reason, when no socket can be opened.
    bool Open(std::string& error);
    // Asks again once a second, reads the answers, forgets games gone quiet.
    void Update(std::int64_t nowMs);
    // In the order they first answered.
    const std::vector<LanGame>& Games() const { return games_; }

private:
    NetAddress target_;
    std::unique_ptr<UdpSocket> socket_;
    std::int64_t lastAskMs_ = -1000000;
    std::vector<LanGame> games_;
};
