#pragma once
// The record lap of a course as a path: where the racer that set it stood
// after each frame of that lap. Kept beside the lap records as
// Data/Replay/ghost-N.zgh for course N, tied to the course file it was
// driven on.
//
// File: "ZGHO", a 16-bit format version, the 32-bit payload size, then the
// payload compressed with zlib: course index, course file hash, lap time in
// ms, sushi, point count, then each point's x, z and heading as 32-bit floats.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint16_t kGhostFormatVersion = 1;
// Ten minutes of one lap; longer laps are not kept.
inline constexpr std::uint32_t kGhostMaxPoints = 60u * 60u * 10u;

struct GhostPoint {
    float x = 0, z = 0, heading = 0;
};

struct GhostPath {
    int courseIndex = 0;
    std::uint64_t courseHash = 0;
    int lapMs = 0;
    int sushi = 0;
    std::vector<GhostPoint> points;  // one per frame of the lap
};

std::string EncodeGhost(const GhostPath& ghost);
// Nothing for a file that is not a whole, undamaged ghost of a known format.
bool DecodeGhost(const std::string& bytes, GhostPath& ghost);
// The same for the payload alone, as the file holds it once inflated.
bool DecodeGhostPayload(const std::string& payload, GhostPath& ghost);

// The ghost file of a course, under the game folder: "Data/Replay/ghost-N.zgh"
// for the first three courses, by number; for every other course by its
// file's content ("ghost-<hash in hex>.zgh"), so the list's order never matters.
std::string GhostFilePath(int courseIndex, std::uint64_t courseHash);
