/*
 * Brings hosts and guests together by invite code and, when they cannot reach each other directly,
 * forwards their datagrams. A host registers a room and repeats that to keep it alive; a guest
 * joins by code, which creates a link and tells both sides each other's addresses; the guest may
 * then ask for a relay on that link. A relay is a pair of sockets, and each side must bind to its
 * own with a token before traffic flows. Rooms, links and relay sides sit in maps that refer to
 * each other, so they are removed through CloseRoom and CloseLink. Time comes in from the caller,
 * and Tick does the expiry.
 */
#include "lobby_service.h"

#include <algorithm>

namespace {
// Packs the address with the port in the low 16 bits, so two hosts behind one router get different
// keys.
std::uint64_t Key(const NetAddress& address) { return static_cast<std::uint64_t>(address.ip) << 16 | address.port; }
}  // namespace

// A token bucket: each accepted datagram costs one token, and tokens flow back with time up to
// burst. At 10 a second, 250 ms bring back 2.5 tokens. A clock that steps back adds nothing.
bool LobbyService::Bucket::Take(double perSecond, double burst, std::int64_t nowMs) {
    // A bucket never used before starts full, so a new source may send its whole burst at once.
    if (lastMs == 0 && tokens == 0) tokens = burst;
    tokens = std::min(burst, tokens + static_cast<double>(std::max<std::int64_t>(0, nowMs - lastMs)) * perSecond / 1000.0);
    lastMs = nowMs;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
}

LobbyService::LobbyService(LobbyTransport& transport, std::function<std::uint64_t()> random, LobbyLimits limits)
    : transport_(transport), random_(std::move(random)), limits_(limits) {}

// Closes the sockets only and leaves relaySides_ alone, since it is being walked. The transport
// must outlive the service.
LobbyService::~LobbyService() {
    for (const auto& [socket, side] : relaySides_) transport_.CloseRelay(socket);
}

std::string LobbyService::CodeOf(std::uint64_t roomKey) const {
    const auto found = roomOfKey_.find(roomKey);
    return found == roomOfKey_.end() ? std::string() : found->second;
}

void LobbyService::Receive(int socket, const NetAddress& from, std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
    counts_.received += 1;
    if (socket == 0) Control(from, bytes, nowMs);
    else Relay(socket, from, bytes, nowMs);
}

void LobbyService::Reply(int socket, const NetAddress& to, const InviteMessage& message) {
    const std::vector<std::uint8_t> bytes = EncodeInviteMessage(message);
    transport_.Send(socket, to, bytes);
}

void LobbyService::Control(const NetAddress& from, std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
    // Over the rate, nothing is read, and nothing is answered either: the
    // service never sends more than it is sent.
    Bucket* bucket = nullptr;
    // A known source keeps its own bucket and a new one gets one while there is room. Beyond
    // maxSources, all further sources share others_, which bounds the memory and keeps a flood of
    // new addresses from using up the allowance of known ones.
    if (const auto known = controlBuckets_.find(Key(from)); known != controlBuckets_.end()) bucket = &known->second;
    else if (controlBuckets_.size() < limits_.maxSources) bucket = &controlBuckets_[Key(from)];
    const bool allowed = bucket ? bucket->Take(limits_.controlPerSecond, limits_.controlBurst, nowMs)
                                : others_.Take(limits_.othersPerSecond, limits_.othersBurst, nowMs);
    if (from.port == 0 || !allowed) {
        counts_.refusedUnread += 1;
        return;
    }
    const std::optional<InviteMessage> message = DecodeInviteMessage(bytes);
    if (!message) {
        counts_.refusedUnread += 1;
        // The one undecodable datagram that gets an answer: a player with another version learns
        // why it fails.
        if (IsOtherInviteVersion(bytes)) Reply(0, from, RefusedMessage{InviteRefusal::OtherVersion});
        return;
    }
    if (const auto* m = std::get_if<RegisterMessage>(&*message)) Register(from, *m, nowMs);
    else if (const auto* m = std::get_if<JoinMessage>(&*message)) Join(from, *m, nowMs);
    else if (const auto* m = std::get_if<RelayAskMessage>(&*message)) AskRelay(from, *m, nowMs);
    else if (const auto* m = std::get_if<CloseRoomMessage>(&*message)) {
        const auto found = roomOfKey_.find(m->roomKey);
        // The code is copied because CloseRoom takes a reference and erases the roomOfKey_ entry
        // that holds this string, then still compares against it.
        if (found != roomOfKey_.end() && m->roomKey != 0) CloseRoom(std::string(found->second));
    } else counts_.refusedUnread += 1;  // a message the service does not take
}

