/*
 * Turns invite messages into datagram bytes and back, and makes and checks invite codes. Going
 * out, std::visit hands the variant to Encoder, which writes a kind byte and the fields behind a
 * header of magic and version. Coming in, DecodeInviteMessage checks size, header and kind, then
 * DecodeBody reads the fields in the order Encoder wrote them, so the two must change together. A
 * message that breaks a rule comes back as nothing, not partly filled. IsInviteCode is the one
 * rule for codes, shared by the decoder and NormalizeInviteCode.
 */
#include "net/invite_message.h"

#include <cctype>
#include <cstring>

#include "net/wire.h"

namespace {
// The numbers go on the wire, so inserting or reordering kinds changes what the other machine
// reads. DecodeInviteMessage accepts the span Register to LanGame, 1 to 13; a kind added after
// LanGame has to become its new upper bound.
enum class Kind : std::uint8_t {
    Register = 1, Registered, Join, Joined, Guest, Refused, Punch, RelayAsk, Relay, Bind, Leave, LanAsk, LanGame,
};

void Address(WireWriter& out, const NetAddress& address) {
    out.U32(address.ip);
    out.U16(address.port);
}

NetAddress Address(WireReader& in) {
    NetAddress address;
    address.ip = in.U32();
    address.port = in.U16();
    return address;
}

// Printable text without control characters (names are shown on screens).
bool Printable(const std::string& text) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative where char
    // is signed and so being refused as below 0x20.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// One overload for each alternative of InviteMessage; std::visit does not compile if one is
// missing. Values are written unchecked here, since the ranges are enforced on reading.
struct Encoder {
    WireWriter& out;
    void operator()(const RegisterMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Register));
        out.U64(m.roomKey);
        Address(out, m.local);
        out.U8(m.players);
        out.Text(m.name);
        Address(out, m.mapped);
    }
    void operator()(const RegisteredMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Registered));
        out.U64(m.roomKey);
        out.Text(m.code);
        Address(out, m.seen);
    }
    void operator()(const JoinMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Join));
        out.U64(m.nonce);
        out.Text(m.code);
        Address(out, m.local);
    }
    void operator()(const JoinedMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Joined));
        out.U64(m.link);
        Address(out, m.hostSeen);
        Address(out, m.hostLocal);
        Address(out, m.guestSeen);
        Address(out, m.hostMapped);
    }
    void operator()(const GuestMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Guest));
        out.U64(m.link);
        Address(out, m.guestSeen);
        Address(out, m.guestLocal);
    }
    void operator()(const RefusedMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Refused));
        out.U8(static_cast<std::uint8_t>(m.reason));
    }
    void operator()(const PunchMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Punch));
        out.U64(m.link);
        out.U8(m.ack ? 1 : 0);
    }
    void operator()(const RelayAskMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::RelayAsk));
        out.U64(m.link);
        out.U64(m.nonce);
    }
    void operator()(const RelayMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Relay));
        out.U64(m.link);
        out.U16(m.port);
        out.U64(m.token);
    }
    void operator()(const BindMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Bind));
        out.U64(m.token);
    }
    void operator()(const CloseRoomMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::Leave));
        out.U64(m.roomKey);
    }
    void operator()(const LanAskMessage&) { out.U8(static_cast<std::uint8_t>(Kind::LanAsk)); }
    void operator()(const LanGameMessage& m) {
        out.U8(static_cast<std::uint8_t>(Kind::LanGame));
        out.U8(m.players);
        out.Text(m.name);
    }
};

