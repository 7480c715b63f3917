#pragma once
// A recorded race: how it was set up, the input frames it ran on, and the
// race state's hash once a second to check a rerun against.
//
// File: "ZRPL", a 16-bit format version, the 32-bit size of the payload, then
// the payload compressed with zlib. Payload: the game version, the course
// (index and a hash of its file), laps, seed, each seat (sushi, steering,
// driver), the frame count, the hashes, the final hash and the encoded frames.
// Numbers are little-endian.
#include <cstdint>
#include <string>
#include <vector>

#include "course/course_data.h"
#include "cpu/seat_driver.h"

// Format 2 adds the hand-overs (after the final hash, before the frames: a
// count, then each one's frame and seats); a race without any is written as
// format 1, as before.
inline constexpr std::uint16_t kReplayFormatVersion = 2;
// The state hash is kept after every this many frames (a second of racing).
inline constexpr std::uint32_t kReplayHashInterval = 60;
// Limits a file must keep to: four hours of racing, laps the menus can set.
inline constexpr std::uint32_t kReplayMaxFrames = 60u * 60u * 60u * 4u;
inline constexpr std::uint32_t kReplayMaxLaps = 99;

struct ReplaySeat {
    int sushi = -1;  // SushiType, -1 for an empty seat
    bool freeSteering = true;
    SeatDriver driver = SeatDriver::Player;
};

struct ReplayHeader {
    std::string gameVersion;
    int courseIndex = 0;
    std::uint64_t courseHash = 0;  // of the course file the race ran on
    std::uint32_t laps = 1;
    std::uint32_t seed = 0;
    ReplaySeat seats[kSeatCount];
};

// From this frame (the count of frames stepped before it) on, the computer
// (中) drives the seats: their machine left a network race.
struct ReplayHandOver {
    std::uint32_t frame = 0;
    unsigned seats = 0;  // one bit per seat
    bool operator==(const ReplayHandOver&) const = default;
};

struct Replay {
    ReplayHeader header;
    std::uint32_t frameCount = 0;
    std::string frames;                 // FrameEncoder's stream
    std::vector<std::uint64_t> hashes;  // after frames 60, 120, ... (1-based)
    std::uint64_t finalHash = 0;        // after the last frame
    std::vector<ReplayHandOver> handOvers;  // in frame order
};

// The file's bytes.
std::string EncodeReplay(const Replay& replay);

struct ReplayReading {
    bool ok = false;
    Replay replay;
    std::string error;  // one line for the player when not ok
};
// Refuses, with one clear message, anything that is not a whole, undamaged
// replay of a format this game knows; every frame is checked here, so a
// replay that reads can be played to its end.
ReplayReading DecodeReplay(const std::string& bytes);
// The same for the payload alone, as a file of that format holds it once
// inflated.
ReplayReading DecodeReplayPayload(const std::string& payload, std::uint16_t version);

// Reading and writing replay files (paths as the system takes them).
ReplayReading ReadReplayFile(const std::string& path);
// Writes path atomically, keeping the file it replaces as keepPrevious (when
// not empty). Creates the folder when missing.
bool WriteReplayFile(const std::string& path, const std::string& bytes, const std::string& keepPrevious = "");
