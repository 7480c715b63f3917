/*
 * Connects a guest holding an invite code to its host, over the local network, directly or through
 * a relay. Both ends wrap an inner endpoint and exchange invite datagrams through its door. The
 * host registers with the service, hears of guests from it, and punches towards them and binds to
 * relays on timers. The guest moves through asking, punching, relaying and connecting, and reports
 * a failure as one disconnect. Poll drives both: it hands on the inner endpoint's events before it
 * calls Work, so it must be called until it returns false; Work passes each decoded message to
 * Take.
 */
#include "net/invite_link.h"

#include <algorithm>

#include "platform/network/udp_socket.h"
#include "platform/text/catalogue.h"

namespace {
constexpr std::int64_t kRegisterEveryMs = 2000;
constexpr std::int64_t kRegisterAgainMs = 500;  // until the service answers
constexpr std::int64_t kAskEveryMs = 500;
constexpr std::int64_t kPunchEveryMs = 200;
// Counted from the guest's firstMs: at one round every 200 ms, 6000 ms gives about 30 rounds.
constexpr std::int64_t kHostPunchesForMs = 6000;
constexpr std::int64_t kBindEveryMs = 300;
constexpr std::int64_t kHostBindsForMs = 10000;
// A guest that has not connected by then is told why, within ten seconds.
constexpr std::int64_t kGuestGivesUpMs = 9500;

// Addresses of home and office networks, and this machine.
bool PrivateAddress(std::uint32_t ip) {
    // The first octet sits in the top bits. The third test takes the top twelve bits, so 172.16 to
    // 172.31 match: 172.20 gives 0xAC1, while 172.32 gives 0xAC2 and does not.
    return (ip >> 24) == 10 || (ip >> 24) == 127 || (ip >> 20) == 0xAC1 || (ip >> 16) == 0xC0A8;
}
}  // namespace

std::string PathText(NetPath path) {
    switch (path) {
        case NetPath::Lan: return "LAN";
        case NetPath::Direct: return Tr("直接");
        case NetPath::Relay: return Tr("中継");
        case NetPath::Unknown: break;
    }
    return {};
}

std::string RouterPortText(const RouterPortStatus& status) {
    switch (status.state) {
        case RouterPortState::NotAsked: break;
        case RouterPortState::Off: return Tr("ルーターにポートを頼まない設定です（router = no）");
        case RouterPortState::Asking: return Tr("ルーターにポートを頼んでいます…");
        case RouterPortState::Opened:
            return Tr("ルーターがポートを開きました　{1}（{2}）", {AddressText(status.address), status.method});
        case RouterPortState::NotOpened: return Tr("ルーターはポートを開きませんでした");
        case RouterPortState::NoLibrary: return Tr("ルーターにポートを頼むライブラリがありません");
    }
    return {};
}

// ---- The host.

InviteHostEndpoint::InviteHostEndpoint(std::unique_ptr<NetEndpoint> inner, const NetAddress& service, std::string name,
                                       InviteClock clock, InviteOptions options)
    : WrappingEndpoint(std::move(inner)), door_(inner_->Door()), service_(service), name_(std::move(name)),
      clock_(std::move(clock)), options_(options) {
    // The base has already taken the inner endpoint by now, which is why the door was fetched from
    // inner_ and not from the moved-from parameter. Status measures its wait for the service from
    // this moment.
    startMs_ = clock_();
    // Without a door or a service the local address stays as it was, as there is nobody to tell it
    // to.
    if (door_ && !service_.Empty()) local_ = NetAddress{OwnAddressTowards(service_), door_->LocalPort()};
    // Games hosted on any port are found: the search comes to one port that
    // every host shares, and is answered from the game's own. Without that
    // port (another program holds it alone) the host is simply not listed.
    std::string unused;
    if (door_ && options_.lanSearchPort != 0) lanSearch_ = UdpSocket::Open(options_.lanSearchPort, unused, false, true);
}

