#include "net/input_message.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "net/wire.h"

namespace {
constexpr std::uint8_t kDirectionBit = 1u << kActionCount;
constexpr double kTurn = 2.0 * std::numbers::pi;
constexpr int kMaxFrame = 1 << 30;
constexpr std::uint8_t kStepBit = 0x80;
constexpr int kHalfTurn = kWireAngleSteps / 2;
constexpr int kLargestStep = 63;
}  // namespace

WireControls ToWire(const SeatControls& controls) {
    WireControls wire;
    for (int action = 0; action < kActionCount; ++action)
        if (controls.holdFrames[action] > 0) wire.held |= static_cast<std::uint8_t>(1u << action);
    if (controls.directionActive) {
        wire.held |= kDirectionBit;
        const double turns = std::fmod(controls.directionAngle / kTurn, 1.0);
        wire.angle = static_cast<std::uint16_t>(std::lround((turns < 0.0 ? turns + 1.0 : turns) * kWireAngleSteps) %
                                                kWireAngleSteps);
    }
    return wire;
}

SeatControls FromWire(const WireControls& wire) {
    SeatControls controls;
    for (int action = 0; action < kActionCount; ++action) controls.holdFrames[action] = (wire.held >> action) & 1;
    controls.directionActive = (wire.held & kDirectionBit) != 0;
    controls.directionAngle = controls.directionActive ? wire.angle * (kTurn / kWireAngleSteps) : -1.0;
    return controls;
}

// Layout: kind; the sender's frame as a varint; a byte with a bit per
// acknowledged seat and, per such seat, its frame as a zigzag varint from the
// sender's frame; the seat count; per seat a byte (seat, run count - 1 above
// it), its first frame as a zigzag varint from the sender's frame, and its
// runs. A run is one step byte (top bit set: one frame holding what the run
// before held, the direction turned by the low seven bits, zigzag); or the
// held bits and a step byte (one frame, new held bits, a direction turned
// by up to 63); or the held bits, a length byte and, while a direction is
// held, the zigzag varint of its turn from the seat's last direction in this
// message (0 before the first). Turns are the short way round, within half a
// turn.
namespace {
std::uint32_t ZigZag(std::int32_t value) {
    return (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value < 0 ? -1 : 0);
}
std::int32_t UnZigZag(std::uint32_t value) {
    return static_cast<std::int32_t>(value >> 1) ^ -static_cast<std::int32_t>(value & 1);
}

int Turn(std::uint16_t from, std::uint16_t to) {
    return (to - from + kHalfTurn + kWireAngleSteps) % kWireAngleSteps - kHalfTurn;
}
std::uint16_t Turned(std::uint16_t from, int turn) {
    return static_cast<std::uint16_t>((from + turn + kWireAngleSteps) % kWireAngleSteps);
}

std::vector<std::pair<int, WireControls>> Runs(const std::vector<WireControls>& frames) {
    std::vector<std::pair<int, WireControls>> runs;
    for (const WireControls& frame : frames) {
        if (!runs.empty() && runs.back().second == frame && runs.back().first < 255) runs.back().first += 1;
        else runs.push_back({1, frame});
    }
    return runs;
}

// A frame written as its distance from the sender's; nothing outside
// [0, kMaxFrame] is accepted.
int ReadFrameNear(WireReader& in, int senderFrame) {
    const std::int64_t frame = static_cast<std::int64_t>(senderFrame) + UnZigZag(in.Varint());
    return in.Ranged(static_cast<int>(std::clamp<std::int64_t>(frame, -1, kMaxFrame + 1)), 0, kMaxFrame);
}

void WriteRuns(WireWriter& out, const std::vector<std::pair<int, WireControls>>& runs) {
    const WireControls* before = nullptr;
    std::uint16_t lastAngle = 0;
    for (const auto& [length, controls] : runs) {
        const bool pointing = (controls.held & kDirectionBit) != 0;
        const int turn = Turn(lastAngle, controls.angle);
        const bool smallTurn = pointing && std::abs(turn) <= kLargestStep;
        if (length == 1 && smallTurn && before && before->held == controls.held) {
            out.U8(kStepBit | ZigZag(turn));
        } else if (length == 1 && smallTurn) {
            // A flick of a key: the held bits, then the turn in a step byte.
            out.U8(controls.held);
            out.U8(kStepBit | ZigZag(turn));
        } else {
            out.U8(controls.held);
            out.U8(static_cast<std::uint32_t>(length));
            if (pointing) out.Varint(ZigZag(turn));
        }
        if (pointing) lastAngle = controls.angle;
        before = &controls;
    }
}

// False when the runs are malformed or hold more than a message may.
bool ReadRuns(WireReader& in, int runCount, std::vector<WireControls>& frames) {
    std::optional<WireControls> before;
    std::uint16_t lastAngle = 0;
    for (int run = 0; run < runCount && in.Ok(); ++run) {
        const std::uint8_t lead = in.U8();
        WireControls controls;
        int length = 1;
        if (lead & kStepBit) {
            if (!before || !(before->held & kDirectionBit)) return false;
            controls.held = before->held;
            controls.angle = Turned(lastAngle, UnZigZag(lead & ~kStepBit));
        } else if (const std::uint8_t second = in.U8(); second & kStepBit) {
            controls.held = lead;
            if (!(controls.held & kDirectionBit)) return false;
            controls.angle = Turned(lastAngle, UnZigZag(second & ~kStepBit));
        } else {
            controls.held = lead;
            length = in.Ranged(second, 1, kMaxFramesPerMessage);
            if (controls.held & kDirectionBit) {
                const std::uint32_t turn = in.Varint();
                if (turn >= static_cast<std::uint32_t>(kWireAngleSteps)) return false;
                controls.angle = Turned(lastAngle, UnZigZag(turn));
            }
        }
        if (controls.held & kDirectionBit) lastAngle = controls.angle;
        if (static_cast<int>(frames.size()) + length > kMaxFramesPerMessage) return false;
        frames.insert(frames.end(), static_cast<std::size_t>(length), controls);
        before = controls;
    }
    return in.Ok();
}
}  // namespace

