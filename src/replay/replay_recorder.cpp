#include "replay/replay_recorder.h"

#include <utility>

#include "race/course.h"

namespace {
// Room for a long race up front, so recording does not touch the heap while
// the race runs: about half an hour of four busy seats.
constexpr std::size_t kFrameBytesReserve = 512 * 1024;
constexpr std::size_t kHashesReserve = 2048;

}  // namespace

ReplayHeader DescribeRace(const CCourse& course, const std::string& gameVersion) {
    ReplayHeader header;
    header.gameVersion = gameVersion;
    header.courseIndex = course.race.courseIndex;
    header.courseHash = course.CurrentCourse().fileHash;
    header.laps = course.race.lapCount;
    header.seed = course.race.raceSeed;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        ReplaySeat& s = header.seats[seat];
        s.sushi = course.cars[seat] ? course.race.sushiType[seat] : -1;
        s.freeSteering = course.IsSeatFreeSteering(seat);
        s.driver = course.race.seatDriver[seat];
    }
    return header;
}

ReplayRecorder::ReplayRecorder(std::string gameVersion, RaceEnded raceEnded)
    : gameVersion_(std::move(gameVersion)), raceEnded_(std::move(raceEnded)) {}

void ReplayRecorder::RaceStarted(const CCourse& course) {
    recording_ = !course.replaying && course.HasCourse(course.race.courseIndex) &&
                 course.race.lapCount >= 1 && course.race.lapCount <= kReplayMaxLaps;
    if (!recording_) return;
    current_.header = DescribeRace(course, gameVersion_);
    current_.frameCount = 0;
    current_.frames.clear();
    current_.frames.reserve(kFrameBytesReserve);
    current_.hashes.clear();
    current_.hashes.reserve(kHashesReserve);
    current_.finalHash = 0;
    current_.handOvers.clear();
    encoder_.Reset();
}

bool ReplayRecorder::KeepsHashOfNextStep(bool raceEnded) const {
    return recording_ && ((current_.frameCount + 1) % kReplayHashInterval == 0 || raceEnded);
}

void ReplayRecorder::RecordStep(const RaceInputFrame& frame, bool raceEnded, std::uint64_t hashAfter) {
    if (!recording_) return;
    encoder_.Append(frame, current_.frames);
    current_.frameCount += 1;
    if (current_.frameCount % kReplayHashInterval == 0) current_.hashes.push_back(hashAfter);
    // Given only on some frames (0 otherwise); the last one given is the race's last.
    if (hashAfter != 0) current_.finalHash = hashAfter;
    if (current_.frameCount >= kReplayMaxFrames && !raceEnded) {
        recording_ = false;  // longer than a file may hold: this race is not kept
        return;
    }
    if (raceEnded) KeepUnfinished();
}

void ReplayRecorder::RecordHandOver(unsigned seats) {
    if (recording_ && seats) current_.handOvers.push_back({current_.frameCount, seats});
}

void ReplayRecorder::KeepUnfinished() {
    if (!recording_ || current_.frameCount == 0) return;
    recording_ = false;
    std::swap(last_, current_);
    if (raceEnded_) raceEnded_(last_);
}