InviteHostEndpoint::~InviteHostEndpoint() {
    // The key is set in Take, which is reached only with a door, so SendTo has one to send through
    // here. The flush comes while the inner endpoint still exists; the base lets go of it after
    // this body.
    if (roomKey_ != 0) {
        SendTo(service_, CloseRoomMessage{roomKey_});
        inner_->Flush();
    }
}

bool InviteHostEndpoint::Poll(NetEvent& event) {
    // Returns on the first event, so this takes one event a call, and the timers in Work wait
    // until a call finds none.
    while (inner_->Poll(event)) {
        if (event.type == NetEventType::Connected) {
            connected_ += 1;
            NetPath path = NetPath::Unknown;
            const NetAddress from = door_ ? door_->PeerAddress(event.peer) : NetAddress{};
            // Finds the guest by the address its connection comes from. The relay is tested first.
            // A local address counts as the same network only if it differs from the one the
            // service saw, or if guest and host share a public address; a guest whose local and
            // seen addresses are equal but whose public address is not the host's is therefore
            // Direct.
            for (const auto& [link, guest] : guests_) {
                if (from == guest.relay) path = NetPath::Relay;
                else if (from == guest.local && (guest.local != guest.seen || guest.seen.ip == seen_.ip)) path = NetPath::Lan;
                else if (from == guest.seen) path = guest.seen.ip == seen_.ip ? NetPath::Lan : NetPath::Direct;
                if (path != NetPath::Unknown) break;
            }
            // A peer that matches no guest the service told of is judged by its address alone: one
            // starting 192.168 is Lan, a public one is Direct.
            if (path == NetPath::Unknown && !from.Empty()) path = PrivateAddress(from.ip) ? NetPath::Lan : NetPath::Direct;
            paths_[event.peer] = path;
        } else if (event.type == NetEventType::Disconnected) {
            // Only a peer that was counted on connecting is taken off again, so a second
            // disconnect of the same peer cannot lower the count twice.
            if (paths_.erase(event.peer)) connected_ -= 1;
        }
        return true;
    }
    if (door_) Work(clock_());
    return false;
}

NetPath InviteHostEndpoint::PathOf(int peer) const {
    // Without a service the path is withheld, even though Poll has noted one for the peer.
    if (service_.Empty()) return NetPath::Unknown;
    const auto found = paths_.find(peer);
    return found == paths_.end() ? NetPath::Unknown : found->second;
}

RouterPortStatus InviteHostEndpoint::RouterPort() const {
    RouterPortStatus status;
    if (!mapping_) {
        // Off is reported only when a service is in use and the option is what prevents the
        // asking; otherwise the state keeps its default.
        if (!options_.mapPort && !service_.Empty()) status.state = RouterPortState::Off;
        return status;
    }
    switch (mapping_->State()) {
        case PortMappingState::Asking: status.state = RouterPortState::Asking; break;
        case PortMappingState::NoLibrary: status.state = RouterPortState::NoLibrary; break;
        case PortMappingState::NotMapped: status.state = RouterPortState::NotOpened; break;
        case PortMappingState::Mapped:
            status.address = mapping_->Public();
            // A lease the router stopped renewing is no port.
            status.state = status.address.Empty() ? RouterPortState::NotOpened : RouterPortState::Opened;
            if (!status.address.Empty()) status.method = mapping_->Note();
            break;
    }
    return status;
}

std::string InviteHostEndpoint::Status() const {
    // Once there is a code, or when no service is used, there is nothing to wait for and the text
    // is empty.
    if (!code_.empty() || service_.Empty()) return {};
    if (serviceRefused_) return Tr("ロビーサービスが招待コードを出しませんでした");
    if (clock_() - startMs_ > options_.serviceWaitMs)
        return Tr("ロビーサービス{1}から応答がありません", {AddressText(service_)});
    return Tr("招待コードを取得しています…");
}

void InviteHostEndpoint::SendTo(const NetAddress& to, const InviteMessage& message) {
    const std::vector<std::uint8_t> bytes = EncodeInviteMessage(message);
    door_->SendDatagram(to, bytes);
}

