#include "replay/replay_player.h"

#include "race/course.h"
#include "race/race_state.h"

std::string ReplayPlayer::Begin(CCourse& course, const Replay& replay) {
    const ReplayHeader& h = replay.header;
    if (h.courseIndex < 0 || h.courseIndex >= kCourseCount) return "the replay names no course of this game";
    if (course.courses[h.courseIndex].fileHash != h.courseHash)
        return "the course file has changed since this race was recorded";
    replay_ = replay;
    decoder_ = FrameDecoder(replay_.frames);
    played_ = mismatch_ = 0;
    lastHash_ = 0;
    nextHandOver_ = 0;

    // As the menus leave it: laps and course, then a fresh racer on each seat.
    course.race.lapCount = h.laps;
    course.SelectCourse(h.courseIndex);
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
