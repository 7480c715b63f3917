/*
 * Turns network messages into bytes and back, and holds the checks that hellos and texts go
 * through. EncodeNetMessage writes a kind byte and then the fields through the matching Write;
 * DecodeNetMessage takes the kind byte off and lets Read rebuild the message. Input messages have
 * their own codec and are split off first in both directions. There are no field names on the
 * wire, so each Write and its case in Read must agree on order and widths. Decoding gives a whole
 * valid message or nothing, except for a hello of another protocol version, which comes back with
 * its versions only.
 */
#include "net/protocol.h"

#include <algorithm>
#include <type_traits>

#include "net/wire.h"

namespace {
// The first byte of each packet. The values must differ from one another and from
// kInputMessageKind, which DecodeNetMessage tests before it looks at these.
enum Kind : std::uint8_t {
    kHello = 0x48,      // H
    kRefusal = 0x52,    // R
    kLobby = 0x4C,      // L
    kSeatRequest = 0x43,  // C
    kReady = 0x59,      // Y
    kStart = 0x53,      // S
    kStateHash = 0x58,  // X
    kLeave = 0x51,      // Q
    kHandOver = 0x4F,   // O
    kOutOfStep = 0x44,  // D
    kCourseState = 0x4B,  // K
    kCoursePiece = 0x50,  // P
};
// 1073741824, about half of what an int holds, so that sums with a frame number taken from the
// network have room before they overflow.
constexpr int kMaxFrame = 1 << 30;
constexpr std::size_t kMaxVersionBytes = 32;

void WriteSeat(WireWriter& out, const LobbySeat& seat) {
    // Shifted by one to fit an unsigned byte: no owner (-1) goes as 0, the host (0) as 1. ReadSeat
    // takes the one off again.
    out.U8(static_cast<std::uint32_t>(seat.owner + 1));
    out.U8(static_cast<std::uint32_t>(seat.driver));
    out.U8(static_cast<std::uint32_t>(seat.sushi));
    out.U8(seat.freeSteering ? 1 : 0);
}

LobbySeat ReadSeat(WireReader& in) {
    LobbySeat seat;
    seat.owner = in.Ranged(in.U8(), 0, kMaxMachines) - 1;
    // The range is applied to the number before the cast, so that the enum gets one of its own
    // values.
    seat.driver = static_cast<SeatDriver>(in.Ranged(in.U8(), 0, static_cast<int>(SeatDriver::ComStrong)));
    seat.sushi = in.Ranged(in.U8(), 0, kSushiKinds - 1);
    seat.freeSteering = in.Ranged(in.U8(), 0, 1) == 1;
    return seat;
}

bool Flag(WireReader& in) { return in.Ranged(in.U8(), 0, 1) == 1; }

// Unclean text only lowers the flag and reading goes on. The flag is never raised here, so one
// flag serves all the texts of a message.
std::string CleanText(WireReader& in, std::size_t maxLength, bool& clean) {
    std::string text = in.Text(maxLength);
    if (!IsCleanText(text)) clean = false;
    return text;
}

void Write(WireWriter& out, const HelloMessage& hello) {
    out.U8(kHello);
    // The version first, so that any later change of layout still reads it.
    out.U32(hello.protocolVersion);
    out.Text(hello.gameVersion);
    out.Text(hello.machineName);
    // The count and the loop below share the cap. If they differed, the reader would take hashes
    // for other fields or find bytes left over; courses past kMaxCourses are simply not sent.
    out.U8(static_cast<std::uint32_t>(std::min<std::size_t>(hello.courseHashes.size(), kMaxCourses)));
    for (std::size_t k = 0; k < hello.courseHashes.size() && k < kMaxCourses; ++k) out.U64(hello.courseHashes[k]);
}
void Write(WireWriter& out, const RefusalMessage& refusal) {
    out.U8(kRefusal);
    out.Text(refusal.reason);
}
void Write(WireWriter& out, const LobbyMessage& lobby) {
    out.U8(kLobby);
    // The version comes right after the kind so that a reader of another protocol can stop before
    // a layout it does not know.
    out.U32(kProtocolVersion);
    out.U8(static_cast<std::uint32_t>(lobby.yourMachine));
    out.U64(lobby.courseHash);
    out.Text(lobby.courseName);
    out.U8(static_cast<std::uint32_t>(lobby.laps));
    // Seats and machines go without a count, since both arrays have a fixed size. Changing
    // kSeatCount or kMaxMachines therefore changes the layout.
    for (const LobbySeat& seat : lobby.seats) WriteSeat(out, seat);
    for (const LobbyMachine& machine : lobby.machines) {
        out.U8(machine.present ? 1 : 0);
        out.Text(machine.name);
        out.U16(static_cast<std::uint32_t>(machine.pingMs));
        out.U8(machine.ready ? 1 : 0);
        out.U8(static_cast<std::uint32_t>(machine.course));
        out.U8(static_cast<std::uint32_t>(machine.receivedPercent));
    }
}
void Write(WireWriter& out, const SeatRequestMessage& request) {
    out.U8(kSeatRequest);
    out.U8(static_cast<std::uint32_t>(request.kind));
    out.U8(static_cast<std::uint32_t>(request.seat));
    out.U8(static_cast<std::uint32_t>(request.sushi));
    out.U8(request.freeSteering ? 1 : 0);
}
void Write(WireWriter& out, const ReadyMessage& ready) {
    out.U8(kReady);
    out.U8(ready.ready ? 1 : 0);
}
void Write(WireWriter& out, const StartMessage& start) {
    out.U8(kStart);
    out.U32(kProtocolVersion);
    out.U64(start.seed);
    out.U64(start.courseHash);
    out.U8(static_cast<std::uint32_t>(start.laps));
    for (const LobbySeat& seat : start.seats) WriteSeat(out, seat);
}
void Write(WireWriter& out, const StateHashMessage& report) {
    out.U8(kStateHash);
    out.U32(static_cast<std::uint32_t>(report.frame));
    out.U64(report.hash);
}
void Write(WireWriter& out, const HandOverMessage& handOver) {
    out.U8(kHandOver);
    // A set of seats, one bit each: seats 0 and 2 go as 1 + 4 = 5.
    out.U8(handOver.seats);
    out.U32(static_cast<std::uint32_t>(handOver.fromFrame));
}
void Write(WireWriter& out, const OutOfStepMessage& outOfStep) {
    out.U8(kOutOfStep);
    out.U8(static_cast<std::uint32_t>(outOfStep.machine));
    out.U32(static_cast<std::uint32_t>(outOfStep.frame));
}
void Write(WireWriter& out, const CourseStateMessage& state) {
    out.U8(kCourseState);
    out.U64(state.courseHash);
    out.U8(static_cast<std::uint32_t>(state.state));
    out.U32(state.receivedBytes);
}
void Write(WireWriter& out, const CoursePieceMessage& piece) {
    out.U8(kCoursePiece);
    out.U64(piece.courseHash);
    out.U32(piece.totalBytes);
    out.U32(piece.offset);
    out.Block(piece.bytes);
}
void Write(WireWriter& out, const LeaveMessage&) { out.U8(kLeave); }

// The caller has already read the kind byte. Fields are not checked for failure one by one; the
// test at the end catches a bad read, so until then values can't be relied on.
std::optional<NetMessage> Read(WireReader& in, std::uint8_t kind) {
    bool clean = true;
    NetMessage message;
    switch (kind) {
        case kHello: {
            HelloMessage hello;
            hello.protocolVersion = in.U32();
            // Another protocol's hello is still read as far as its versions,
            // so the refusal can say what differs.
            hello.gameVersion = CleanText(in, kMaxVersionBytes, clean);
            if (hello.protocolVersion == kProtocolVersion) {
                hello.machineName = CleanText(in, kMaxNameBytes, clean);
                const int courses = in.Ranged(in.U8(), 0, kMaxCourses);
                // Stops at the first failed read, so a short packet does not fill the list with
                // hashes that were never sent.
                for (int k = 0; k < courses && in.Ok(); ++k) hello.courseHashes.push_back(in.U64());
            } else {
                // What follows the version text has an unknown layout, so this way out skips the
                // test for leftover bytes at the end and must check the reader and the text
                // itself. The name and the courses stay empty.
                if (!in.Ok() || !clean) return std::nullopt;
                return hello;
            }
            message = hello;
            break;
        }
        case kRefusal:
            message = RefusalMessage{CleanText(in, kMaxReasonBytes, clean)};
            break;
        case kLobby: {
            if (in.U32() != kProtocolVersion) return std::nullopt;
            LobbyMessage lobby;
            lobby.yourMachine = in.Ranged(in.U8(), 0, kMaxMachines - 1);
            lobby.courseHash = in.U64();
            lobby.courseName = CleanText(in, kMaxCourseNameBytes, clean);
            lobby.laps = in.Ranged(in.U8(), kMinLaps, kMaxLaps);
            // Seats come before machines on the wire, so whether an owner is present can only be
            // tested once both are read. That test asks in.Ok() before it uses an owner as an
            // index.
            for (LobbySeat& seat : lobby.seats) seat = ReadSeat(in);
            for (LobbyMachine& machine : lobby.machines) {
                machine.present = Flag(in);
                machine.name = CleanText(in, kMaxNameBytes, clean);
                machine.pingMs = in.U16();
                machine.ready = Flag(in);
                machine.course = static_cast<CourseHolding>(in.Ranged(in.U8(), 0, static_cast<int>(CourseHolding::Lacks)));
                machine.receivedPercent = in.Ranged(in.U8(), 0, 100);
            }
            // Every owned seat belongs to a machine that is there.
            for (const LobbySeat& seat : lobby.seats)
                if (seat.owner != kNoMachine && in.Ok() && !lobby.machines[static_cast<std::size_t>(seat.owner)].present)
                    return std::nullopt;
            message = lobby;
            break;
        }
        case kSeatRequest: {
            SeatRequestMessage request;
            // The upper limit is a plain number here, so a kind added to the enum needs it raised.
            request.kind = static_cast<SeatRequestMessage::Kind>(in.Ranged(in.U8(), 0, 2));
            request.seat = in.Ranged(in.U8(), 0, kSeatCount - 1);
            request.sushi = in.Ranged(in.U8(), 0, kSushiKinds - 1);
            request.freeSteering = Flag(in);
            message = request;
            break;
        }
        case kReady:
            message = ReadyMessage{Flag(in)};
            break;
        case kStart: {
            if (in.U32() != kProtocolVersion) return std::nullopt;
            StartMessage start;
            start.seed = in.U64();
            start.courseHash = in.U64();
            start.laps = in.Ranged(in.U8(), kMinLaps, kMaxLaps);
            for (LobbySeat& seat : start.seats) seat = ReadSeat(in);
            message = start;
            break;
        }
        case kStateHash: {
            StateHashMessage report;
            // Clearing the top bit keeps the cast to int from going negative; the range then holds
            // the frame to kMaxFrame.
            report.frame = in.Ranged(static_cast<int>(in.U32() & 0x7FFFFFFF), 0, kMaxFrame);
            report.hash = in.U64();
            message = report;
            break;
        }
        case kHandOver: {
            HandOverMessage handOver;
            // At least one bit must be set, as handing over no seat means nothing; with four seats
            // the highest set is 15.
            handOver.seats = static_cast<unsigned>(in.Ranged(in.U8(), 1, (1 << kSeatCount) - 1));
            handOver.fromFrame = in.Ranged(static_cast<int>(in.U32() & 0x7FFFFFFF), 0, kMaxFrame);
            message = handOver;
            break;
        }
        case kOutOfStep: {
            OutOfStepMessage outOfStep;
            // Starts at 1, so the host, machine 0, can't be named here.
            outOfStep.machine = in.Ranged(in.U8(), 1, kMaxMachines - 1);
            outOfStep.frame = in.Ranged(static_cast<int>(in.U32() & 0x7FFFFFFF), 0, kMaxFrame);
            message = outOfStep;
            break;
        }
        case kCourseState: {
            CourseStateMessage state;
            state.courseHash = in.U64();
            state.state = static_cast<CourseStateMessage::State>(
                in.Ranged(in.U8(), 0, static_cast<int>(CourseStateMessage::State::Refused)));
            state.receivedBytes = static_cast<std::uint32_t>(
                in.Ranged(static_cast<int>(in.U32() & 0x7FFFFFFF), 0, static_cast<int>(kMaxCoursePackageBytes)));
            message = state;
            break;
        }
        case kCoursePiece: {
            CoursePieceMessage piece;
            piece.courseHash = in.U64();
            // Both stay unsigned and unranged until the test below. It makes sure that offset is
            // less than total before subtracting, so the difference can't wrap: with a total of
            // 1000 and an offset of 900, up to 100 bytes pass. Whether pieces overlap or come in
            // order is not looked at here.
            const std::uint32_t total = in.U32();
            const std::uint32_t offset = in.U32();
            piece.bytes = in.Block(kCoursePieceBytes);
            // A piece of something that fits, lying inside it.
            if (total == 0 || total > kMaxCoursePackageBytes || offset >= total || piece.bytes.empty() ||
                piece.bytes.size() > total - offset)
                return std::nullopt;
            piece.totalBytes = total;
            piece.offset = offset;
            message = piece;
            break;
        }
        case kLeave:
            message = LeaveMessage{};
            break;
        default:
            return std::nullopt;
    }
    // The one gate for all the cases that break out of the switch: the reader must have finished
    // the packet, and every text must have been clean.
    if (!in.Finished() || !clean) return std::nullopt;
    return message;
}
}  // namespace