void InviteHostEndpoint::Work(std::int64_t nowMs) {
    NetAddress from;
    std::vector<std::uint8_t> bytes;
    while (door_->ReceiveDatagram(from, bytes))
        if (const std::optional<InviteMessage> message = DecodeInviteMessage(bytes)) Take(from, *message, nowMs);
    // Only the search is taken from the shared port; the answer leaves from the game's.
    for (int read = 0; lanSearch_ && read < 64 && lanSearch_->Receive(from, bytes, kMaxInviteMessageBytes); ++read)
        if (const std::optional<InviteMessage> message = DecodeInviteMessage(bytes);
            message && std::holds_alternative<LanAskMessage>(*message) && from != service_)
            Take(from, *message, nowMs);
    // A port the router opened (or lost) is told to the service at once.
    if (mapping_ && mapping_->Public() != mapped_) {
        mapped_ = mapping_->Public();
        // A time far in the past makes the interval test below pass in this same call, unless the
        // service has refused or there is none.
        lastRegisterMs_ = -1000000;
    }
    // Tried every 500 ms until a code arrives, then every 2000 ms, each time with the current
    // player count and mapped port. A refusal before any code stops it.
    const std::int64_t every = code_.empty() ? kRegisterAgainMs : kRegisterEveryMs;
    if (nowMs - lastRegisterMs_ >= every && !serviceRefused_ && !service_.Empty()) {
        lastRegisterMs_ = nowMs;
        // The host counts as one player: two guests make 3, and the number told stops at 4.
        const int players = std::min(4, 1 + connected_);
        SendTo(service_, RegisterMessage{roomKey_, local_, static_cast<std::uint8_t>(players), name_, mapped_});
    }
    for (auto it = guests_.begin(); it != guests_.end();) {
        Guest& guest = it->second;
        if (!options_.noPunches && nowMs - guest.firstMs < kHostPunchesForMs && nowMs - guest.lastPunchMs >= kPunchEveryMs) {
            guest.lastPunchMs = nowMs;
            // Both of the guest's addresses are tried, since it is not yet known which one lets
            // packets through; the second is skipped when empty or the same.
            SendTo(guest.seen, PunchMessage{it->first, false});
            if (guest.local != guest.seen && !guest.local.Empty()) SendTo(guest.local, PunchMessage{it->first, false});
        }
        // Repeated until the relay sends the token back, which Take notes as relayBound, or until
        // ten seconds after firstMs.
        if (!guest.relay.Empty() && !guest.relayBound && nowMs - guest.firstMs < kHostBindsForMs &&
            nowMs - guest.lastBindMs >= kBindEveryMs) {
            guest.lastBindMs = nowMs;
            SendTo(guest.relay, BindMessage{guest.relayToken});
        }
        // A guest that is long connected or gone needs nothing more, but
        // its addresses still name its path: kept while the game lasts (at
        // most a few dozen).
        ++it;
    }
}