// Both creates and refreshes a room. A known key finds the room wherever the host now appears; key
// 0 marks a first registration and goes by address. A key that is no longer known, say after the
// room expired, falls through to a new room with a new key and code, which the host learns from
// the answer.
void LobbyService::Register(const NetAddress& from, const RegisterMessage& message, std::int64_t nowMs) {
    Room* room = nullptr;
    std::string code;
    if (message.roomKey != 0) {
        const auto found = roomOfKey_.find(message.roomKey);
        if (found != roomOfKey_.end()) {
            code = found->second;
            room = &rooms_.at(code);
            // The host's router may have given it another port: the key says it is the host.
            if (room->hostSeen.ip != from.ip) {
                // The per-address count and the host index are moved while hostSeen still holds
                // the old address; it is overwritten further down.
                roomsOfIp_[room->hostSeen.ip] -= 1;
                roomsOfIp_[from.ip] += 1;
            }
            if (room->hostSeen != from) {
                roomOfHost_.erase(Key(room->hostSeen));
                roomOfHost_[Key(from)] = code;
            }
        }
    } else if (const auto same = roomOfHost_.find(Key(from)); same != roomOfHost_.end()) {
        // The answer to a first registration was lost: the same host asks
        // again and gets the same room (the answer goes only to that address).
        code = same->second;
        room = &rooms_.at(code);
    }
    if (!room) {
        // The limits apply to new rooms only, so a host refreshing its room is not turned away
        // when the lobby is full.
        if (rooms_.size() >= limits_.maxRooms || roomsOfIp_[from.ip] >= limits_.roomsPerAddress) {
            Reply(0, from, RefusedMessage{InviteRefusal::Busy});
            return;
        }
        code = NewCode();
        Room fresh;
        fresh.key = NewSecret();
        // NewCode returns only unused codes, so this always inserts.
        room = &rooms_.emplace(code, fresh).first->second;
        roomOfKey_[room->key] = code;
        roomOfHost_[Key(from)] = code;
        roomsOfIp_[from.ip] += 1;
    }
    room->hostSeen = from;
    room->hostLocal = message.local;
    // A port the host's router opened is passed on only on the public address
    // the service sees the host at: guests are never sent elsewhere by it.
    room->hostMapped = message.mapped.ip == from.ip && message.mapped.port != 0 ? message.mapped : NetAddress{};
    room->players = message.players;
    room->name = message.name;
    // Each registration restarts the room's life, which Tick measures from here.
    room->refreshedMs = nowMs;
    Reply(0, from, RegisteredMessage{room->key, code, from});
}

// The guest's nonce identifies its attempt: a repeated join with the same nonce finds the same
// link and sends both answers again, so a lost datagram costs only a retry and no second link.
void LobbyService::Join(const NetAddress& from, const JoinMessage& message, std::int64_t nowMs) {
    const auto found = rooms_.find(message.code);
    if (found == rooms_.end()) {
        Reply(0, from, RefusedMessage{InviteRefusal::UnknownCode});
        return;
    }
    Room& room = found->second;
    std::uint64_t id = 0;
    if (const auto known = linkOfNonce_.find(message.nonce); known != linkOfNonce_.end()) {
        Link& link = links_.at(known->second);
        // Only the guest that began it goes on with it.
        if (link.code != message.code || link.guestSeen != from) {
            counts_.refusedUnread += 1;
            return;
        }
        id = known->second;
    } else {
        // Checked for new links only. A room already showing four players counts as full.
        if (room.players >= 4 || room.links.size() >= limits_.linksPerRoom) {
            Reply(0, from, RefusedMessage{InviteRefusal::Busy});
            return;
        }
        // Ids are drawn until one is unused, as the link id is the key of links_.
        do id = NewSecret();
        while (links_.count(id));
        Link link;
        link.code = message.code;
        link.nonce = message.nonce;
        link.guestSeen = from;
        link.guestLocal = message.local;
        link.createdMs = nowMs;
        links_.emplace(id, link);
        linkOfNonce_[message.nonce] = id;
        room.links.push_back(id);
    }
    const Link& link = links_.at(id);
    Reply(0, from, JoinedMessage{id, room.hostSeen, room.hostLocal, from, room.hostMapped});
    // The host is told as well, so both sides can start sending to each other. It gets the address
    // stored in the link, which for an accepted join equals the sender's.
    Reply(0, room.hostSeen, GuestMessage{id, link.guestSeen, link.guestLocal});
}

