#pragma once
// What makes a readable course file one the game can race on. The track is
// the ground on the start grid's side of every wall outline; then:
// - the file is whole (nothing in it the reader had to stop at);
// - every wall outline closes round some ground (not all its points on one line);
// - there are gates, and every gate spans the track from wall to wall: both
//   its ends lie in a wall or closer to one than half a racer's width, and
//   some of it lies on the track;
// - every seat has a start spot, and a racer standing there is clear of the walls.
// The game's loader and the course checker of the command line both use these.
#include <vector>

#include "course/course_data.h"
#include "race/course_file_reader.h"

// The racer's collision part reaches this far ahead and behind its centre,
// and this far to either side.
inline constexpr double kRacerHalfLength = 25.0;
inline constexpr double kRacerHalfWidth = 14.0;
// Gates beyond this many are not looked at: no course needs so many, and the
// checks stay in proportion to the file's size.
inline constexpr std::size_t kMostGates = 100;

// Every problem of a course file read with ReadCourseText, in file order.
std::vector<CourseProblem> CheckCourse(const CourseFileContents& contents);

// Turns round every wall outline written with the track on its right, so that
// each wall's segments push racers towards the track whichever way the
// outline was written. Outlines enclosing no ground, and all outlines of a
// course without start spots, stay as written.
void OrientWallsTowardsTheTrack(CourseFileContents& contents);
