#pragma once
// What a course is made of: a background, walls, gates, start positions,
// item areas and slow zones, in world units on the ground plane.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "course/course_walls.h"
#include "course/int_point.h"

// 99'59"999: no time at all (laps not driven, empty seats, no record).
constexpr int NoTime = 5999999;
constexpr int kSeatCount = 4;

struct Gate {
    IntPoint2 a;
    IntPoint2 b;
};

struct ItemArea {
    std::int32_t x = 0;
    std::int32_t z = 0;
    std::int32_t radius = 0;
};

// Something that keeps a course file from being raced, with the file's line
// it was found on (0: the file as a whole).
// What kind of problem it is, for a short word to the player.
enum class CourseProblemKind { Damaged, Wall, Gate, NoGates, StartSpot, StartSpots, Unreadable };
struct CourseProblem {
    int line = 0;
    std::string what;
    CourseProblemKind kind = CourseProblemKind::Damaged;
};

struct CourseData {
    std::unique_ptr<int[]> backgrounds;  // image handles, in file order
    std::uint32_t backgroundCount = 0;
    CourseWalls walls;
    std::vector<Gate> gates;                        // in crossing order
    int gateCount = 0;
    VectorD startPosition[kSeatCount];
    double startHeading[kSeatCount] = {};
    std::vector<ItemArea> itemAreas;
    std::vector<std::vector<IntPoint2>> slowZones;  // triangle strips
    int bestLap = NoTime;
    std::uint64_t fileHash = 0;  // of the course file's bytes: a recorded race names its course by it
    std::vector<CourseProblem> problems;  // none: the course can be raced

    // Where the course comes from and how the course page shows it.
    std::string name;      // a shipped course's Japanese name, or a player's course's file name
    std::string file;      // the course file as the game opened it
    bool shipped = false;  // one of the game's own courses, else a player's
    bool received = false; // sent by a network game's host, kept by its hash
    int picture = -1;      // image handle of its picture; -1: none
};
