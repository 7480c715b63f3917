#pragma once
// The input frames of a race as a compact byte stream. Each frame is written
// as its difference from the frame before: a held action that goes on held,
// a direction that stays and the clock moving on take a byte or two; only
// what changed is spelled out. Decoding gives back exactly the frames that
// were encoded, hold counts and angles to the bit.
#include <cstdint>
#include <string>

#include "race/race_input.h"

// Far longer than anyone holds a key: more than 200 days of frames.
inline constexpr int kMostHoldFrames = 1 << 30;

// Whether a race can take the frame as the game makes them: the clock
// (milliseconds masked to 31 bits) not negative, hold counts from 0 to
// kMostHoldFrames, the direction angle a number within a turn either way.
// The codec itself carries any frame; a file's frames must also be playable.
bool IsPlayableFrame(const RaceInputFrame& frame);

class FrameEncoder {
public:
    // Starts a new stream (the next frame is encoded against an idle frame).
    void Reset();
    // Appends one frame to out; allocates only when out runs out of room.
    void Append(const RaceInputFrame& frame, std::string& out);

private:
    RaceInputFrame previous_;
};

class FrameDecoder {
public:
    explicit FrameDecoder(const std::string& bytes) : bytes_(&bytes) {}
    // The next frame; false when the stream ends or is damaged.
    bool Next(RaceInputFrame& frame);
    bool AtEnd() const { return position_ == bytes_->size(); }

private:
    bool ReadByte(std::uint8_t& value);
    bool ReadVarint(std::uint64_t& value);
    const std::string* bytes_;
    std::size_t position_ = 0;
    RaceInputFrame previous_;
};
