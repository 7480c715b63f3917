// Messages between machines: each kind survives the trip, a joining machine
// of another version or with other course files is told what differs, and
// malformed or hostile packets are refused whole.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "net/peer_guard.h"
#include "net/protocol.h"

namespace {
// The courses' order and count matter to the mismatch test, which expects "course 2 file differs"
// after changing index 1 and "3 courses here" from these three hashes. The machine name mixes
// three-byte characters with ASCII, so its length in bytes differs from its length in characters.
HelloMessage SomeHello() {
    HelloMessage hello;
    hello.gameVersion = "1.1.0";
    hello.machineName = "台所のPC";
    hello.courseHashes = {11, 22, 33};
    return hello;
}

// A lobby the decoder accepts, which other tests then spoil one value at a time. Seats 0 and 1
// belong to machines 0 and 1, so both must be present below; seat 2 is a computer's and needs no
// machine. Changing the course's name moves every field behind it.
LobbyMessage SomeLobby() {
    LobbyMessage lobby;
    lobby.yourMachine = 1;
    lobby.courseHash = 0x0123456789ABCDEFull;
    lobby.courseName = "my course";
    lobby.laps = 20;
    lobby.seats[0] = {0, SeatDriver::Player, 3, false};
    lobby.seats[1] = {1, SeatDriver::Player, 1, true};
    lobby.seats[2] = {kNoMachine, SeatDriver::ComMedium, 2, true};
    lobby.machines[0] = {true, "host", 0, true};
    lobby.machines[1] = {true, "guest", 48, false, CourseHolding::Receiving, 42};
    return lobby;
}

// The trip, cut and random tests all draw from this list, so a new kind of message is covered by
// them only once it is added here. Each entry must be valid, because the trip test expects it to
// decode.
std::vector<NetMessage> OneOfEach() {
    InputMessage inputs;
    inputs.senderFrame = 11;
    inputs.acknowledged = {-1, -1, 9, 3};
    // Two different controls rather than one, so the trip test compares a run of frames and its
    // order.
    inputs.seats.push_back({1, 10, {WireControls{1, 0}, WireControls{0x41, 234}}});
    StartMessage start;
    start.seed = 0x1234567890ABCDEFull;
    start.courseHash = 0xFEDCBA9876543210ull;
    start.laps = 3;
    start.seats = SomeLobby().seats;
    // The course piece has to fit its own header: 4000 bytes from offset 4000 end at 8000, within
    // the total of 9000.
    return {SomeHello(), RefusalMessage{"game version 1.1.0 here, 1.0.0 there"}, SomeLobby(),
            SeatRequestMessage{SeatRequestMessage::Kind::Choose, 3, 2, false}, ReadyMessage{true}, start,
            StateHashMessage{600, 0xFEEDFACECAFEBEEFull}, HandOverMessage{0b0100, 1234}, LeaveMessage{}, inputs,
            OutOfStepMessage{2, 1259}, CourseStateMessage{0x77, CourseStateMessage::State::Wants, 16000},
            CoursePieceMessage{0x77, 9000, 4000, std::vector<std::uint8_t>(4000, 0xA5)}};
}

std::vector<std::uint8_t> Bytes(const NetMessage& message) { return EncodeNetMessage(message); }
}  // namespace

TEST(Protocol, EveryMessageSurvivesTheTrip) {
    for (const NetMessage& sent : OneOfEach()) {
        SCOPED_TRACE(sent.index());
        const std::optional<NetMessage> arrived = DecodeNetMessage(Bytes(sent));
        // An assertion rather than an expectation, since the next lines dereference the result;
        // the index check after it likewise keeps std::get from throwing on another kind.
        ASSERT_TRUE(arrived);
        ASSERT_EQ(arrived->index(), sent.index());
        if (const auto* inputs = std::get_if<InputMessage>(&sent)) {
            const auto& back = std::get<InputMessage>(*arrived);
            EXPECT_EQ(back.senderFrame, inputs->senderFrame);
            EXPECT_EQ(back.acknowledged, inputs->acknowledged);
            ASSERT_EQ(back.seats.size(), 1u);
            EXPECT_EQ(back.seats[0].frames, inputs->seats[0].frames);
        } else {
            EXPECT_TRUE(std::visit(
                [&](const auto& body) {
                    using Body = std::decay_t<decltype(body)>;
                    // The visitor is compiled for every kind, InputMessage included, so this
                    // branch keeps == from being compiled for that one. It is not reached at run
                    // time, because inputs are compared field by field above.
                    if constexpr (std::is_same_v<Body, InputMessage>) return false;
                    else return body == std::get<Body>(sent);
                },
                *arrived));
        }
    }
}

