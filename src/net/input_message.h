#pragma once
// The per-frame inputs machines send each other. A seat's controls travel as
// the actions held and the direction pointed at, quantised so that every
// machine, the sender included, races on exactly the same values. A message
// carries a stretch of frames per seat as runs of equal controls, each
// direction as its change from the one before, so a steady hand costs two
// or three bytes a run, a key flicked on and off two bytes a frame and a
// turning stick a byte a frame.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "input/seat_controls.h"
#include "course/course_data.h"

// Directions travel in steps of a 1024th of a turn (about a third of a
// degree): finer than a thumb can hold a stick, and a turning stick's change
// from one frame to the next fits in a byte.
inline constexpr int kWireAngleSteps = 1024;

// The controls as they travel, and as every machine races on them.
struct WireControls {
    std::uint8_t held = 0;    // bit a: action a held; bit 6: a direction is held
    std::uint16_t angle = 0;  // the direction, in kWireAngleSteps of a turn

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
    // The frames the sender had run when it sent this: how far ahead it is.
    int senderFrame = 0;
    // Per seat, the last frame up to which the sender holds every input of
    // that seat; -1 for none (or a seat the sender does not take from us).
    std::array<int, kSeatCount> acknowledged{-1, -1, -1, -1};
    std::vector<SeatInputs> seats;
};

inline constexpr std::uint8_t kInputMessageKind = 0x49;
// No message carries more frames of a seat than this.
inline constexpr int kMaxFramesPerMessage = 64;

std::vector<std::uint8_t> EncodeInputMessage(const InputMessage& message);
// Nothing when the bytes are not a well-formed input message within limits.
std::optional<InputMessage> DecodeInputMessage(std::span<const std::uint8_t> bytes);
