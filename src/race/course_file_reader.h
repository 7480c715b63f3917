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
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "race/course_data.h"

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
};

CourseFileContents ReadCourseText(std::string_view text);

// A background name that stays inside the picture folder: not absolute, no ".." part.
bool IsSafeBackgroundName(std::string_view name);