// A message must use up its packet exactly. Every shorter prefix, from no bytes to one short of
// the whole, has to be refused, and so does a single extra byte, even a zero. The cut hello
// accepted further down differs in that it carries another protocol version.
TEST(Protocol, EveryCutOrLengthenedMessageIsRefused) {
    for (const NetMessage& sent : OneOfEach()) {
        const std::vector<std::uint8_t> whole = Bytes(sent);
        for (std::size_t length = 0; length < whole.size(); ++length)
            EXPECT_FALSE(DecodeNetMessage(std::span(whole).first(length))) << sent.index() << " cut to " << length;
        std::vector<std::uint8_t> longer = whole;
        longer.push_back(0);
        EXPECT_FALSE(DecodeNetMessage(longer)) << sent.index();
    }
}

TEST(Protocol, MalformedAndHostilePacketsAreRefused) {
    // Encodes a valid message and overwrites one byte. The at() call throws when an offset lies
    // outside the message, so a position left behind by a change of layout cannot write past the
    // end.
    auto with = [](const NetMessage& message, std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = EncodeNetMessage(message);
        bytes.at(at) = value;
        return bytes;
    };
    // Each spoiled copy differs from a valid message in one respect, so a refusal can be put down
    // to that respect.
    LobbyMessage ownerAway = SomeLobby();
    ownerAway.machines[1].present = false;  // seat 1 owned by a machine that is not there
    HelloMessage badName = SomeHello();
    badName.machineName = "a\nb";
    // The first two bytes of a three-byte character, with the third missing.
    HelloMessage brokenUtf8 = SomeHello();
    brokenUtf8.machineName = "\xE3\x81";
    StartMessage start;
    // Where the laps lie: after the kind, version, machine, course hash and name.
    const std::size_t kLaps = 6 + 8 + 1 + SomeLobby().courseName.size();
    // A piece's header: kind, course hash, total, offset, length.
    auto piece = [](std::uint32_t total, std::uint32_t offset, std::size_t length) {
        // Total, offset and length are free so that each limit can be crossed on its own. With a
        // total of 100, offset 95 and length 10 would end at 105, and offset 100 leaves no room
        // for even one byte.
        return EncodeNetMessage(CoursePieceMessage{1, total, offset, std::vector<std::uint8_t>(length, 7)});
    };
    // Lobby offsets: kind at 0, version at 1 to 4, machine at 5, course hash at 6 to 13, name
    // length at 14, and the 9 bytes of "my course" at 15 to 23. So kLaps is 24, and seat 0 fills
    // 25 to 28 with owner, driver, sushi and steering. An owner travels as its number plus one,
    // which is why byte 6 stands for machine 5.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"unknown kind", {0x00, 1, 2, 3}},
        {"lobby of another protocol", with(SomeLobby(), 1, kProtocolVersion + 1)},
        {"lobby: machine 4 of 4", with(SomeLobby(), 5, 4)},
        {"lobby: control character in the course's name", with(SomeLobby(), 15, '\n')},
        {"lobby: 0 laps", with(SomeLobby(), kLaps, 0)},
        {"lobby: 21 laps", with(SomeLobby(), kLaps, 21)},
        {"lobby: seat owned by machine 5", with(SomeLobby(), kLaps + 1, 6)},
        {"lobby: driver 4", with(SomeLobby(), kLaps + 2, 4)},
        {"lobby: sushi 4", with(SomeLobby(), kLaps + 3, 4)},
        {"lobby: steering 2", with(SomeLobby(), kLaps + 4, 2)},
        {"lobby: seat of an absent machine", EncodeNetMessage(ownerAway)},
        {"start of another protocol", with(start, 1, 0)},
        {"seat request: kind 3", {0x43, 3, 0, 0, 1}},
        {"seat request: seat 4", {0x43, 0, 4, 0, 1}},
        {"ready: 2", {0x59, 2}},
        {"hello: control character in the name", EncodeNetMessage(badName)},
        {"hello: broken UTF-8 in the name", EncodeNetMessage(brokenUtf8)},
        {"hello: fewer course hashes than it counts", [] {
             // Cutting 8 bytes removes exactly the last hash while the count still says three, so
             // the decoder has to hold the count against what is left.
             std::vector<std::uint8_t> bytes = EncodeNetMessage(SomeHello());
             bytes.resize(bytes.size() - 8);
             return bytes;
         }()},
        {"hello: name longer than allowed", [] {
             // Plain letters, one byte over the limit, so length is the only thing wrong with the
             // name.
             HelloMessage hello = SomeHello();
             hello.machineName = std::string(kMaxNameBytes + 1, 'x');
             return EncodeNetMessage(hello);
         }()},
        {"inputs: seat 7", {0x49, 0, 0, 0, 0, 1, 7, 0, 0, 0, 0, 1, 1, 1}},
        {"inputs: the same seat twice", {0x49, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"inputs: 5 seats", {0x49, 0, 0, 0, 0, 5}},
        {"course state: state 3", with(CourseStateMessage{1, CourseStateMessage::State::Holds, 0}, 9, 3)},
        {"course state: more received than a course may hold",
         EncodeNetMessage(CourseStateMessage{1, CourseStateMessage::State::Wants, kMaxCoursePackageBytes + 1})},
        {"course piece: of nothing", piece(0, 0, 1)},
        {"course piece: of more than a course may hold", piece(kMaxCoursePackageBytes + 1, 0, 10)},
        {"course piece: empty", piece(100, 0, 0)},
        {"course piece: past its end", piece(100, 95, 10)},
        {"course piece: starting past the end", piece(100, 100, 1)},
        {"course piece: longer than a piece", piece(kMaxCoursePackageBytes, 0, kCoursePieceBytes + 1)},
    };
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(DecodeNetMessage(bytes)) << what;
}

