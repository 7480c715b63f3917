#pragma once
// The game follows the race: the race moves its own phase on and reports what
// a frame did; after each race frame the scene number the menus and the loop
// go by is set from the phase, and the frame's effects are heard.
class CCourse;
struct RaceEvents;

void SceneFollowsRace(const CCourse& course);
void HearRace(const RaceEvents& events);
