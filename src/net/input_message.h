#pragma once
// The per-frame inputs machines send each other. A seat's controls travel as
// the actions held and the direction pointed at, quantised so that every
// machine, the sender included, races on exactly the same values. Each
// message carries every frame the receiver has not yet acknowledged, as runs
// of equal controls, so a lost packet costs nothing and a steady hand costs
// a few bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "input/seat_controls.h"
#include "race/course_data.h"

// The controls as they travel, and as every machine races on them.
struct WireControls {
    std::uint8_t held = 0;    // bit a: action a held; bit 6: a direction is held
    std::uint16_t angle = 0;  // the direction, in 65536ths of a turn

    bool operator==(const WireControls&) const = default;
};

WireControls ToWire(const SeatControls& controls);
SeatControls FromWire(const WireControls& wire);

struct SeatInputs {
    int seat = 0;
    int firstFrame = 0;
    std::vector<WireControls> frames;  // from firstFrame on
};

struct InputMessage {
    // The last frame up to which the sender holds every input of the
    // receiver's seats; -1 before any.
    int acknowledgedFrame = -1;
    std::vector<SeatInputs> seats;
};

inline constexpr std::uint8_t kInputMessageKind = 0x49;
// No message carries more frames of a seat than this.
inline constexpr int kMaxFramesPerMessage = 64;

std::vector<std::uint8_t> EncodeInputMessage(const InputMessage& message);
// Nothing when the bytes are not a well-formed input message within limits.
std::optional<InputMessage> DecodeInputMessage(std::span<const std::uint8_t> bytes);
