/*
 * Writes each input frame as its difference from a predicted one, and reads it back by making the
 * same prediction. Append puts out a flag word and the clock step, then the controls of seats that
 * broke the prediction, then the angles that changed; Next reads in that same order. Both sides
 * keep the last frame in previous_, so a stream can only be decoded from its start, frame by
 * frame. A change to the order or the prediction changes the format for both.
 */
#include "replay/frame_codec.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {
// The frame's flag word: bit 0 the leave key, bits 1..4 a seat whose actions
// or direction flag changed other than by counting on, bits 5..8 a seat
// whose angle changed.
constexpr unsigned kLeaveBit = 1u;
constexpr int kControlsShift = 1;
// Four bits lie between the two shifts, one per seat; a fifth seat's controls bit would land on
// the first angle bit.
constexpr int kAngleShift = 5;
// Bit 9: the players chose to leave from the pause menu.
constexpr unsigned kLeaveChosenBit = 1u << 9;
constexpr unsigned kAllFlags = (1u << 10) - 1;
// A changed seat's byte: six held bits, the direction flag, and whether the
// hold counts follow in full (they could not be told from the held bits).
constexpr std::uint8_t kDirectionBit = 1u << 6;
constexpr std::uint8_t kCountsBit = 1u << 7;

// Folds the sign into the lowest bit so that small steps either way stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3.
std::uint64_t ZigZag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
std::int64_t UnZigZag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// Seven bits per byte, lowest first, the top bit set while more follow: 300 goes out as AC 02 in
// hex.
void PutVarint(std::uint64_t value, std::string& out) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// One more, stopping at the largest int: a count that ran that far (only a
// damaged stream holds one) cannot overflow.
int CountOn(int previous) { return previous < INT_MAX ? previous + 1 : INT_MAX; }

// The count a held action runs up by itself: one more each frame it stays held.
int ContinuedCount(int previous, bool held) { return held ? (previous > 0 ? CountOn(previous) : 1) : 0; }

// The frame a seat gives when nothing changes: held actions count on.
SeatControls Continued(const SeatControls& previous) {
    // The copy also carries the direction flag and angle over, so a seat without flags needs no
    // further bytes.
    SeatControls next = previous;
    for (int a = 0; a < kActionCount; ++a)
        next.holdFrames[a] = previous.holdFrames[a] > 0 ? CountOn(previous.holdFrames[a]) : 0;
    return next;
}

bool SameControls(const SeatControls& a, const SeatControls& b) {
    return std::memcmp(a.holdFrames, b.holdFrames, sizeof a.holdFrames) == 0 && a.directionActive == b.directionActive;
}

// True when the held bits alone let the decoder rebuild the counts. A count going from 5 to 6, or
// to 0, follows; 5 to 1, a fresh press with no released frame between, does not.
bool CountsFollowHeldBits(const SeatControls& previous, const SeatControls& now) {
    for (int a = 0; a < kActionCount; ++a)
        if (now.holdFrames[a] != ContinuedCount(previous.holdFrames[a], now.holdFrames[a] > 0)) return false;
    return true;
}

// Compares bits, not values: 0.0 and -0.0 differ and must be written, while a NaN equals itself
// and is not sent again each frame.
bool SameAngle(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
}  // namespace

bool IsPlayableFrame(const RaceInputFrame& frame) {
    if (frame.clockMs < 0) return false;
    for (const SeatControls& seat : frame.seats) {
        for (int count : seat.holdFrames)
            if (count < 0 || count > kMostHoldFrames) return false;
        // Written as a negated test so that a NaN, which fails every comparison, is refused too.
        if (!(std::abs(seat.directionAngle) <= 2.0 * std::numbers::pi)) return false;
    }
    return true;
}

// A new decoder starts from the same idle frame, so each stream begun here needs a decoder of its
// own.
void FrameEncoder::Reset() { previous_ = RaceInputFrame{}; }