// Reads straight through without testing each field; a read that ran short is caught once, by the
// caller's check at the end. Only the text rules return early from here.
std::optional<InviteMessage> DecodeBody(Kind kind, WireReader& in) {
    switch (kind) {
        case Kind::Register: {
            RegisterMessage m;
            m.roomKey = in.U64();
            m.local = Address(in);
            m.players = static_cast<std::uint8_t>(in.Ranged(in.U8(), 1, 4));
            m.name = in.Text(kMaxInviteNameBytes);
            m.mapped = Address(in);
            if (!Printable(m.name)) return std::nullopt;
            return m;
        }
        case Kind::Registered: {
            RegisteredMessage m;
            m.roomKey = in.U64();
            m.code = in.Text(kInviteCodeLength);
            m.seen = Address(in);
            // Text only limits the length, so a shorter code or one with foreign letters gets this
            // far. A failed read is left to the caller's final check.
            if (in.Ok() && !IsInviteCode(m.code)) return std::nullopt;
            return m;
        }
        case Kind::Join: {
            JoinMessage m;
            m.nonce = in.U64();
            m.code = in.Text(kInviteCodeLength);
            m.local = Address(in);
            if (in.Ok() && !IsInviteCode(m.code)) return std::nullopt;
            return m;
        }
        case Kind::Joined: {
            JoinedMessage m;
            m.link = in.U64();
            m.hostSeen = Address(in);
            m.hostLocal = Address(in);
            m.guestSeen = Address(in);
            m.hostMapped = Address(in);
            return m;
        }
        case Kind::Guest: {
            GuestMessage m;
            m.link = in.U64();
            m.guestSeen = Address(in);
            m.guestLocal = Address(in);
            return m;
        }
        case Kind::Refused: {
            RefusedMessage m;
            // Checked before the cast so that only named refusals come out. A new refusal also
            // needs kLastInviteRefusal raised, or its messages are refused here.
            m.reason = static_cast<InviteRefusal>(in.Ranged(in.U8(), 1, kLastInviteRefusal));
            return m;
        }
        case Kind::Punch: {
            PunchMessage m;
            m.link = in.U64();
            m.ack = in.Ranged(in.U8(), 0, 1) == 1;
            return m;
        }
        case Kind::RelayAsk: {
            RelayAskMessage m;
            m.link = in.U64();
            m.nonce = in.U64();
            return m;
        }
        case Kind::Relay: {
            RelayMessage m;
            m.link = in.U64();
            m.port = static_cast<std::uint16_t>(in.Ranged(in.U16(), 1, 65535));
            m.token = in.U64();
            return m;
        }
        case Kind::Bind: return BindMessage{in.U64()};
        case Kind::Leave: return CloseRoomMessage{in.U64()};
        case Kind::LanAsk: return LanAskMessage{};
        case Kind::LanGame: {
            LanGameMessage m;
            m.players = static_cast<std::uint8_t>(in.Ranged(in.U8(), 1, 4));
            m.name = in.Text(kMaxInviteNameBytes);
            if (!Printable(m.name)) return std::nullopt;
            return m;
        }
    }
    // Reached only by a kind without a case above.
    return std::nullopt;
}
}  // namespace

std::vector<std::uint8_t> EncodeInviteMessage(const InviteMessage& message) {
    WireWriter out;
    for (const std::uint8_t byte : kInviteMagic) out.U8(byte);
    out.U8(kInviteVersion);
    std::visit(Encoder{out}, message);
    return out.Bytes();
}

bool LooksLikeInviteMessage(std::span<const std::uint8_t> bytes) {
    // Asks for four bytes though it compares three, because the callers read the version at
    // bytes[3] once this holds.
    return bytes.size() >= 4 && std::memcmp(bytes.data(), kInviteMagic, sizeof kInviteMagic) == 0;
}

bool IsOtherInviteVersion(std::span<const std::uint8_t> bytes) {
    return LooksLikeInviteMessage(bytes) && bytes[3] != kInviteVersion;
}

std::optional<InviteMessage> DecodeInviteMessage(std::span<const std::uint8_t> bytes) {
    // The order matters: bytes[3] may be read only after LooksLikeInviteMessage has found it
    // there.
    if (bytes.size() > kMaxInviteMessageBytes || !LooksLikeInviteMessage(bytes) || bytes[3] != kInviteVersion)
        return std::nullopt;
    WireReader in(bytes.subspan(4));
    const std::uint8_t kind = in.U8();
    // The raw number is checked before it becomes a Kind. A datagram of just the four header bytes
    // fails at Ok.
    if (!in.Ok() || kind < static_cast<std::uint8_t>(Kind::Register) || kind > static_cast<std::uint8_t>(Kind::LanGame))
        return std::nullopt;
    std::optional<InviteMessage> message = DecodeBody(static_cast<Kind>(kind), in);
    // Bytes left over refuse the message too: a LanAsk is the header and its kind, five bytes, and
    // a sixth makes it invalid.
    if (!message || !in.Finished()) return std::nullopt;
    return message;
}

std::string InviteCodeFrom(std::uint32_t thirtyBits) {
    std::string code(kInviteCodeLength, '0');
    // Each letter holds five bits, the lowest at the right end, and the two top bits are ignored.
    // For 33, i = 0 gives 33 & 31 = 1 and i = 1 gives 33 >> 5 = 1, so the code is "000011".
    for (std::size_t i = 0; i < kInviteCodeLength; ++i) code[kInviteCodeLength - 1 - i] = kInviteAlphabet[(thirtyBits >> (5 * i)) & 31];
    return code;
}

// "ab-cl o2" becomes "ABC102": the dash and space go, L turns into 1 and O into 0. One letter
// outside the alphabet, such as U, empties the whole result, as does a wrong length.
std::string NormalizeInviteCode(const std::string& typed) {
    std::string code;
    for (const char raw : typed) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
        if (c == ' ' || c == '-') continue;
        if (c == 'I' || c == 'L') c = '1';
        if (c == 'O') c = '0';
        // strchr also finds the terminator of the alphabet, so a zero byte has to be turned away
        // by itself.
        if (!std::strchr(kInviteAlphabet, c) || c == '\0') return {};
        code += c;
    }
    return IsInviteCode(code) ? code : std::string();
}

// Strict where NormalizeInviteCode is lenient: small letters, spaces and dashes fail, so typed
// text has to go through that first.
bool IsInviteCode(const std::string& text) {
    if (text.size() != kInviteCodeLength) return false;
    for (const char c : text)
        if (c == '\0' || !std::strchr(kInviteAlphabet, c)) return false;
    return true;
}