void InviteHostEndpoint::Take(const NetAddress& from, const InviteMessage& message, std::int64_t nowMs) {
    // Codes, guests and relays are accepted only from the service's own address. Whatever it sends
    // ends here and never reaches the peer messages below.
    if (from == service_) {
        lastHeardMs_ = nowMs;
        if (const auto* registered = std::get_if<RegisteredMessage>(&message)) {
            roomKey_ = registered->roomKey;
            code_ = registered->code;
            seen_ = registered->seen;
        } else if (const auto* guest = std::get_if<GuestMessage>(&message)) {
            // The service may name the same guest again: its addresses are then refreshed, but
            // firstMs stays, so repeats do not stretch the time spent punching.
            auto [it, fresh] = guests_.try_emplace(guest->link);
            if (fresh) it->second.firstMs = nowMs;
            it->second.seen = guest->guestSeen;
            it->second.local = guest->guestLocal;
        } else if (const auto* relay = std::get_if<RelayMessage>(&message)) {
            const auto it = guests_.find(relay->link);
            if (it == guests_.end()) return;
            const NetAddress at{service_.ip, relay->port};
            // Only a new relay address or token restarts the binding; a repeat of the same message
            // leaves a finished one alone. Resetting firstMs also opens a fresh spell of punching,
            // as both limits count from it.
            if (it->second.relay != at || it->second.relayToken != relay->token) {
                it->second.relay = at;
                it->second.relayToken = relay->token;
                it->second.relayBound = false;
                it->second.firstMs = nowMs;
                it->second.lastBindMs = -1000000;
            }
        } else if (const auto* refused = std::get_if<RefusedMessage>(&message)) {
            // A refusal counts only while there is no code; a host that already has one goes on
            // registering.
            if (refused->reason == InviteRefusal::Busy || refused->reason == InviteRefusal::OtherVersion)
                serviceRefused_ = code_.empty();
        }
        return;
    }
    if (std::holds_alternative<LanAskMessage>(message)) {
        // A game on this network looks for hosts. Answered only on the local
        // network, and at most twenty times a second, so the answer cannot
        // be turned on a stranger.
        if (nowMs - lanSecondMs_ >= 1000) {
            lanSecondMs_ = nowMs;
            lanAnswers_ = 0;
        }
        // The address is tested first, so asks from outside the local network do not use up the
        // allowance of twenty.
        if (PrivateAddress(from.ip) && ++lanAnswers_ <= 20)
            SendTo(from, LanGameMessage{static_cast<std::uint8_t>(std::min(4, 1 + connected_)), name_});
        return;
    }
    if (const auto* punch = std::get_if<PunchMessage>(&message)) {
        // Only a guest the service told of is answered: the host echoes nothing for strangers.
        if (!punch->ack && !options_.noPunches && guests_.count(punch->link)) SendTo(from, PunchMessage{punch->link, true});
        return;
    }
    if (const auto* bind = std::get_if<BindMessage>(&message)) {
        // Both the relay's address and the token must match, so one guest's relay cannot mark
        // another's as bound.
        for (auto& [link, guest] : guests_)
            if (guest.relay == from && guest.relayToken == bind->token) guest.relayBound = true;
    }
}

// ---- The guest.

InviteGuestEndpoint::InviteGuestEndpoint(std::unique_ptr<NetEndpoint> inner, const NetAddress& service,
                                         std::string code, InviteClock clock, std::uint64_t nonce,
                                         InviteOptions options)
    : WrappingEndpoint(std::move(inner)), door_(inner_->Door()), service_(service), code_(std::move(code)),
      clock_(std::move(clock)), nonce_(nonce), options_(options) {
    // startMs_ stays put for the overall limit, while stageMs_ is set anew at each change of
    // stage. Without a door the guest has failed from the start, and the first Poll that gets past
    // the inner events says so.
    startMs_ = stageMs_ = clock_();
    if (door_) local_ = NetAddress{OwnAddressTowards(service_), door_->LocalPort()};
    else Fail("this endpoint cannot meet a host by code");
}

bool InviteGuestEndpoint::Poll(NetEvent& event) {
    while (inner_->Poll(event)) {
        if (stage_ == Stage::Connected) return true;
        // This also drops what the inner endpoint reports about an attempt given up for the relay,
        // which would otherwise look like a failure of the next one.
        if (stage_ != Stage::Connecting) continue;  // nothing of ENet's matters before
        if (event.type == NetEventType::Connected) {
            stage_ = Stage::Connected;
            return true;
        }
        if (event.type == NetEventType::Disconnected) {
            // The path let the punches through but not ENet: the relay next.
            if (path_ != NetPath::Relay && !relayTried_) AskForRelay(clock_());
            else Fail("the host did not answer through the relay");
        }
    }
    if (door_ && stage_ != Stage::Connected && stage_ != Stage::Failed) Work(clock_());
    // The owner sees a failure as an ordinary disconnect of peer 0, told once; failure_ holds the
    // reason.
    if (stage_ == Stage::Failed && !failureTold_) {
        failureTold_ = true;
        event = NetEvent{};
        event.type = NetEventType::Disconnected;
        event.peer = 0;
        return true;
    }
    return false;
}