void FrameEncoder::Append(const RaceInputFrame& frame, std::string& out) {
    unsigned flags = (frame.leaveHeld ? kLeaveBit : 0) | (frame.leaveChosen ? kLeaveChosenBit : 0);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const SeatControls& now = frame.seats[seat];
        const SeatControls& before = previous_.seats[seat];
        if (!SameControls(now, Continued(before))) flags |= 1u << (kControlsShift + seat);
        if (!SameAngle(now.directionAngle, before.directionAngle)) flags |= 1u << (kAngleShift + seat);
    }
    PutVarint(flags, out);
    // Widened to 64 bits before subtracting, so clocks far apart cannot overflow. A step of 16 ms
    // becomes 32 and fits one byte.
    PutVarint(ZigZag(static_cast<std::int64_t>(frame.clockMs) - previous_.clockMs), out);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!(flags & (1u << (kControlsShift + seat)))) continue;
        const SeatControls& now = frame.seats[seat];
        const bool countsInFull = !CountsFollowHeldBits(previous_.seats[seat], now);
        std::uint8_t bits = 0;
        // Action a takes bit a, so a seventh action would collide with the direction bit.
        for (int a = 0; a < kActionCount; ++a)
            if (now.holdFrames[a] > 0) bits |= static_cast<std::uint8_t>(1u << a);
        if (now.directionActive) bits |= kDirectionBit;
        if (countsInFull) bits |= kCountsBit;
        out.push_back(static_cast<char>(bits));
        if (countsInFull)
            for (int a = 0; a < kActionCount; ++a) PutVarint(ZigZag(now.holdFrames[a]), out);
    }
    // Angles follow in a loop of their own, after the controls of all seats; the decoder relies on
    // that.
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!(flags & (1u << (kAngleShift + seat)))) continue;
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(frame.seats[seat].directionAngle);
        // Low byte first by shifting, so the stream does not depend on the machine's byte order.
        for (int byte = 0; byte < 8; ++byte) out.push_back(static_cast<char>(bits >> (8 * byte)));
    }
    previous_ = frame;
}

bool FrameDecoder::ReadByte(std::uint8_t& value) {
    if (position_ >= bytes_->size()) return false;
    value = static_cast<std::uint8_t>((*bytes_)[position_++]);
    return true;
}

// Rebuilds what PutVarint wrote. Ten bytes cover 64 bits; if the tenth still announces another,
// the value is refused.
bool FrameDecoder::ReadVarint(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        std::uint8_t byte;
        if (!ReadByte(byte)) return false;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

bool FrameDecoder::Next(RaceInputFrame& out) {
    std::uint64_t flags, clockStep;
    // Flag bits outside the known ten are refused, since nothing here says what bytes they would
    // bring.
    if (!ReadVarint(flags) || flags > kAllFlags || !ReadVarint(clockStep)) return false;
    const std::int64_t clock = static_cast<std::int64_t>(previous_.clockMs) + UnZigZag(clockStep);
    if (clock < INT32_MIN || clock > INT32_MAX) return false;
    RaceInputFrame frame;
    frame.clockMs = static_cast<int>(clock);
    frame.leaveHeld = flags & kLeaveBit;
    frame.leaveChosen = flags & kLeaveChosenBit;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const SeatControls& before = previous_.seats[seat];
        SeatControls& now = frame.seats[seat];
        // Starts from the encoder's prediction; the bytes below only replace what differed.
        now = Continued(before);
        if (!(flags & (1u << (kControlsShift + seat)))) continue;
        std::uint8_t bits;
        if (!ReadByte(bits)) return false;
        now.directionActive = bits & kDirectionBit;
        for (int a = 0; a < kActionCount; ++a) {
            const bool held = bits & (1u << a);
            if (!(bits & kCountsBit)) {
                now.holdFrames[a] = ContinuedCount(before.holdFrames[a], held);
                continue;
            }
            std::uint64_t count;
            if (!ReadVarint(count)) return false;
            const std::int64_t value = UnZigZag(count);
            // A count must agree with its held bit: 6 needs the bit set, 0 or a negative count
            // needs it clear.
            if (value < INT32_MIN || value > INT32_MAX || (value > 0) != held) return false;
            now.holdFrames[a] = static_cast<int>(value);
        }
    }
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!(flags & (1u << (kAngleShift + seat)))) continue;
        std::uint64_t bits = 0;
        for (int byte = 0; byte < 8; ++byte) {
            std::uint8_t value;
            if (!ReadByte(value)) return false;
            bits |= static_cast<std::uint64_t>(value) << (8 * byte);
        }
        frame.seats[seat].directionAngle = std::bit_cast<double>(bits);
    }
    // Reached only once the whole frame has been read, so a failed call leaves out and previous_
    // as they were. The bytes it consumed stay consumed, so decoding cannot resume after a
    // failure.
    previous_ = frame;
    out = frame;
    return true;
}