// Opens the relay on the first ask; later asks for the same link send the same ports and tokens
// again. Link id, nonce and address must all match, so only the guest that joined can ask.
void LobbyService::AskRelay(const NetAddress& from, const RelayAskMessage& message, std::int64_t nowMs) {
    const auto found = links_.find(message.link);
    if (found == links_.end() || found->second.nonce != message.nonce || found->second.guestSeen != from) {
        counts_.refusedUnread += 1;
        return;
    }
    Link& link = found->second;
    const auto room = rooms_.find(link.code);
    // The room may have gone while the link lived on; without it there is no host address to send
    // the other half to.
    if (room == rooms_.end()) {
        Reply(0, from, RefusedMessage{InviteRefusal::UnknownCode});
        return;
    }
    if (link.hostRelay == 0) {
        if (Relays() >= limits_.maxRelays) {
            Reply(0, from, RefusedMessage{InviteRefusal::NoRelay});
            return;
        }
        std::uint16_t hostPort = 0;
        std::uint16_t guestPort = 0;
        const int hostSocket = transport_.OpenRelay(hostPort);
        // Valid relay ids are above 0, since 0 is the service's own port and -1 means failure. The
        // second socket is not tried when the first failed.
        const int guestSocket = hostSocket > 0 ? transport_.OpenRelay(guestPort) : -1;
        if (guestSocket <= 0) {
            // Half a pair is of no use, so the host's socket is given back before refusing.
            if (hostSocket > 0) transport_.CloseRelay(hostSocket);
            Reply(0, from, RefusedMessage{InviteRefusal::NoRelay});
            return;
        }
        link.hostRelay = hostSocket;
        link.guestRelay = guestSocket;
        // The idle time starts now; otherwise Tick could close the relay before either side has
        // bound.
        link.relayUsedMs = nowMs;
        // Both sides start unbound with a full bucket, and each has its own token.
        relaySides_[hostSocket] = RelaySide{message.link, true, hostPort, NewSecret(), {}, {}};
        relaySides_[guestSocket] = RelaySide{message.link, false, guestPort, NewSecret(), {}, {}};
    }
    const RelaySide& hostSide = relaySides_.at(link.hostRelay);
    const RelaySide& guestSide = relaySides_.at(link.guestRelay);
    // Each side is told only its own port and token.
    Reply(0, from, RelayMessage{message.link, guestSide.port, guestSide.token});
    Reply(0, room->second.hostSeen, RelayMessage{message.link, hostSide.port, hostSide.token});
}

// Forwards between the two sockets of a link. A datagram from the bound address goes out of the
// other side's socket to the address bound there; from any other address it can only be a bind.
void LobbyService::Relay(int socket, const NetAddress& from, std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
    const auto found = relaySides_.find(socket);
    if (found == relaySides_.end()) {
        counts_.relayDropped += 1;
        return;
    }
    RelaySide& side = found->second;
    if (from == side.bound) {
        if (!side.bucket.Take(limits_.relayPerSecond, limits_.relayBurst, nowMs)) {
            counts_.relayDropped += 1;
            return;
        }
        // The lookups with at() rely on CloseLink removing a link and both its sides together.
        Link& link = links_.at(side.link);
        const int otherSocket = side.host ? link.guestRelay : link.hostRelay;
        const RelaySide& other = relaySides_.at(otherSocket);
        // Invite messages are handled here and never cross to the other player.
        if (LooksLikeInviteMessage(bytes)) {
            // A side binding again (its answer was lost): answer, relay nothing.
            const std::optional<InviteMessage> message = DecodeInviteMessage(bytes);
            const auto* bind = message ? std::get_if<BindMessage>(&*message) : nullptr;
            if (bind && bind->token == side.token) Reply(socket, from, *bind);
            else counts_.relayDropped += 1;
            return;
        }
        // Until the other side has bound there is nowhere to send; the datagram is dropped, not
        // kept.
        if (other.bound.Empty()) {
            counts_.relayDropped += 1;
            return;
        }
        // Only forwarded datagrams and new binds count as use, so a side that merely repeats its
        // bind does not keep the relay open.
        link.relayUsedMs = nowMs;
        counts_.relayed += 1;
        transport_.Send(otherSocket, other.bound, bytes);
        return;
    }
    // Anyone else: only a bind with this side's token is read. A side whose
    // router gave it a new port binds again with the same token.
    const std::optional<InviteMessage> message = DecodeInviteMessage(bytes);
    const auto* bind = message ? std::get_if<BindMessage>(&*message) : nullptr;
    if (!bind || bind->token != side.token) {
        counts_.relayDropped += 1;
        return;
    }
    // The new address replaces the old one, whose datagrams are from now on treated like anyone
    // else's. The bucket starts afresh with it.
    side.bound = from;
    side.bucket = Bucket{};
    links_.at(side.link).relayUsedMs = nowMs;
    Reply(socket, from, *bind);
}

