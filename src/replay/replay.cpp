/*
 * Turns a recorded race into file bytes and back, checking its header, limits and frames on the
 * way in. EncodeReplay lays out the payload and PackFile frames it; ReadReplayFile passes a file's
 * bytes to DecodeReplay, which unpacks them and hands payload and version to DecodeReplayPayload.
 * The payload has no field tags, so writer and reader must keep the same order and widths. A
 * failure comes back through Refused as a fresh reading, so no half-filled replay reaches the
 * caller.
 */
#include "replay/replay.h"

#include <filesystem>
#include <system_error>

#include "platform/files/files.h"
#include "race/course_list.h"
#include "replay/frame_codec.h"
#include "replay/packed_file.h"

namespace {
constexpr char kMagic[5] = "ZRPL";
// Far above what kReplayMaxFrames of frames with every seat changing every
// frame takes, and small enough to hold in memory.
constexpr std::uint32_t kMaxPayload = 64u << 20;
constexpr std::size_t kMaxFileSize = 64u << 20;
// Must fit the single byte that holds the length; EncodeReplay cuts longer versions to this and
// ReadHeader refuses them.
constexpr std::size_t kMaxVersionLength = 64;

ReplayReading Refused(const std::string& why) {
    ReplayReading reading;
    reading.error = why;
    return reading;
}

const char* const kDamaged = "the replay file is damaged";

bool ReadHeader(ByteReader& in, ReplayHeader& header) {
    std::uint64_t length, course, hash, laps, seed;
    if (!in.Uint(length, 1) || length > kMaxVersionLength || !in.Text(header.gameVersion, length)) return false;
    // The ranges are tested on the unsigned 64-bit values, before the casts below narrow them.
    if (!in.Uint(course, 1) || course >= kMaxCourses || !in.Uint(hash, 8)) return false;
    if (!in.Uint(laps, 1) || laps < 1 || laps > kReplayMaxLaps || !in.Uint(seed, 4)) return false;
    header.courseIndex = static_cast<int>(course);
    header.courseHash = hash;
    header.laps = static_cast<std::uint32_t>(laps);
    header.seed = static_cast<std::uint32_t>(seed);
    bool anyone = false;
    for (ReplaySeat& seat : header.seats) {
        std::uint64_t sushi, steering, driver;
        if (!in.Uint(sushi, 1) || !in.Uint(steering, 1) || !in.Uint(driver, 1)) return false;
        // Sushi 0..3, or 255 for an empty seat.
        if ((sushi > 3 && sushi != 255) || steering > 1 || driver > static_cast<std::uint64_t>(SeatDriver::ComStrong))
            return false;
        seat.sushi = sushi == 255 ? -1 : static_cast<int>(sushi);
        // Stored the other way round: 0 in the file means free steering, 1 means not.
        seat.freeSteering = steering == 0;
        seat.driver = static_cast<SeatDriver>(driver);
        anyone |= seat.sushi >= 0;
    }
    // A race with every seat empty is refused.
    return anyone;
}
}  // namespace

std::string EncodeReplay(const Replay& replay) {
    const ReplayHeader& h = replay.header;
    std::string payload;
    payload.reserve(replay.frames.size() + replay.hashes.size() * 8 + 128);
    const std::string version = h.gameVersion.substr(0, kMaxVersionLength);
    PutUint(payload, version.size(), 1);
    payload += version;
    PutUint(payload, static_cast<std::uint64_t>(h.courseIndex), 1);
    PutUint(payload, h.courseHash, 8);
    PutUint(payload, h.laps, 1);
    PutUint(payload, h.seed, 4);
    for (const ReplaySeat& seat : h.seats) {
        PutUint(payload, seat.sushi < 0 ? 255 : static_cast<std::uint64_t>(seat.sushi), 1);
        PutUint(payload, seat.freeSteering ? 0 : 1, 1);
        PutUint(payload, static_cast<std::uint64_t>(seat.driver), 1);
    }
    PutUint(payload, replay.frameCount, 4);
    for (std::uint64_t hash : replay.hashes) PutUint(payload, hash, 8);
    PutUint(payload, replay.finalHash, 8);
    // An empty list writes no count at all, since the reader refuses a count of 0 and looks for
    // this block only from format 2 on. The version chosen in the PackFile call must follow the
    // same test.
    if (!replay.handOvers.empty()) {
        PutUint(payload, replay.handOvers.size(), 1);
        for (const ReplayHandOver& handOver : replay.handOvers) {
            PutUint(payload, handOver.frame, 4);
            PutUint(payload, handOver.seats, 1);
        }
    }
    // Last and without a length: the reader takes all the remaining bytes as frames.
    payload += replay.frames;

    return PackFile(kMagic, replay.handOvers.empty() ? 1 : kReplayFormatVersion, payload);
}

