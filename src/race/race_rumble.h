#pragma once
// Short, light rumbles of a racer's pad: a bump, being spun by gari or roe,
// the finish. Read from the race after each race update, so the race itself
// stays the same whether pads rumble or not.
#include "course/course_data.h"

class CCourse;
class CInput;

class RaceRumble {
public:
    // At the start of a race: what the racers have been through so far.
    void Reset(const CCourse& course);
    // After each race update.
    void Update(const CCourse& course, CInput& input);

private:
    int bumps_[kSeatCount] = {};
    double spinFrames_[kSeatCount] = {};
    unsigned finished_ = 0;
    int bumpQuietFrames_[kSeatCount] = {};  // a racer scraping along a wall bumps every frame
};