std::vector<std::uint8_t> EncodeNetMessage(const NetMessage& message) {
    // Inputs leave here, so the visit below never meets them.
    if (const auto* inputs = std::get_if<InputMessage>(&message)) return EncodeInputMessage(*inputs);
    WireWriter out;
    std::visit(
        [&out](const auto& body) {
            // The visitor is compiled for every type the variant can hold, and there is no Write
            // for InputMessage; without this test it would not build.
            if constexpr (!std::is_same_v<std::decay_t<decltype(body)>, InputMessage>) Write(out, body);
        },
        message);
    return out.Bytes();
}

std::optional<NetMessage> DecodeNetMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    if (bytes[0] == kInputMessageKind) {
        // This decoder gets the whole packet, kind byte included, unlike Read below.
        std::optional<InputMessage> inputs = DecodeInputMessage(bytes);
        if (!inputs) return std::nullopt;
        return NetMessage{std::move(*inputs)};
    }
    WireReader in(bytes);
    const std::uint8_t kind = in.U8();
    return Read(in, kind);
}

// An empty result means the two can play together. Differences are joined by "; ", seen from the
// side of mine.
std::string HelloMismatch(const HelloMessage& mine, const HelloMessage& theirs) {
    std::string differences;
    auto add = [&differences](const std::string& what) {
        differences += differences.empty() ? what : "; " + what;
    };
    if (mine.gameVersion != theirs.gameVersion)
        add("game version " + mine.gameVersion + " here, " + theirs.gameVersion + " there");
    // With different protocols the courses are not compared: Read leaves them out of such a hello,
    // and every list would seem to differ.
    if (mine.protocolVersion != theirs.protocolVersion)
        add("network protocol " + std::to_string(mine.protocolVersion) + " here, " +
            std::to_string(theirs.protocolVersion) + " there");
    else {
        // Courses are compared by position and counted from 1 in the text. With 4 here and 3
        // there, the second unlike, it reads "course 2 file differs; 4 courses here, 3 there".
        const std::size_t common = std::min(mine.courseHashes.size(), theirs.courseHashes.size());
        for (std::size_t course = 0; course < common; ++course)
            if (mine.courseHashes[course] != theirs.courseHashes[course])
                add("course " + std::to_string(course + 1) + " file differs");
        if (mine.courseHashes.size() != theirs.courseHashes.size())
            add(std::to_string(mine.courseHashes.size()) + " courses here, " +
                std::to_string(theirs.courseHashes.size()) + " there");
    }
    return differences;
}

std::uint64_t HashBytes(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    // The product wraps at 64 bits. Since each byte is mixed in before the multiplication, the
    // order of the bytes counts; empty input gives the starting value. Machines agree on a hash
    // only while both constants are the same on each.
    for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// Accepts well-formed UTF-8 without the control characters below 0x20 or 0x7F, so tabs and line
// breaks are refused too. Empty text is clean.
bool IsCleanText(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t code = lead;
        if (lead < 0x20 || lead == 0x7F) return false;
        if (lead >= 0x80) {
            // The lead byte tells how many bytes follow and holds the top bits of the code point.
            // 0x80 to 0xBF can't lead, 0xC0 and 0xC1 could only begin overlong forms, and anything
            // above 0xF4 lies past Unicode.
            if (lead >= 0xC2 && lead <= 0xDF) extra = 1, code = lead & 0x1F;
            else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, code = lead & 0x0F;
            else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, code = lead & 0x07;
            else return false;
        }
        // The bytes left, lead included, must outnumber the ones to follow, or the loop below
        // would read past the end: a text ending in E3 81 has 2 left and needs 3.
        if (text.size() - i <= static_cast<std::size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode are refused.
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}