// The fixed seed makes a failing round repeat on the next run. No round expects acceptance or
// refusal; decoding must merely return, and a lobby that gets through must still keep its rules.
TEST(Protocol, RandomBytesNeverCrashTheDecoder) {
    std::mt19937 random(19);
    const std::vector<NetMessage> messages = OneOfEach();
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> bytes = EncodeNetMessage(messages[random() % messages.size()]);
        const int flips = 1 + static_cast<int>(random() % 4);
        // Bytes are replaced, not added or removed, so a damaged count or length can disagree with
        // the packet's real size. A draw may hit the same place twice or write the value already
        // there, so some messages stay valid.
        for (int i = 0; i < flips && !bytes.empty(); ++i) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        const std::optional<NetMessage> message = DecodeNetMessage(bytes);
        if (const auto* lobby = message ? std::get_if<LobbyMessage>(&*message) : nullptr) {
            EXPECT_TRUE(IsCleanText(lobby->courseName));
            // Seats without a machine pass this too, so kNoMachine must lie below kMaxMachines.
            for (const LobbySeat& seat : lobby->seats) EXPECT_LT(seat.owner, kMaxMachines);
        }
    }
}

// An empty answer means the two machines match. The first argument is reported as "here" and the
// second as "there", so swapping them would turn the text around.
TEST(Protocol, AJoiningMachineIsToldWhatDiffers) {
    const HelloMessage mine = SomeHello();
    EXPECT_EQ(HelloMismatch(mine, mine), "");
    HelloMessage older = mine;
    older.gameVersion = "1.0.0";
    EXPECT_EQ(HelloMismatch(mine, older), "game version 1.1.0 here, 1.0.0 there");
    HelloMessage otherCourse = mine;
    // Index 1 is reported as course 2: the text counts courses from one.
    otherCourse.courseHashes[1] = 99;
    EXPECT_EQ(HelloMismatch(mine, otherCourse), "course 2 file differs");
    HelloMessage moreCourses = mine;
    moreCourses.courseHashes.push_back(44);
    EXPECT_EQ(HelloMismatch(mine, moreCourses), "3 courses here, 4 there");

    // A hello of another protocol still reads as far as its versions.
    HelloMessage future = mine;
    future.protocolVersion = kProtocolVersion + 1;
    // The cut keeps 1 byte of kind, 4 of protocol version, 1 of length and the 5 of "1.1.0", 11 in
    // all. Machine name and course hashes are gone, so the protocol must be compared before the
    // courses, or the answer would be about their count.
    std::vector<std::uint8_t> bytes = EncodeNetMessage(future);
    bytes.resize(1 + 4 + 1 + future.gameVersion.size());
    const std::optional<NetMessage> arrived = DecodeNetMessage(bytes);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(HelloMismatch(mine, std::get<HelloMessage>(*arrived)),
              "network protocol " + std::to_string(kProtocolVersion) + " here, " + std::to_string(kProtocolVersion + 1) + " there");
}

