/*
 * Runs the race for one display frame from whichever source it is handed, and holds the source for
 * this machine's own players.
 */
#include "app/race_runner.h"

#include "app/race_scene.h"
#include "race/course.h"
#include "race/race_pause.h"
#include "race/race_state.h"

bool RunRaceFrame(CCourse& course, RaceFrameSource& source, RaceStepSink& sink) {
    const bool moved = source.Advance(course, sink);
    if (moved) SceneFollowsRace(course);
    return moved;
}

bool LocalRaceFrames::Advance(CCourse& course, RaceStepSink& sink) {
    // The race stands still while paused: no race update at all.
    if (pause_.Update(input_, course, music_)) return false;
    const RaceInputFrame frame = course.CollectRaceInput();
    sink.Shown(course.StepRace(frame));
    const bool ended = !IsRaceOn(course.race.phase);
    // The phase is read after the step, so the step that ends the race is itself reported as
    // ended.
    sink.Confirmed(frame, ended, sink.WantsHash(ended) ? HashRaceState(course.race) : 0);
    return true;
}
