/*
 * Turns a driven lap into the bytes of a ghost file and back, and names that file. EncodeGhost
 * lays out a short header and three floats per point for PackFile; DecodeGhost unpacks and leaves
 * the checking to DecodeGhostPayload. Both sides must agree on field order and widths.
 */
#include "replay/ghost_path.h"

#include <cmath>

#include "course/course_data.h"
#include "race/course_file_reader.h"
#include "race/course_list.h"
#include "replay/packed_file.h"

namespace {
constexpr char kMagic[5] = "ZGHO";
// The header fields take 1 + 8 + 4 + 1 + 4 = 18 bytes, within the 32 allowed; a point takes 12.
constexpr std::uint32_t kMaxPayload = 32 + kGhostMaxPoints * 12;
}  // namespace

std::string EncodeGhost(const GhostPath& ghost) {
    std::string payload;
    payload.reserve(32 + ghost.points.size() * 12);
    PutUint(payload, static_cast<std::uint64_t>(ghost.courseIndex), 1);
    PutUint(payload, ghost.courseHash, 8);
    PutUint(payload, static_cast<std::uint32_t>(ghost.lapMs), 4);
    PutUint(payload, static_cast<std::uint64_t>(ghost.sushi), 1);
    PutUint(payload, ghost.points.size(), 4);
    for (const GhostPoint& point : ghost.points) {
        PutFloat(payload, point.x);
        PutFloat(payload, point.z);
        PutFloat(payload, point.heading);
    }
    return PackFile(kMagic, kGhostFormatVersion, payload);
}

bool DecodeGhost(const std::string& bytes, GhostPath& ghost) {
    std::string payload;
    if (UnpackFile(bytes, kMagic, kGhostFormatVersion, kMaxPayload, payload) != Unpacked::Ok) return false;
    return DecodeGhostPayload(payload, ghost);
}

bool DecodeGhostPayload(const std::string& payload, GhostPath& ghost) {
    if (payload.size() > kMaxPayload) return false;
    ByteReader in(payload);
    std::uint64_t course, hash, lapMs, sushi, count;
    // The rest must be exactly count * 12 bytes, 24 for two points, so the unchecked Float reads
    // below cannot run out.
    if (!in.Uint(course, 1) || course >= kMaxCourses || !in.Uint(hash, 8) || !in.Uint(lapMs, 4) ||
        lapMs == 0 || lapMs >= static_cast<std::uint64_t>(NoTime) || !in.Uint(sushi, 1) || sushi > 3 ||
        !in.Uint(count, 4) || count == 0 || count > kGhostMaxPoints || in.Left() != count * 12)
        return false;
    GhostPath read;
    read.courseIndex = static_cast<int>(course);
    read.courseHash = hash;
    read.lapMs = static_cast<int>(lapMs);
    read.sushi = static_cast<int>(sushi);
    read.points.resize(count);
    for (GhostPoint& point : read.points) {
        in.Float(point.x);
        in.Float(point.z);
        in.Float(point.heading);
        if (!std::isfinite(point.x) || !std::isfinite(point.z) || !std::isfinite(point.heading)) return false;
    }
    // Handed over only when every point has passed, so a refused payload leaves the caller's ghost
    // untouched.
    ghost = std::move(read);
    return true;
}

// Low course numbers name the file directly, as in ghost-0.zgh; later ones use the course file's
// hash, which does not depend on the number.
std::string GhostFilePath(int courseIndex, std::uint64_t courseHash) {
    if (courseIndex < kBestLapFileCourses) return "Data/Replay/ghost-" + std::to_string(courseIndex) + ".zgh";
    return "Data/Replay/ghost-" + CourseHashText(courseHash) + ".zgh";
}
