#include "net/input_message.h"

#include <cmath>
#include <numbers>

#include "net/wire.h"

namespace {
constexpr std::uint8_t kDirectionBit = 1u << kActionCount;
constexpr double kTurn = 2.0 * std::numbers::pi;
constexpr int kMaxFrame = 1 << 30;
}  // namespace

WireControls ToWire(const SeatControls& controls) {
    WireControls wire;
    for (int action = 0; action < kActionCount; ++action)
        if (controls.holdFrames[action] > 0) wire.held |= static_cast<std::uint8_t>(1u << action);
    if (controls.directionActive) {
        wire.held |= kDirectionBit;
        const double turns = std::fmod(controls.directionAngle / kTurn, 1.0);
        wire.angle = static_cast<std::uint16_t>(std::lround((turns < 0.0 ? turns + 1.0 : turns) * 65536.0) & 0xFFFF);
    }
    return wire;
}

SeatControls FromWire(const WireControls& wire) {
    SeatControls controls;
    for (int action = 0; action < kActionCount; ++action) controls.holdFrames[action] = (wire.held >> action) & 1;
    controls.directionActive = (wire.held & kDirectionBit) != 0;
    controls.directionAngle = controls.directionActive ? wire.angle * (kTurn / 65536.0) : -1.0;
    return controls;
}

std::vector<std::uint8_t> EncodeInputMessage(const InputMessage& message) {
    WireWriter out;
    out.U8(kInputMessageKind);
    out.U32(static_cast<std::uint32_t>(message.acknowledgedFrame + 1));
    out.U8(static_cast<std::uint32_t>(message.seats.size()));
    for (const SeatInputs& seat : message.seats) {
        out.U8(static_cast<std::uint32_t>(seat.seat));
        out.U32(static_cast<std::uint32_t>(seat.firstFrame));
        std::vector<std::pair<int, WireControls>> runs;
        for (const WireControls& frame : seat.frames) {
            if (!runs.empty() && runs.back().second == frame && runs.back().first < 255) runs.back().first += 1;
            else runs.push_back({1, frame});
        }
        out.U8(static_cast<std::uint32_t>(runs.size()));
        for (const auto& [length, controls] : runs) {
            out.U8(static_cast<std::uint32_t>(length));
            out.U8(controls.held);
            if (controls.held & kDirectionBit) out.U16(controls.angle);
        }
    }
    return out.Bytes();
}

std::optional<InputMessage> DecodeInputMessage(std::span<const std::uint8_t> bytes) {
    WireReader in(bytes);
    if (in.U8() != kInputMessageKind) return std::nullopt;
    InputMessage message;
    message.acknowledgedFrame = in.Ranged(static_cast<int>(in.U32() & 0x7FFFFFFF), 0, kMaxFrame) - 1;
    const int seatCount = in.Ranged(in.U8(), 0, kSeatCount);
    unsigned seen = 0;
    for (int i = 0; i < seatCount && in.Ok(); ++i) {
        SeatInputs seat;
        seat.seat = in.Ranged(in.U8(), 0, kSeatCount - 1);
        if (seen & (1u << seat.seat)) return std::nullopt;
        seen |= 1u << seat.seat;
        seat.firstFrame = in.Ranged(static_cast<int>(in.U32() & 0x7FFFFFFF), 0, kMaxFrame);
        const int runCount = in.Ranged(in.U8(), 0, kMaxFramesPerMessage);
        for (int run = 0; run < runCount && in.Ok(); ++run) {
            const int length = in.Ranged(in.U8(), 1, kMaxFramesPerMessage);
            WireControls controls;
            controls.held = static_cast<std::uint8_t>(in.Ranged(in.U8(), 0, (kDirectionBit << 1) - 1));
            if (controls.held & kDirectionBit) controls.angle = in.U16();
            if (static_cast<int>(seat.frames.size()) + length > kMaxFramesPerMessage) return std::nullopt;
            seat.frames.insert(seat.frames.end(), static_cast<std::size_t>(length), controls);
        }
        message.seats.push_back(std::move(seat));
    }
    if (!in.Finished()) return std::nullopt;
    return message;
}
