// The invite messages' bytes: every kind comes back as it went, and a
// message cut short, lengthened, of another version or out of range is
// refused whole. Codes are read as players type them.
#include <gtest/gtest.h>

#include "net/invite_message.h"

namespace {
const NetAddress kA{0xC0000207, 27960};
const NetAddress kB{0x0A000002, 40000};

// One sample of each of the thirteen kinds. A new kind has to be added here by hand, or the round
// trip and the cut and lengthened forms go untested for it.
std::vector<InviteMessage> EveryKind() {
    return {RegisterMessage{0, kA, 2, "居間のPC", kB}, RegisteredMessage{7, "7K3QXZ", kB}, JoinMessage{9, "ABCDEF", kB},
            JoinedMessage{1, kA, kB, kA, kB}, GuestMessage{2, kA, kB},            RefusedMessage{InviteRefusal::NoRelay},
            PunchMessage{3, true},              RelayAskMessage{4, 5},              RelayMessage{6, 40001, 99},
            BindMessage{99},                    CloseRoomMessage{7},                    LanAskMessage{},
            LanGameMessage{3, "den"}};
}
}  // namespace

TEST(InviteMessage, EveryKindComesBackAsItWentAndNothingLessOrMore) {
    for (const InviteMessage& message : EveryKind()) {
        const std::vector<std::uint8_t> bytes = EncodeInviteMessage(message);
        EXPECT_TRUE(LooksLikeInviteMessage(bytes));
        const std::optional<InviteMessage> back = DecodeInviteMessage(bytes);
        ASSERT_TRUE(back) << message.index();
        EXPECT_EQ(*back, message);
        // Tries every shorter length, from no bytes at all to one byte short.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_FALSE(DecodeInviteMessage(std::span(bytes).first(cut))) << message.index() << " cut to " << cut;
        std::vector<std::uint8_t> longer = bytes;
        longer.push_back(0);
        EXPECT_FALSE(DecodeInviteMessage(longer)) << message.index();
        std::vector<std::uint8_t> other = bytes;
        // Byte 3 holds the version. Such a message must be refused and yet be recognised as coming
        // from another version.
        other[3] = kInviteVersion + 1;
        EXPECT_FALSE(DecodeInviteMessage(other));
        EXPECT_TRUE(IsOtherInviteVersion(other));
    }
}

// Codes are held to their exact form inside a message: "ABCDEI" and "abcdef" are refused here,
// although NormalizeInviteCode accepts look-alikes and small letters from a player.
TEST(InviteMessage, OutOfRangeFieldsAndBadTextAreRefused) {
    struct Case {
        const char* what;
        InviteMessage message;
    };
    const Case cases[] = {
        {"no players", RegisterMessage{0, kA, 0, "x", {}}},
        {"five players", RegisterMessage{0, kA, 5, "x", {}}},
        {"control character in a name", RegisterMessage{0, kA, 1, "a\nb", {}}},
        {"name too long", LanGameMessage{1, std::string(33, 'a')}},
        {"code of look-alikes", JoinMessage{1, "ABCDEI", kA}},
        {"code too short", JoinMessage{1, "ABCDE", kA}},
        {"code of small letters", RegisteredMessage{1, "abcdef", kA}},
        {"relay to port 0", RelayMessage{1, 0, 2}},
    };
    for (const Case& c : cases) EXPECT_FALSE(DecodeInviteMessage(EncodeInviteMessage(c.message))) << c.what;
    std::vector<std::uint8_t> badKind = EncodeInviteMessage(LanAskMessage{});
    // Byte 4 holds the kind. If a further kind takes the number 14, this list has to move with it.
    for (const std::uint8_t kind : {0, 14, 255}) {
        badKind[4] = kind;
        EXPECT_FALSE(DecodeInviteMessage(badKind)) << int(kind);
    }
    std::vector<std::uint8_t> badRefusal = EncodeInviteMessage(RefusedMessage{});
    // The byte after the kind holds the reason for a refusal. kLastInviteRefusal must stay the
    // highest one, or a newly added reason would be refused.
    badRefusal[5] = kLastInviteRefusal + 1;
    EXPECT_FALSE(DecodeInviteMessage(badRefusal));
}

TEST(InviteCode, ThirtyBitsInSixCharactersReadAsTyped) {
    EXPECT_EQ(InviteCodeFrom(0), "000000");
    EXPECT_EQ(InviteCodeFrom(0x3FFFFFFF), "ZZZZZZ");
    // Each character carries five bits, the highest first: 1 << 25 sets the first character to 1,
    // the low five bits, 31, give Z, and the four between stay 0.
    EXPECT_EQ(InviteCodeFrom(1u << 25 | 31), "10000Z");
    const struct {
        const char* typed;
        const char* code;
    } cases[] = {
        {"7K3QXZ", "7K3QXZ"}, {"7k3qxz", "7K3QXZ"}, {"7K3-QXZ", "7K3QXZ"}, {" 7k3 qxz ", "7K3QXZ"},
        {"OIL234", "011234"}, {"7K3QX", ""},        {"7K3QXZA", ""},        {"7K3QXU", ""},
        {"7K3QX!", ""},       {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeInviteCode(c.typed), c.code) << c.typed;
}