std::string InviteGuestEndpoint::Status() const {
    switch (stage_) {
        case Stage::Asking: return Tr("招待コード{1}のホストを探しています…", {code_});
        case Stage::Punching: return Tr("ホストへの経路を開いています…");
        case Stage::Relaying: return Tr("中継を通してつないでいます…");
        case Stage::Connecting: return Tr("ホストに接続しています… {1}", {PathText(path_)});
        case Stage::Connected:
        case Stage::Failed: break;
    }
    return {};
}

void InviteGuestEndpoint::SendTo(const NetAddress& to, const InviteMessage& message) {
    const std::vector<std::uint8_t> bytes = EncodeInviteMessage(message);
    door_->SendDatagram(to, bytes);
}

void InviteGuestEndpoint::Fail(std::string reason) {
    // The first reason is kept; later failures change nothing.
    if (stage_ == Stage::Failed) return;
    stage_ = Stage::Failed;
    failure_ = std::move(reason);
    if (door_) door_->CancelConnecting();
}

void InviteGuestEndpoint::Connect(const NetAddress& to, NetPath path, std::int64_t nowMs) {
    if (!door_->ConnectTo(to)) return Fail("cannot connect to " + AddressText(to));
    stage_ = Stage::Connecting;
    stageMs_ = nowMs;
    path_ = path;
}

void InviteGuestEndpoint::AskForRelay(std::int64_t nowMs) {
    // The direct attempt is dropped before the stage changes. relayTried_ then makes a further
    // failure final, and the old lastSendMs_ lets the first request go out without waiting for the
    // interval.
    door_->CancelConnecting();
    relayTried_ = true;
    stage_ = Stage::Relaying;
    stageMs_ = nowMs;
    lastSendMs_ = -1000000;
}

void InviteGuestEndpoint::Work(std::int64_t nowMs) {
    NetAddress from;
    std::vector<std::uint8_t> bytes;
    while (door_->ReceiveDatagram(from, bytes) && stage_ != Stage::Failed)
        if (const std::optional<InviteMessage> message = DecodeInviteMessage(bytes)) Take(from, *message, nowMs);
    // Taken after the datagrams are handled, because Take may have begun a new stage: its time is
    // then 0, and it is not charged with the time of the stage before.
    const std::int64_t inStage = nowMs - stageMs_;
    switch (stage_) {
        case Stage::Asking:
            if (inStage > options_.serviceWaitMs)
                return Fail("the lobby service " + AddressText(service_) + " does not answer");
            if (nowMs - lastSendMs_ >= kAskEveryMs) {
                lastSendMs_ = nowMs;
                SendTo(service_, JoinMessage{nonce_, code_, local_});
            }
            break;
        case Stage::Punching:
            // With punches turned off nothing is sent in this stage, and the guest still waits out
            // punchMs before it turns to the relay.
            if (inStage > options_.punchMs) {
                AskForRelay(nowMs);
                break;
            }
            if (nowMs - lastSendMs_ >= kPunchEveryMs && !options_.noPunches) {
                lastSendMs_ = nowMs;
                // The host's own network first, then the port its router
                // opened, then its public address as the service saw it.
                if (joined_.hostLocal != joined_.hostSeen && !joined_.hostLocal.Empty())
                    SendTo(joined_.hostLocal, PunchMessage{joined_.link, false});
                if (!joined_.hostMapped.Empty() && joined_.hostMapped != joined_.hostSeen)
                    SendTo(joined_.hostMapped, PunchMessage{joined_.link, false});
                SendTo(joined_.hostSeen, PunchMessage{joined_.link, false});
            }
            break;
        case Stage::Relaying:
            // One limit covers both steps of this stage, asking the service for a relay and
            // binding to it.
            if (inStage > options_.serviceWaitMs)
                return Fail("no path to the host opened, and the relay did not answer");
            if (nowMs - lastSendMs_ >= kBindEveryMs) {
                lastSendMs_ = nowMs;
                // An empty relay address means the service has not yet named one, so it is asked
                // again; after that the binding is repeated instead.
                if (relay_.Empty()) SendTo(service_, RelayAskMessage{joined_.link, nonce_});
                else SendTo(relay_, BindMessage{relayToken_});
            }
            break;
        case Stage::Connecting:
            if (inStage > options_.connectWaitMs) {
                // A path that let punches through can still fail to carry the connection, so the
                // relay gets one try before the guest gives up.
                if (path_ != NetPath::Relay && !relayTried_) AskForRelay(nowMs);
                else return Fail("the host did not answer through the relay");
            }
            break;
        case Stage::Connected:
        case Stage::Failed:
            return;
    }
    // Checked after the stage's own limit, so several stages that each keep within theirs still
    // cannot add up to more than 9.5 seconds.
    if (nowMs - startMs_ > kGuestGivesUpMs && stage_ != Stage::Connected)
        Fail("no path to the host opened within ten seconds");
}

