#pragma once
// The lobby service: hosts register under invite codes, guests ask for a
// code's host, and both learn each other's addresses (as the service sees
// them and as they see themselves) so they can open a path through their
// routers. When none opens, the service relays the pair's datagrams through
// two ports of its own, one for each side, each bound to its side's address
// by a secret token. It relays only between a link's two bound addresses,
// limits what each source may send, and reads every message strictly: a
// flood, garbage or a stranger posing as a member changes nothing for the
// rooms that are running.
//
// The service itself does no input or output: its owner hands it each
// datagram with the time, and it sends and opens relay ports through a
// transport (sockets in the real service, a recorder in the tests).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/invite_message.h"
#include "platform/network/net_address.h"

class LobbyTransport {
public:
    virtual ~LobbyTransport() = default;
    // Socket 0 is the service's own port; relay ports have the numbers OpenRelay gave.
    virtual void Send(int socket, const NetAddress& to, std::span<const std::uint8_t> bytes) = 0;
    // A new relay port: its socket number (above 0) and its port, or -1 when none can be opened.
    virtual int OpenRelay(std::uint16_t& port) = 0;
    virtual void CloseRelay(int socket) = 0;
};

struct LobbyLimits {
    std::int64_t roomLifeMs = 10000;       // a code lives this long after the host's last refresh
    std::int64_t linkLifeMs = 30000;       // a guest's meeting without relay
    std::int64_t relayIdleMs = 30000;      // a relay that carried nothing for this long is closed
    std::size_t maxRooms = 200000;
    std::size_t maxRelays = 2000;          // two ports each
    std::size_t roomsPerAddress = 8;       // rooms one IP address may hold
    std::size_t linksPerRoom = 16;
    // Control messages on the service's port, per source address and port.
    double controlPerSecond = 20;
    double controlBurst = 40;
    // Sources whose rate is kept one by one; beyond them (a flood from
    // countless forged addresses) new sources share one allowance, so the
    // service's memory stays bounded and its known hosts keep their own.
    std::size_t maxSources = 100000;
    double othersPerSecond = 2000;
    double othersBurst = 2000;
    // Datagrams relayed, per side of a link: a race sends some 60 a second.
    double relayPerSecond = 400;
    double relayBurst = 400;
};

struct LobbyCounts {
    std::uint64_t received = 0;
    std::uint64_t refusedUnread = 0;  // not a valid message, or over the rate
    std::uint64_t relayed = 0;
    std::uint64_t relayDropped = 0;   // from strangers, unbound, or over the rate
};

class LobbyService {
public:
    // random gives 64 unpredictable bits each call (codes, keys and tokens).
    LobbyService(LobbyTransport& transport, std::function<std::uint64_t()> random, LobbyLimits limits = {});
    ~LobbyService();
    void Receive(int socket, const NetAddress& from, std::span<const std::uint8_t> bytes, std::int64_t nowMs);
    // Lets expired codes, meetings and idle relays go; call about once a second.
    void Tick(std::int64_t nowMs);

    std::size_t Rooms() const { return rooms_.size(); }
    std::size_t Links() const { return links_.size(); }
    std::size_t Relays() const { return relaySides_.size() / 2; }
    const LobbyCounts& Counts() const { return counts_; }
    // Sources whose rate is kept one by one now.
    std::size_t Sources() const { return controlBuckets_.size(); }
    // The code of the room of that key, or empty.
    std::string CodeOf(std::uint64_t roomKey) const;

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t lastMs = 0;
        bool Take(double perSecond, double burst, std::int64_t nowMs);
    };
    struct Room {
        std::uint64_t key = 0;
        NetAddress hostSeen;
        NetAddress hostLocal;
        NetAddress hostMapped;  // the port the host's router opened, when one did
        int players = 1;
        std::string name;
        std::int64_t refreshedMs = 0;
        std::vector<std::uint64_t> links;
    };
    struct RelaySide {
        std::uint64_t link = 0;
        bool host = false;
        std::uint16_t port = 0;
        std::uint64_t token = 0;
        NetAddress bound;  // empty until bound
        Bucket bucket;
    };
    struct Link {
        std::string code;
        std::uint64_t nonce = 0;
        NetAddress guestSeen;
        NetAddress guestLocal;
        std::int64_t createdMs = 0;
        int hostRelay = 0;   // socket numbers, 0 while there is no relay
        int guestRelay = 0;
        std::int64_t relayUsedMs = 0;
    };

    void Control(const NetAddress& from, std::span<const std::uint8_t> bytes, std::int64_t nowMs);
    void Relay(int socket, const NetAddress& from, std::span<const std::uint8_t> bytes, std::int64_t nowMs);
    void Register(const NetAddress& from, const RegisterMessage& message, std::int64_t nowMs);
    void Join(const NetAddress& from, const JoinMessage& message, std::int64_t nowMs);
    void AskRelay(const NetAddress& from, const RelayAskMessage& message, std::int64_t nowMs);
    void Reply(int socket, const NetAddress& to, const InviteMessage& message);
    void CloseRoom(const std::string& code);
    void CloseLink(std::uint64_t link);
    std::string NewCode();
    std::uint64_t NewSecret();

    LobbyTransport& transport_;
    std::function<std::uint64_t()> random_;
    LobbyLimits limits_;
    std::unordered_map<std::string, Room> rooms_;
    std::unordered_map<std::uint64_t, std::string> roomOfKey_;
    std::unordered_map<std::uint64_t, std::string> roomOfHost_;  // by the host's address and port
    std::unordered_map<std::uint32_t, std::size_t> roomsOfIp_;
    std::unordered_map<std::uint64_t, Link> links_;
    std::unordered_map<std::uint64_t, std::uint64_t> linkOfNonce_;
    std::unordered_map<int, RelaySide> relaySides_;
    std::unordered_map<std::uint64_t, Bucket> controlBuckets_;  // by source address and port
    Bucket others_;  // the sources beyond maxSources, together
    LobbyCounts counts_;
};