void LobbyService::Tick(std::int64_t nowMs) {
    // Codes are gathered first, because CloseRoom erases from the map being walked; the links
    // below are handled the same way.
    std::vector<std::string> oldRooms;
    for (const auto& [code, room] : rooms_)
        if (nowMs - room.refreshedMs > limits_.roomLifeMs) oldRooms.push_back(code);
    for (const std::string& code : oldRooms) CloseRoom(code);
    std::vector<std::uint64_t> oldLinks;
    for (const auto& [id, link] : links_) {
        // A link with a relay lives as long as it is used, however old it is; one without a relay
        // ends a fixed time after the join, as the players should have met by then.
        const bool relayIdle = link.hostRelay != 0 && nowMs - link.relayUsedMs > limits_.relayIdleMs;
        const bool meetingOver = link.hostRelay == 0 && nowMs - link.createdMs > limits_.linkLifeMs;
        if (relayIdle || meetingOver) oldLinks.push_back(id);
    }
    for (const std::uint64_t id : oldLinks) CloseLink(id);
    // Rate buckets that are full again say nothing: forget them.
    for (auto it = controlBuckets_.begin(); it != controlBuckets_.end();) {
        // At nowMs 12000, a bucket last used at 6500 is 5500 ms old and goes. Should that source
        // return, it starts with a full bucket.
        if (nowMs - it->second.lastMs > 5000) it = controlBuckets_.erase(it);
        else ++it;
    }
}

void LobbyService::CloseRoom(const std::string& code) {
    const auto found = rooms_.find(code);
    if (found == rooms_.end()) return;
    // Its relays carry on while they are used: a race running through one
    // ends on its own, not when the code goes.
    for (const std::uint64_t id : found->second.links) {
        const auto link = links_.find(id);
        if (link != links_.end() && link->second.hostRelay == 0) CloseLink(id);
        else if (link != links_.end()) link->second.code.clear();
    }
    roomOfKey_.erase(found->second.key);
    // The address may by now belong to a newer room, for instance after the host registered with a
    // key no longer known; that room's entry has to stay.
    if (const auto host = roomOfHost_.find(Key(found->second.hostSeen)); host != roomOfHost_.end() && host->second == code)
        roomOfHost_.erase(host);
    // Entries that reach zero are removed, so the map does not keep every address that once had a
    // room.
    if (auto count = roomsOfIp_.find(found->second.hostSeen.ip); count != roomsOfIp_.end() && --count->second == 0)
        roomsOfIp_.erase(count);
    // Comes last, as the lines above still read the room's key and host address.
    rooms_.erase(found);
}

// Removes a link from its room, its relay and the nonce index. An unknown id does nothing, so
// closing twice does no harm.
void LobbyService::CloseLink(std::uint64_t id) {
    const auto found = links_.find(id);
    if (found == links_.end()) return;
    Link& link = found->second;
    if (const auto room = rooms_.find(link.code); room != rooms_.end()) std::erase(room->second.links, id);
    for (const int socket : {link.hostRelay, link.guestRelay}) {
        if (socket == 0) continue;
        relaySides_.erase(socket);
        transport_.CloseRelay(socket);
    }
    // The nonce is read from the link, so the index entry goes before the link itself.
    linkOfNonce_.erase(link.nonce);
    links_.erase(found);
}

std::string LobbyService::NewCode() {
    for (;;) {
        // The mask keeps 30 random bits for the code. A code in use is drawn again, so two open
        // rooms never share one.
        std::string code = InviteCodeFrom(static_cast<std::uint32_t>(random_() & 0x3FFFFFFF));
        if (!rooms_.count(code)) return code;
    }
}

// Zero is drawn again because it has a meaning of its own: a room key of 0 says the host has none
// yet.
std::uint64_t LobbyService::NewSecret() {
    std::uint64_t secret = 0;
    while (secret == 0) secret = random_();
    return secret;
}
