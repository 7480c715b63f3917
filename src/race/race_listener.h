#pragma once
// Who follows a race as it runs (the recorder, the ghost): told when a race
// starts and after every step, with the frame the step ran on, and given a
// turn to draw. A listener only reads; the race goes on the same whoever
// listens. (The recorder takes its steps from the runner, confirmed.)
#include "race/race_input.h"

class CCourse;

class RaceListener {
public:
    virtual ~RaceListener() = default;
    // After StartRace has set the race up (seed drawn, racers on the grid).
    virtual void RaceStarted(const CCourse& course) = 0;
    // After each StepRace.
    virtual void RaceStepped(const CCourse& /*course*/, const RaceInputFrame& /*frame*/) {}
    // While the race is drawn, after the racers' models, before their seat labels.
    virtual void DrawOverRacers(const CCourse& /*course*/) {}
};
