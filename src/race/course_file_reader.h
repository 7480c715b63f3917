#pragma once
// Reads the text of a course file (.scsd): six sections of whitespace-separated
// tokens, each ended by -1 — background names, wall outlines, gates, start
// positions, item areas, slow zones.
//
// Damaged files: reading stops at the first token that is not a number where
// one is due (or at the end of the text). Everything up to the last complete
// entry is kept; the rest of that section and all later sections stay empty.
// A wall outline or slow zone is one entry, so a half-read group is dropped;
// an item area is one entry (x, z, radius). A group count below -1 adds an
// empty group and reading goes on. The work is bounded by the text itself:
// every group takes at least one token, and the loader reads at most a few
// megabytes of a file.
//
// Numbers outside what a course can use are damage too: a coordinate beyond
// kCourseReach, an item area's radius below 0 or beyond it, a start heading
// beyond kMostStartHeading degrees. So are wall outlines or slow zones that
// crowd the grids the game builds of them (long lines or wide triangles over
// one another, as in a zig-zag across the course): reading stops at the group
// that makes them crowded. So the work of building the wall grid and the
// computer drivers' track grid stays in proportion to the file's size.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "course/course_data.h"

// A thousand screens from the middle: no course reaches so far, and the sums
// and differences of coordinates stay far inside the integers.
inline constexpr std::int32_t kCourseReach = 1'000'000;
// Two turns either way.
inline constexpr double kMostStartHeading = 720.0;

struct StartEntry {
    double x = 0.0;
    double z = 0.0;
    double headingDegrees = 0.0;
};

struct CourseFileContents {
    std::vector<std::string> backgroundNames;
    std::vector<std::vector<IntPoint2>> walls;
    std::vector<Gate> gates;
    std::vector<StartEntry> starts;  // at most one per seat; extra entries are skipped
    std::vector<ItemArea> itemAreas;
    std::vector<std::vector<IntPoint2>> slowZones;
    int completeSections = 0;  // sections read up to their end mark

    // The line (from 1) each wall outline, gate and start entry begins on.
    std::vector<int> wallLines, gateLines, startLines;
    // Why reading stopped early, and on which line; empty when the file was
    // read to its end mark or ended cleanly between two sections.
    std::string damage;
    int damageLine = 0;
};

CourseFileContents ReadCourseText(std::string_view text);

// Far beyond any real course; a larger file is read only this far.
inline constexpr std::size_t kMaxCourseFileBytes = 4 * 1024 * 1024;
// The text of a course file, at most kMaxCourseFileBytes of it; nothing when
// the file cannot be opened.
std::optional<std::string> ReadCourseFileText(const std::string& path);
// A course file's content hash (FNV-1a over its bytes): records, replays,
// ghosts and network games name a course by it.
std::uint64_t HashCourseText(std::string_view text);
// That hash as 16 hexadecimal digits, as files and messages name it.
std::string CourseHashText(std::uint64_t hash);

// Puts the shapes a course file gives (walls, gates, start spots, item areas,
// slow zones) into the course; seats the file gives no start keep theirs (the
// origin, facing right, at first). Wall outlines are turned so that they push
// towards the track. The background images are the loader's.
void PutCourseShapes(CourseFileContents contents, CourseData& course);

// A background name that stays inside the picture folder: not absolute, no ".." part.
bool IsSafeBackgroundName(std::string_view name);
