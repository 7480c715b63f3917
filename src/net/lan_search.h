#pragma once
// Games on this network: a question broadcast on the local network once a
// second to the search port, which every host listens on whatever port it
// hosts on, and the hosts' answers (name and machines), each sent from the
// host's game port, so the answer's sender is the game to join. Each is kept
// until it has not answered for three seconds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/network/net_address.h"

class UdpSocket;

// The port every host hears the search on, beside its game's port; several
// hosts on one machine share it.
inline constexpr std::uint16_t kLanSearchPort = 27962;
inline constexpr NetAddress kLanBroadcast{0xFFFFFFFF, kLanSearchPort};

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
