#pragma once
// Pieces for drawing a course in code, for the tests and tools that race on
// courses made for the purpose: wall outlines, slow ground, the start grid.
#include <vector>

#include "course/course_data.h"
#include "platform/math.h"

// Outlines run counter-clockwise (x right, z up) to keep racers inside and
// clockwise to keep them outside.
std::vector<IntPoint2> BoxOutline(int x0, int z0, int x1, int z1, bool counterClockwise);
std::vector<IntPoint2> EllipseOutline(double cx, double cz, double rx, double rz, bool counterClockwise,
                                      int corners = 48);
// A patch of slow ground as the triangle strip the course file holds.
std::vector<IntPoint2> SlowPatch(int x0, int z0, int x1, int z1);
// The heading that points along (dx, dz).
double HeadingOf(double dx, double dz);
// Every seat starts at its spot, facing the same way.
void PlaceStartGrid(CourseData& course, const VectorD (&spots)[kSeatCount], double heading);
// What a course file's reader fills in after the outlines, gates and grid.
void FinishSketch(CourseData& course);
