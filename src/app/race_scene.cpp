/*
 * Turns what a race step leaves behind into a scene number and sounds: the phase picks the scene,
 * the events pick the effects.
 */
#include "app/race_scene.h"

#include "media/music.h"
#include "menu/scene_state.h"
#include "race/course.h"

void SceneFollowsRace(const CCourse& course) {
    // A scene outside the race stays put, so a phase the course still holds cannot pull the menus
    // away.
    if (!IsRaceRunning(sceneState)) return;
    switch (course.race.phase) {
        case RacePhase::Countdown:
            sceneState = RaceCountdown;
            break;
        case RacePhase::Racing:
            sceneState = Racing;
            break;
        case RacePhase::Finished:
            sceneState = RaceFinished;
            break;
        case RacePhase::Results:
            sceneState = ResultSetup;
            break;
        case RacePhase::Left:
            sceneState = CourseSelectSetup;
            break;
    }
}

void HearRace(const RaceEvents& events) {
    if (const CMusic* music = CMusic::GetInstance())
        for (int slot : events) music->PlayEffect(slot);
}
