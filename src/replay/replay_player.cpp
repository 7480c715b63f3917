#include "replay/replay_player.h"


#include "race/course.h"
#include "race/race_state.h"

int FindRecordedCourse(const CCourse& course, int courseIndex, std::uint64_t courseHash) {
    if (course.HasCourse(courseIndex) && course.courses[static_cast<std::size_t>(courseIndex)].fileHash == courseHash)
        return courseIndex;
    for (int k = 0; k < course.CourseCount(); ++k)
        if (course.HasCourse(k) && course.courses[static_cast<std::size_t>(k)].fileHash == courseHash) return k;
    return -1;
}


std::string ReplayPlayer::Begin(CCourse& course, const Replay& replay) {
    const ReplayHeader& h = replay.header;
    // The race names its course by the course file's content: the course of
    // that number, or wherever the list now holds that file.
    int courseIndex = FindRecordedCourse(course, h.courseIndex, h.courseHash);
    // A course a network game's host sent is kept by its hash.
    if (courseIndex < 0) courseIndex = course.AddReceivedCourse(h.courseHash, "");
    if (courseIndex < 0) {
        if (h.courseIndex < kShippedCourseCount)
            return "the course file has changed since this race was recorded";
        return "the course this race was run on is not here (a player's course, file " + CourseHashText(h.courseHash) +
               ")";
    }
    replay_ = replay;
    decoder_ = FrameDecoder(replay_.frames);
    played_ = mismatch_ = 0;
    lastHash_ = 0;
    nextHandOver_ = 0;

    // As the menus leave it: laps and course, then a fresh racer on each seat.
    course.race.lapCount = h.laps;
    course.SelectCourse(courseIndex);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const ReplaySeat& s = h.seats[seat];
        course.SetRacer(s.sushi, seat);
        course.race.seatDriver[seat] = s.driver;
        if (course.cars[seat]) course.cars[seat]->SetFreeSteering(s.freeSteering);
    }
    course.race.raceSeed = h.seed;
    course.replaying = true;
    course.StartRace();
    return "";
}

bool ReplayPlayer::Step(CCourse& course) {
    if (Done()) return false;
    RaceInputFrame frame;
    if (!decoder_.Next(frame)) {
        played_ = replay_.frameCount;  // a checked replay never gets here
        return false;
    }
    for (; nextHandOver_ < replay_.handOvers.size() && replay_.handOvers[nextHandOver_].frame == played_; ++nextHandOver_)
        for (int seat = 0; seat < kSeatCount; ++seat)
            if (replay_.handOvers[nextHandOver_].seats & (1u << seat)) course.HandSeatToComputer(seat, kHandOverDriver);
    course.StepRace(frame);
    played_ += 1;
    const bool checkpoint = played_ % kReplayHashInterval == 0;
    if (checkpoint || Done()) {
        lastHash_ = HashRaceState(course.race);
        const std::size_t index = played_ / kReplayHashInterval - 1;
        const bool differs = (checkpoint && index < replay_.hashes.size() && replay_.hashes[index] != lastHash_) ||
                             (Done() && replay_.finalHash != lastHash_);
        if (differs && mismatch_ == 0) mismatch_ = played_;
    }
    return true;
}

void ReplayPlayer::End(CCourse& course) { course.replaying = false; }
