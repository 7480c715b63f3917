#pragma once
// Everything the race reads from outside in one frame. The race update changes
// the race only from this record (and the seeded random generator), so a race
// is a function of its start and the sequence of these frames.
#include "course/course_data.h"
#include "input/seat_controls.h"

struct RaceInputFrame {
    SeatControls seats[kSeatCount];
    bool leaveHeld = false;    // the leave key (Delete) or a pad's Back is down this frame
    bool leaveChosen = false;  // the players chose to leave the race (pause menu): the fade begins at once
    int clockMs = 0;         // the millisecond clock the race times laps by
};