void InviteGuestEndpoint::Take(const NetAddress& from, const InviteMessage& message, std::int64_t nowMs) {
    if (from == service_) {
        // The join is resent until answered, so several answers may come; only the first is used,
        // and a late one cannot throw the guest back to punching.
        if (const auto* joined = std::get_if<JoinedMessage>(&message); joined && stage_ == Stage::Asking) {
            joined_ = *joined;
            stage_ = Stage::Punching;
            stageMs_ = nowMs;
            lastSendMs_ = -1000000;
            if (options_.relayOnly) AskForRelay(nowMs);
        } else if (const auto* relay = std::get_if<RelayMessage>(&message);
                   relay && stage_ == Stage::Relaying && relay->link == joined_.link) {
            // The relay runs at the service's address on a port of its own. The binding goes out
            // at once, and noting the time puts the next one 300 ms later.
            relay_ = NetAddress{service_.ip, relay->port};
            relayToken_ = relay->token;
            lastSendMs_ = nowMs;
            SendTo(relay_, BindMessage{relayToken_});
        } else if (const auto* refused = std::get_if<RefusedMessage>(&message)) {
            switch (refused->reason) {
                case InviteRefusal::UnknownCode: return Fail("no game has the code " + code_);
                case InviteRefusal::Busy: return Fail("the game of the code " + code_ + " is full");
                case InviteRefusal::OtherVersion: return Fail("the lobby service is of another version");
                case InviteRefusal::NoRelay: return Fail("no path to the host opened, and the relay is full");
            }
        }
        return;
    }
    if (const auto* bind = std::get_if<BindMessage>(&message)) {
        // The relay must return the token the service gave before the guest connects through it.
        if (stage_ == Stage::Relaying && from == relay_ && bind->token == relayToken_) Connect(relay_, NetPath::Relay, nowMs);
        return;
    }
    const auto* punch = std::get_if<PunchMessage>(&message);
    // Link 0 means no host has been joined yet, so a punch carrying 0 must not pass as a match.
    if (!punch || punch->link != joined_.link || joined_.link == 0 || options_.noPunches) return;
    // The mapped address may be empty, hence the extra test: an empty sender must not match it.
    if (from != joined_.hostSeen && from != joined_.hostLocal && (from != joined_.hostMapped || from.Empty())) return;
    // Answered in the later stages too, so the host still gets its reply, but only the punching
    // stage goes on to connect. A punch or an acknowledgement will do, and the first to arrive
    // decides the address.
    if (!punch->ack) SendTo(from, PunchMessage{punch->link, true});
    if (stage_ != Stage::Punching) return;
    // The same network is assumed when the punch came from the host's separate local address, or
    // when the service saw host and guest at one public address.
    const bool sameNetwork =
        (from == joined_.hostLocal && joined_.hostLocal != joined_.hostSeen) || joined_.hostSeen.ip == joined_.guestSeen.ip;
    Connect(from, sameNetwork ? NetPath::Lan : NetPath::Direct, nowMs);
}