ReplayReading DecodeReplay(const std::string& bytes) {
    std::string payload;
    std::uint16_t version = 0;
    switch (UnpackFile(bytes, kMagic, kReplayFormatVersion, kMaxPayload, payload, &version)) {
        case Unpacked::Foreign: return Refused("not a Zarnetto replay");
        case Unpacked::Newer: return Refused("the replay was made by a newer Zarnetto; this one cannot play it");
        case Unpacked::Damaged: return Refused(kDamaged);
        case Unpacked::Ok: break;
    }
    return DecodeReplayPayload(payload, version);
}

ReplayReading DecodeReplayPayload(const std::string& payload, std::uint16_t version) {
    // This can be called without UnpackFile before it, so the limits on version and size are
    // checked again.
    if (version == 0 || version > kReplayFormatVersion || payload.size() > kMaxPayload) return Refused(kDamaged);
    ReplayReading reading;
    Replay& replay = reading.replay;
    ByteReader in(payload);
    std::uint64_t frames, hash;
    if (!ReadHeader(in, replay.header) || !in.Uint(frames, 4) || frames == 0 || frames > kReplayMaxFrames)
        return Refused(kDamaged);
    replay.frameCount = static_cast<std::uint32_t>(frames);
    // One hash for each full interval: 150 frames have hashes after 60 and 120, so hashCount is 2.
    const std::uint64_t hashCount = frames / kReplayHashInterval;
    // The added 1 is the final hash, so 150 frames need 3 * 8 = 24 bytes. With them known to be
    // there, the reserve is bounded by the payload and the hash reads below need no check.
    if (in.Left() < (hashCount + 1) * 8) return Refused(kDamaged);
    replay.hashes.reserve(hashCount);
    for (std::uint64_t i = 0; i < hashCount; ++i) {
        in.Uint(hash, 8);
        replay.hashes.push_back(hash);
    }
    in.Uint(replay.finalHash, 8);
    if (version >= 2) {
        // At most one hand-over a seat, in frame order, within the race.
        std::uint64_t count = 0, frame = 0, seats = 0;
        if (!in.Uint(count, 1) || count == 0 || count > kSeatCount) return Refused(kDamaged);
        for (std::uint64_t i = 0; i < count; ++i) {
            // ReplayPlayer::Step walks this list once and waits for a frame equal to its own
            // count, so an entry out of order or past the end would hold up itself and those after
            // it. Two entries may share a frame.
            if (!in.Uint(frame, 4) || !in.Uint(seats, 1) || frame >= frames || seats == 0 ||
                seats >= (1u << kSeatCount) || (!replay.handOvers.empty() && frame < replay.handOvers.back().frame))
                return Refused(kDamaged);
            replay.handOvers.push_back({static_cast<std::uint32_t>(frame), static_cast<unsigned>(seats)});
        }
    }
    in.Text(replay.frames, in.Left());

    // Every frame must decode to one the race can take, and the stream must
    // hold nothing more.
    FrameDecoder decoder(replay.frames);
    RaceInputFrame frame;
    for (std::uint64_t i = 0; i < frames; ++i)
        if (!decoder.Next(frame) || !IsPlayableFrame(frame)) return Refused(kDamaged);
    if (!decoder.AtEnd()) return Refused(kDamaged);
    reading.ok = true;
    return reading;
}

ReplayReading ReadReplayFile(const std::string& path) {
    std::string bytes;
    switch (ReadWholeFile(path, kMaxFileSize, bytes)) {
        case FileRead::Missing: return Refused("cannot open " + path);
        case FileRead::TooLarge: return Refused(kDamaged);
        case FileRead::Ok: break;
    }
    return DecodeReplay(bytes);
}

bool WriteReplayFile(const std::string& path, const std::string& bytes, const std::string& keepPrevious) {
    const std::filesystem::path where = path;
    std::error_code error;
    // An error here is ignored; the write below decides the result.
    std::filesystem::create_directories(where.parent_path(), error);
    return WriteFileAtomically(where.string(), bytes, keepPrevious);
}
