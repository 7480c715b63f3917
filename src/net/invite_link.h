#pragma once
// Meeting a friend by invite code, on either side: endpoints that wrap the
// game's ENet endpoint and, besides the game's own traffic, talk to the
// lobby service and to the other machine through the endpoint's side door.
//
// The host registers with the service and keeps its code alive; when a
// guest comes, it sends punches to the guest's addresses so its own router
// lets the guest in, and binds its side of a relay when the guest asks for
// one. The guest asks the service for the code's host, punches towards the
// host's address on its network and its public address, connects to
// whichever answers first and, when none does, through the relay. Each
// machine knows which path each connection took: the same network, direct
// (its router opened a port, or the punches opened one), or relayed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/invite_message.h"
#include "net/lan_search.h"
#include "platform/network/net_endpoint.h"
#include "platform/network/port_mapping.h"

class UdpSocket;

enum class NetPath { Unknown, Lan, Direct, Relay };

// A host's port on its home router, as its lobby shows it.
enum class RouterPortState {
    NotAsked,   // no lobby service, or one on this machine: no router is involved
    Off,        // the player's settings keep the host from asking (router = no)
    Asking,
    Opened,     // the router opened one: method and address below
    NotOpened,  // no router would, or there is none
    NoLibrary,  // the game could not open the libraries that ask
};
struct RouterPortStatus {
    RouterPortState state = RouterPortState::NotAsked;
    std::string method;  // "UPnP" or "NAT-PMP" once opened
    NetAddress address;  // the router's public address and the opened port
};
// The host lobby's line on it; empty for NotAsked.
std::string RouterPortText(const RouterPortStatus& status);
// As the lobby shows it: "LAN", "直接", "中継"; empty for Unknown.
std::string PathText(NetPath path);

// What the lobby pages see of an invite endpoint.
class InviteInfo {
public:
    virtual ~InviteInfo() = default;
    // The host's code once the service gave it (empty before, and on guests).
    virtual std::string Code() const = 0;
    // The path of the connection to that peer.
    virtual NetPath PathOf(int peer) const = 0;
    // A line on how meeting goes ("…" while it does), empty when there is nothing to say.
    virtual std::string Status() const = 0;
    // The host: how its asking its router for a port goes.
    virtual RouterPortStatus RouterPort() const { return {}; }
};

using InviteClock = std::function<std::int64_t()>;

struct InviteOptions {
    // Tests: go straight to the relay, as behind routers that let nothing through.
    bool relayOnly = false;
    // Tests: never answer or send punches (a host whose router drops them).
    bool noPunches = false;
    std::int64_t punchMs = 2500;      // how long the guest punches before asking for the relay
    std::int64_t serviceWaitMs = 3000; // how long the service may stay silent
    std::int64_t connectWaitMs = 3000; // how long ENet may take to connect on an open path
    // The port a host hears the local network's search for games on (0: none).
    std::uint16_t lanSearchPort = kLanSearchPort;
    // The host asks its router to open the game's port (UPnP IGD or
    // NAT-PMP) and tells the service, whose guests then try that port first.
    bool mapPort = false;
};

// Without a lobby service (service empty) the host registers nowhere and
// only answers the local network's search for games.
// An endpoint that hands the game's own traffic to the endpoint it wraps.
class WrappingEndpoint : public NetEndpoint {
public:
    explicit WrappingEndpoint(std::unique_ptr<NetEndpoint> inner) : inner_(std::move(inner)) {}

    void Send(int peer, int channel, std::span<const std::uint8_t> bytes, bool reliable) override {
        inner_->Send(peer, channel, bytes, reliable);
    }
    void Disconnect(int peer) override { inner_->Disconnect(peer); }
    void Drop(int peer) override { inner_->Drop(peer); }
    int RoundTripMs(int peer) const override { return inner_->RoundTripMs(peer); }
    void Flush() override { inner_->Flush(); }

protected:
    std::unique_ptr<NetEndpoint> inner_;
};