TEST(PeerGuard, DropsFloodsAndWhatThePeerMayNotSend) {
    // Rights are whether the peer is the host, then a mask of the seats it drives with bit s for
    // seat s: 0b0010 is seat 1, 0b0001 is seat 0.
    const PeerRights guest{false, 0b0010};
    const PeerRights host{true, 0b0001};
    InputMessage mine;
    mine.seats.push_back({1, 0, {WireControls{}}});
    InputMessage someoneElses;
    someoneElses.seats.push_back({0, 0, {WireControls{}}});
    // Being the host is not enough for every message: a hand-over must name at least one seat, and
    // the machine out of step cannot be machine 0, the host itself.
    const struct {
        const char* what;
        NetMessage message;
        PeerRights rights;
        bool accepted;
    } cases[] = {
        {"inputs for the guest's own seat", mine, guest, true},
        {"inputs for a seat the guest does not drive", someoneElses, guest, false},
        {"a lobby from a guest", SomeLobby(), guest, false},
        {"a start from a guest", StartMessage{}, guest, false},
        {"a refusal from a guest", RefusalMessage{"no"}, guest, false},
        {"a hand-over from a guest", HandOverMessage{0b0001, 10}, guest, false},
        {"a hand-over of no seat", HandOverMessage{0, 10}, host, false},
        {"a machine out of step, from a guest", OutOfStepMessage{2, 59}, guest, false},
        {"a machine out of step, from the host", OutOfStepMessage{2, 59}, host, true},
        {"the host out of step", OutOfStepMessage{0, 59}, host, false},
        {"a lobby from the host", SomeLobby(), host, true},
        {"a ready from a guest", ReadyMessage{true}, guest, true},
    };
    for (const auto& [what, message, rights, accepted] : cases) {
        // A new guard for each case, so the count of dropped packets is exactly 0 or 1 and no case
        // spends the allowance of the next.
        PeerGuard guard;
        EXPECT_EQ(AcceptFromPeer(guard, EncodeNetMessage(message), rights, 0).has_value(), accepted) << what;
        EXPECT_EQ(guard.Dropped(), accepted ? 0u : 1u) << what;
    }

    PeerGuard guard;
    std::vector<std::uint8_t> huge(kMaxMessageBytes + 1, 0x51);
    EXPECT_FALSE(AcceptFromPeer(guard, huge, guest, 0));

    // A flood: ten thousand packets in one second; only the allowance passes,
    // and a machine sending one a frame is never cut.
    const std::vector<std::uint8_t> leave = EncodeNetMessage(LeaveMessage{});
    int passed = 0;
    // Ten packets share each millisecond: i / 10 runs from 0 to 999, so the times go from 1000 to
    // 1999. The limit is therefore the burst plus one second's allowance, with one packet to spare
    // for rounding.
    for (int i = 0; i < 10000; ++i) passed += AcceptFromPeer(guard, leave, guest, 1000 + i / 10).has_value();
    EXPECT_LE(passed, static_cast<int>(PeerGuard::kBurstPackets + PeerGuard::kPacketsPerSecond) + 1);
    // The flood has used up the other guard's allowance, so the steady sender needs its own.
    PeerGuard steady;
    for (int frame = 0; frame < 6000; ++frame) {
        // Multiplying before dividing gives 0, 16, 33, 50 ms and so on without drift; 6000 frames
        // cover 100 seconds, long enough for a slow loss of allowance to show.
        ASSERT_TRUE(AcceptFromPeer(steady, leave, guest, 100000 + frame * 1000 / 60)) << frame;
        // One extra packet in the same millisecond once a second, making 61 a second.
        if (frame % 60 == 0) {
            ASSERT_TRUE(AcceptFromPeer(steady, leave, guest, 100000 + frame * 1000 / 60));
        }
    }
}

TEST(Protocol, CleanTextIsPrintableUtf8) {
    // The refused texts cover a tab, the delete character, a zero and another character written in
    // more bytes than needed, the surrogate U+D800, U+110000 just past the last code point, a
    // character cut short, and a continuation byte with no lead. Empty text counts as clean.
    const struct {
        std::string text;
        bool clean;
    } cases[] = {
        {"", true}, {"machine 2", true}, {"回転寿司", true}, {"\xF0\x9F\x8D\xA3", true},
        {"tab\there", false}, {"\x7F", false}, {"\xC0\x80", false}, {"\xE0\x80\x80", false},
        {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xE3\x81", false}, {"\x80", false},
    };
    for (const auto& [text, clean] : cases) {
        EXPECT_EQ(IsCleanText(text), clean) << text;
    }
}
