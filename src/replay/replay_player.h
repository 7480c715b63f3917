#pragma once
// Runs a recorded race again: sets the race up as it was, then steps it on
// the recorded frames, checking the state hash wherever the file kept one.
#include <cstdint>
#include <string>

#include "race/course_file_reader.h"
#include "replay/frame_codec.h"
#include "replay/replay.h"

class CCourse;

// The course a race was recorded on: the course of that number when its file
// is the one recorded, else the first listed course with that file; -1 when
// no listed course has it.
int FindRecordedCourse(const CCourse& course, int courseIndex, std::uint64_t courseHash);

class ReplayPlayer {
public:
    // Puts the course at the start of the recorded race (the RaceSetup frame's
    // StartRace). Returns why it cannot, or "" when the race is set.
    std::string Begin(CCourse& course, const Replay& replay);
    // Steps the next recorded frame; false when none is left.
    bool Step(CCourse& course);
    // The race is back in the players' hands (records kept, recording on).
    void End(CCourse& course);

    bool Done() const { return played_ >= replay_.frameCount; }
    std::uint32_t FramesPlayed() const { return played_; }
    std::uint32_t FrameCount() const { return replay_.frameCount; }
    // The first frame (1-based) after which the state differed from the
    // recording, or 0 while every check has agreed.
    std::uint32_t MismatchFrame() const { return mismatch_; }
    std::uint64_t LastHash() const { return lastHash_; }

private:
    Replay replay_;
    FrameDecoder decoder_{replay_.frames};
    std::uint32_t played_ = 0;
    std::uint32_t mismatch_ = 0;
    std::uint64_t lastHash_ = 0;
    std::size_t nextHandOver_ = 0;
};