class InviteHostEndpoint final : public WrappingEndpoint, public InviteInfo {
public:
    InviteHostEndpoint(std::unique_ptr<NetEndpoint> inner, const NetAddress& service, std::string name,
                       InviteClock clock, InviteOptions options = {});
    ~InviteHostEndpoint() override;

    bool Poll(NetEvent& event) override;

    std::string Code() const override { return code_; }
    NetPath PathOf(int peer) const override;
    std::string Status() const override;
    RouterPortStatus RouterPort() const override;

    // Holds the router's opened port while hosting (asked for in the
    // background); given up, and so closed on the router, with the endpoint.
    void UsePortMapping(std::unique_ptr<PortMapping> mapping) { mapping_ = std::move(mapping); }

private:
    struct Guest {
        NetAddress seen;
        NetAddress local;
        std::int64_t firstMs = 0;
        std::int64_t lastPunchMs = -1000000;
        NetAddress relay;
        std::uint64_t relayToken = 0;
        bool relayBound = false;
        std::int64_t lastBindMs = -1000000;
    };
    void Work(std::int64_t nowMs);
    void Take(const NetAddress& from, const InviteMessage& message, std::int64_t nowMs);
    void SendTo(const NetAddress& to, const InviteMessage& message);

    DatagramDoor* door_;
    std::unique_ptr<UdpSocket> lanSearch_;  // where the local network's search is heard
    NetAddress service_;
    NetAddress local_;
    NetAddress seen_;  // this host as the service sees it
    std::string name_;
    InviteClock clock_;
    InviteOptions options_;
    std::uint64_t roomKey_ = 0;
    std::string code_;
    std::int64_t startMs_ = 0;
    std::int64_t lastRegisterMs_ = -1000000;
    std::int64_t lastHeardMs_ = -1;
    bool serviceRefused_ = false;
    int connected_ = 0;
    std::int64_t lanSecondMs_ = 0;
    int lanAnswers_ = 0;  // this second
    std::unordered_map<std::uint64_t, Guest> guests_;
    std::unordered_map<int, NetPath> paths_;
    std::unique_ptr<PortMapping> mapping_;
    NetAddress mapped_;  // as last told to the service
};

class InviteGuestEndpoint final : public WrappingEndpoint, public InviteInfo {
public:
    InviteGuestEndpoint(std::unique_ptr<NetEndpoint> inner, const NetAddress& service, std::string code,
                        InviteClock clock, std::uint64_t nonce, InviteOptions options = {});

    bool Poll(NetEvent& event) override;
    std::string FailureReason() const override { return failure_; }

    std::string Code() const override { return {}; }
    NetPath PathOf(int) const override { return stage_ == Stage::Connected ? path_ : NetPath::Unknown; }
    std::string Status() const override;

    enum class Stage { Asking, Punching, Relaying, Connecting, Connected, Failed };
    Stage GetStage() const { return stage_; }

private:
    void Work(std::int64_t nowMs);
    void Take(const NetAddress& from, const InviteMessage& message, std::int64_t nowMs);
    void SendTo(const NetAddress& to, const InviteMessage& message);
    void Connect(const NetAddress& to, NetPath path, std::int64_t nowMs);
    void AskForRelay(std::int64_t nowMs);
    void Fail(std::string reason);

    DatagramDoor* door_;
    NetAddress service_;
    NetAddress local_;
    std::string code_;
    InviteClock clock_;
    std::uint64_t nonce_;
    InviteOptions options_;
    Stage stage_ = Stage::Asking;
    std::int64_t startMs_ = 0;
    std::int64_t stageMs_ = 0;
    std::int64_t lastSendMs_ = -1000000;
    JoinedMessage joined_;
    NetAddress relay_;
    std::uint64_t relayToken_ = 0;
    bool relayTried_ = false;
    NetPath path_ = NetPath::Unknown;
    std::string failure_;
    bool failureTold_ = false;
};