std::vector<std::uint8_t> EncodeInputMessage(const InputMessage& message) {
    WireWriter out;
    out.U8(kInputMessageKind);
    out.Varint(static_cast<std::uint32_t>(message.senderFrame));
    unsigned acked = 0;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (message.acknowledged[static_cast<std::size_t>(seat)] >= 0) acked |= 1u << seat;
    out.U8(acked);
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (acked & (1u << seat)) out.Varint(ZigZag(message.acknowledged[static_cast<std::size_t>(seat)] - message.senderFrame));
    // A seat without frames says nothing, so it is left out.
    std::vector<const SeatInputs*> seats;
    for (const SeatInputs& seat : message.seats)
        if (!seat.frames.empty()) seats.push_back(&seat);
    out.U8(static_cast<std::uint32_t>(seats.size()));
    for (const SeatInputs* seat : seats) {
        const std::vector<std::pair<int, WireControls>> runs = Runs(seat->frames);
        // More runs than the field holds are all written anyway; the reader
        // then finds bytes left over and refuses the message, as it should.
        const int runField = std::min(static_cast<int>(runs.size()) - 1, 63);
        out.U8(static_cast<std::uint32_t>(seat->seat | (runField << 2)));
        out.Varint(ZigZag(seat->firstFrame - message.senderFrame));
        WriteRuns(out, runs);
    }
    return out.Bytes();
}

std::optional<InputMessage> DecodeInputMessage(std::span<const std::uint8_t> bytes) {
    WireReader in(bytes);
    if (in.U8() != kInputMessageKind) return std::nullopt;
    InputMessage message;
    message.senderFrame = in.Ranged(static_cast<int>(std::min<std::uint32_t>(in.Varint(), kMaxFrame + 1)), 0, kMaxFrame);
    const int acked = in.Ranged(in.U8(), 0, (1 << kSeatCount) - 1);
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (acked & (1 << seat)) message.acknowledged[static_cast<std::size_t>(seat)] = ReadFrameNear(in, message.senderFrame);
    const int seatCount = in.Ranged(in.U8(), 0, kSeatCount);
    unsigned seen = 0;
    for (int i = 0; i < seatCount && in.Ok(); ++i) {
        SeatInputs seat;
        const std::uint8_t seatField = in.U8();
        seat.seat = seatField & 0x03;
        if (seen & (1u << seat.seat)) return std::nullopt;
        seen |= 1u << seat.seat;
        seat.firstFrame = ReadFrameNear(in, message.senderFrame);
        if (!ReadRuns(in, (seatField >> 2) + 1, seat.frames)) return std::nullopt;
        message.seats.push_back(std::move(seat));
    }
    if (!in.Finished()) return std::nullopt;
    return message;
}
