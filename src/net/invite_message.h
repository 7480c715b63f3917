#pragma once
// The messages of meeting a friend by invite code: between a game and the
// lobby service (a host registers and gets its code, a guest asks for the
// code's host, either asks for the relay), and between the two games while
// they open a path (punches). They travel as plain UDP datagrams on the
// game's own ENet socket, told apart from ENet's by their first four bytes,
// which no ENet datagram of the game can start with. Decoding is strict: a
// short, long, out-of-range or other-version message is refused whole.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/network/net_address.h"

// "ZNL" and the version, first in every message. Raised whenever any message
// changes shape or meaning.
inline constexpr std::uint8_t kInviteMagic[3] = {'Z', 'N', 'L'};
inline constexpr std::uint8_t kInviteVersion = 2;
inline constexpr std::size_t kInviteCodeLength = 6;
inline constexpr std::size_t kMaxInviteNameBytes = 32;
// Nothing the service or a game sends comes near this.
inline constexpr std::size_t kMaxInviteMessageBytes = 128;


// Host -> service, every two seconds while the game is open to guests. The
// first has no key; the answer gives one, which every refresh must carry.
struct RegisterMessage {
    std::uint64_t roomKey = 0;
    NetAddress local;  // as the host sees itself
    std::uint8_t players = 0;  // machines in the game, 1-4
    std::string name;
    NetAddress mapped{};  // the port the host's router opened for it, when one did
    bool operator==(const RegisterMessage&) const = default;
};
// Service -> host.
struct RegisteredMessage {
    std::uint64_t roomKey = 0;
    std::string code;
    NetAddress seen;  // the host as the service sees it
    bool operator==(const RegisteredMessage&) const = default;
};
// Guest -> service, repeated until answered.
struct JoinMessage {
    std::uint64_t nonce = 0;  // this guest's attempt
    std::string code;
    NetAddress local;
    bool operator==(const JoinMessage&) const = default;
};
// Service -> guest: where the host is, and where the guest appears to be.
struct JoinedMessage {
    std::uint64_t link = 0;
    NetAddress hostSeen;
    NetAddress hostLocal;
    NetAddress guestSeen;
    NetAddress hostMapped{};  // the port the host's router opened, empty when none did
    bool operator==(const JoinedMessage&) const = default;
};
// Service -> host: a guest is coming; punch towards it.
struct GuestMessage {
    std::uint64_t link = 0;
    NetAddress guestSeen;
    NetAddress guestLocal;
    bool operator==(const GuestMessage&) const = default;
};
enum class InviteRefusal : std::uint8_t { UnknownCode = 1, Busy = 2, OtherVersion = 3, NoRelay = 4 };
inline constexpr std::uint8_t kLastInviteRefusal = 4;
struct RefusedMessage {
    InviteRefusal reason = InviteRefusal::UnknownCode;
    bool operator==(const RefusedMessage&) const = default;
};
// Game -> game: opens the routers' path; answered with ack set.
struct PunchMessage {
    std::uint64_t link = 0;
    bool ack = false;
    bool operator==(const PunchMessage&) const = default;
};
// Guest -> service: no direct path opened.
struct RelayAskMessage {
    std::uint64_t link = 0;
    std::uint64_t nonce = 0;
    bool operator==(const RelayAskMessage&) const = default;
};
// Service -> each side: send to this port of the service, first a bind with
// the token, then the game's own traffic.
struct RelayMessage {
    std::uint64_t link = 0;
    std::uint16_t port = 0;
    std::uint64_t token = 0;
    bool operator==(const RelayMessage&) const = default;
};
// Side -> relay port, answered with the same message by the relay.
struct BindMessage {
    std::uint64_t token = 0;
    bool operator==(const BindMessage&) const = default;
};
// Host -> service: the game is closed.
struct CloseRoomMessage {
    std::uint64_t roomKey = 0;
    bool operator==(const CloseRoomMessage&) const = default;
};
// Broadcast on the local network: which games are here? And a host's answer.
struct LanAskMessage {
    bool operator==(const LanAskMessage&) const = default;
};
struct LanGameMessage {
    std::uint8_t players = 0;
    std::string name;
    bool operator==(const LanGameMessage&) const = default;
};

using InviteMessage =
    std::variant<RegisterMessage, RegisteredMessage, JoinMessage, JoinedMessage, GuestMessage, RefusedMessage,
                 PunchMessage, RelayAskMessage, RelayMessage, BindMessage, CloseRoomMessage, LanAskMessage, LanGameMessage>;

std::vector<std::uint8_t> EncodeInviteMessage(const InviteMessage& message);
// The message, or nothing when the bytes are not exactly one valid message
// of this version.
std::optional<InviteMessage> DecodeInviteMessage(std::span<const std::uint8_t> bytes);
// Starts like one of these messages (of any version): not ENet's.
bool LooksLikeInviteMessage(std::span<const std::uint8_t> bytes);
// Starts like one of these messages but of another version.
bool IsOtherInviteVersion(std::span<const std::uint8_t> bytes);

// Invite codes: six characters of 32 (digits and capitals without I, L, O
// and U), 30 bits. What a player types is read leniently: small letters as
// capitals, I and L as 1, O as 0, spaces and dashes left out.
inline constexpr char kInviteAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
std::string InviteCodeFrom(std::uint32_t thirtyBits);
// The code as the service keeps it, or empty when it cannot be one.
std::string NormalizeInviteCode(const std::string& typed);
// A code: only the code's letters, exactly six.
bool IsInviteCode(const std::string& text);
