/*
 * Turns the text of a course file into lists of shapes and moves those lists into a course. One
 * token stream runs through the whole text, and a reader for each section pulls numbers or names
 * from it, adding an entry only once it is whole. ReadCourseText runs the readers in file order,
 * since nothing but the end marks separates the sections, and stops at the first that fails. Wall
 * outlines and slow zones are also tried on a grid and cut back if they crowd it. PutCourseShapes
 * comes afterwards and uses up the contents it is given.
 */
#include "race/course_file_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <optional>

#include "platform/collision/plane_grid.h"
#include "race/course_rules.h"

namespace {
constexpr std::string_view kEndMark = "-1";

// Cuts the text into tokens without copying: each token is a view into the text, which must
// outlive the stream. It also remembers the last token and its line, from which the damage message
// is made.
class TokenStream {
public:
    explicit TokenStream(std::string_view text) : text_(text) {}

    std::optional<std::string_view> Next() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        ended_ = pos_ >= text_.size();
        if (ended_) return std::nullopt;
        const std::size_t begin = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
        ++taken_;
        lastLine_ = line_;
        last_ = text_.substr(begin, pos_ - begin);
        return last_;
    }

    // The line of the token taken last, the token itself, and how many were taken.
    int Line() const { return lastLine_; }
    std::string_view Last() const { return last_; }
    std::size_t Taken() const { return taken_; }
    // The text ran out where a token was due.
    bool Ended() const { return ended_; }

    // A number outside [least, most] is damage, like one that is no number.
    std::optional<std::int32_t> NextInt(std::int32_t least, std::int32_t most) {
        // The token is used up even when its value is refused, so Last() and Line() then point at
        // the offending number.
        const auto value = NextInt();
        if (!value || *value < least || *value > most) return std::nullopt;
        return value;
    }
    std::optional<double> NextReal(double least, double most) {
        const auto value = NextReal();
        if (!value || *value < least || *value > most) return std::nullopt;
        return value;
    }

    std::optional<std::int32_t> NextInt() {
        const auto token = Next();
        if (!token) return std::nullopt;
        std::string_view digits = WithoutPlus(*token);
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars stops at the first character it cannot use, so the end must be reached as
        // well: "12abc" and "1.5" are refused here. A number too large for 32 bits, such as
        // 3000000000, comes back as an error.
        if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return value;
    }

    std::optional<double> NextReal() {
        const auto token = Next();
        if (!token) return std::nullopt;
        std::string_view digits = WithoutPlus(*token);
        double value = 0.0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars also accepts "inf" and "nan", which would get into positions and headings
        // without the finite test.
        if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

private:
    // A fixed list rather than std::isspace, whose answer depends on the locale and which is
    // undefined for negative char values.
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static std::string_view WithoutPlus(std::string_view token) {
        // from_chars takes a minus sign but no plus. "+5" becomes "5", while "+-5" keeps its plus
        // and is refused instead of being read as -5.
        if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
        return token;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    // line_ is where the scan stands, lastLine_ where the last token stood; they differ once the
    // scan has passed trailing newlines.
    int line_ = 1, lastLine_ = 1;
    std::size_t taken_ = 0;
    std::string_view last_;
    bool ended_ = false;
};

std::optional<std::int32_t> ReadCoordinate(TokenStream& tokens) {
    return tokens.NextInt(-kCourseReach, kCourseReach);
}

std::optional<IntPoint2> ReadPoint(TokenStream& tokens) {
    const auto x = ReadCoordinate(tokens);
    if (!x) return std::nullopt;
    const auto z = ReadCoordinate(tokens);
    if (!z) return std::nullopt;
    return IntPoint2{*x, *z};
}

// Groups of a count and that many points, ended by a count of -1. False when
// the data broke off before the end mark.
bool ReadPointGroups(TokenStream& tokens, std::vector<std::vector<IntPoint2>>& groups, std::vector<int>& lines) {
    for (;;) {
        // The count has no upper limit, and no room is reserved for it. A count of 2000000000
        // simply fails when the points run out, having cost no more than the text that was there.
        const auto count = tokens.NextInt();
        if (!count) return false;
        if (*count == -1) return true;
        const int line = tokens.Line();
        std::vector<IntPoint2> group;
        // A count of 0 does not enter the loop and adds an empty group, just as one below -1 does.
        for (std::int32_t i = 0; i < *count; ++i) {
            const auto point = ReadPoint(tokens);
            if (!point) return false;
            group.push_back(*point);
        }
        // Group and line are added together, and only when the group is whole, so both lists keep
        // the same length. KeepUncrowdedGroups and the damage line rely on that.
        groups.push_back(std::move(group));
        lines.push_back(line);
    }
}

bool ReadBackgrounds(TokenStream& tokens, std::vector<std::string>& names) {
    for (;;) {
        const auto token = tokens.Next();
        if (!token) return false;
        // Compared as text, because anything else is a name. The number sections compare the value
        // instead, so "-01" ends those but would be a picture name here.
        if (*token == kEndMark) return true;
        names.emplace_back(*token);
    }
}

bool ReadGates(TokenStream& tokens, std::vector<Gate>& gates, std::vector<int>& lines) {
    for (;;) {
        // The label's value is dropped; it only has to be an integer other than -1, which would
        // end the section.
        const auto label = tokens.NextInt();
        if (!label) return false;
        if (*label == -1) return true;
        const int line = tokens.Line();
        const auto a = ReadPoint(tokens);
        if (!a) return false;
        const auto b = ReadPoint(tokens);
        if (!b) return false;
        gates.push_back({*a, *b});
        lines.push_back(line);
    }
}

bool ReadStarts(TokenStream& tokens, std::vector<StartEntry>& starts, std::vector<int>& lines) {
    for (;;) {
        const auto label = tokens.NextInt();
        if (!label) return false;
        if (*label == -1) return true;
        const int line = tokens.Line();
        StartEntry entry;
        // The three numbers stand in this order in the file. The address tells which one is being
        // read, as the heading has its own limit.
        for (double* value : {&entry.x, &entry.z, &entry.headingDegrees}) {
            const double most = value == &entry.headingDegrees ? kMostStartHeading : kCourseReach;
            const auto read = tokens.NextReal(-most, most);
            if (!read) return false;
            *value = *read;
        }
        // Entries beyond the seats are still read to the end mark. Stopping early would leave
        // their numbers to be taken for item areas.
        if (starts.size() < kSeatCount) {
            starts.push_back(entry);
            lines.push_back(line);
        }
    }
}

// Groups are flattened into one list, their count telling only how many areas follow. If a group
// breaks off, the whole areas already read from it stay.
bool ReadItemAreas(TokenStream& tokens, std::vector<ItemArea>& areas) {
    for (;;) {
        const auto count = tokens.NextInt();
        if (!count) return false;
        if (*count == -1) return true;
        for (std::int32_t i = 0; i < *count; ++i) {
            ItemArea area;
            for (std::int32_t* value : {&area.x, &area.z, &area.radius}) {
                const auto read = value == &area.radius ? tokens.NextInt(0, kCourseReach) : ReadCoordinate(tokens);
                if (!read) return false;
                *value = *read;
            }
            areas.push_back(area);
        }
    }
}
using PointGroups = std::vector<std::vector<IntPoint2>>;

// Needs at least one point, as the box starts from the first. Points (5, 2) and (1, 9) give 1 to 5
// in x and 2 to 9 in z.
PlaneBox BoxOf(std::initializer_list<IntPoint2> points) {
    const IntPoint2& first = *points.begin();
    PlaneBox box{static_cast<double>(first.x), static_cast<double>(first.z), static_cast<double>(first.x),
                 static_cast<double>(first.z)};
    for (const IntPoint2& p : points)
        box = {std::min<double>(box.minX, p.x), std::min<double>(box.minZ, p.z), std::max<double>(box.maxX, p.x),
               std::max<double>(box.maxZ, p.z)};
    return box;
}

// The boxes the wall grid keeps of an outline: each closed segment's.
void AddOutlineBoxes(const std::vector<IntPoint2>& outline, std::vector<PlaneBox>& boxes) {
    // The first step pairs the last point with the first, which closes the outline: three points
    // give three boxes. A single point gives one box of no size, an empty outline none.
    for (std::size_t i = 0; i < outline.size(); ++i)
        boxes.push_back(BoxOf({outline[i ? i - 1 : outline.size() - 1], outline[i]}));
}

// A slow zone's triangles.
void AddStripBoxes(const std::vector<IntPoint2>& strip, std::vector<PlaneBox>& boxes) {
    // Five points give three triangles. Adding 2 to i, rather than taking 2 from the size, keeps
    // strips of fewer than two points from wrapping the unsigned size round.
    for (std::size_t i = 0; i + 2 < strip.size(); ++i)
        boxes.push_back(BoxOf({strip[i], strip[i + 1], strip[i + 2]}));
}

// Shapes that crowd a grid of the course (many long lines or wide triangles
// over one another) would make the work of every grid built from them grow
// with their sizes instead of the file's: the group that makes them crowded
// is damage, and it and all after it are dropped. False when a group was.
using AddBoxes = void (*)(const std::vector<IntPoint2>&, std::vector<PlaneBox>&);

// lines must hold one entry per group, since both lists are cut to the same length.
bool KeepUncrowdedGroups(PointGroups& groups, std::vector<int>& lines, AddBoxes addBoxes) {
    // Builds a fresh grid from the first count groups. Halving the range below keeps the number of
    // such grids near the logarithm of the group count.
    const auto crowded = [&](std::size_t count) {
        std::vector<PlaneBox> boxes;
        for (std::size_t i = 0; i < count; ++i) addBoxes(groups[i], boxes);
        return PlaneGrid(std::move(boxes)).Crowded();
    };
    if (!crowded(groups.size())) return true;
    // None crowd, all do: narrow down to a count that does not, one more that does.
    std::size_t fits = 0, crowds = groups.size();
    // fits stays a count that does not crowd and crowds one that does, until they are neighbours.
    // With five groups of which the fourth crowds, the tries are 2, 3 and 4, and three groups are
    // kept.
    while (crowds - fits > 1) {
        const std::size_t middle = fits + (crowds - fits) / 2;
        (crowded(middle) ? crowds : fits) = middle;
    }
    groups.resize(fits);
    lines.resize(fits);
    return false;
}

// In the same order as the sections in ReadCourseText, which picks the name by the section's
// index.
constexpr const char* kSectionNames[] = {"background pictures", "wall outlines", "gates",
                                         "start spots", "item areas", "slow ground"};
}  // namespace

CourseFileContents ReadCourseText(std::string_view text) {
    TokenStream tokens(text);
    CourseFileContents course;
    // Groups that crowd the grids are damage from the first of them on.
    const auto keepUncrowded = [&](PointGroups& groups, std::vector<int>& lines, AddBoxes addBoxes,
                                   const char* what) {
        // Copied because the cut shortens lines. Its new length is then the index of the first
        // dropped group: with three of five kept, readLines[3] is the line of the fourth.
        const std::vector<int> readLines = lines;
        if (KeepUncrowdedGroups(groups, lines, addBoxes)) return true;
        course.damage = std::string(what) + " from here on lie over one another too much (long lines across the course)";
        course.damageLine = readLines[lines.size()];
        return false;
    };
    // In file order; a section that breaks off leaves all later ones empty.
    const std::function<bool()> sections[] = {
        [&] { return ReadBackgrounds(tokens, course.backgroundNames); },
        [&] {
            std::vector<int> lines;
            const bool whole = ReadPointGroups(tokens, course.walls, lines);
            // Also run when the section broke off, as the groups read so far are kept and go into
            // the course. If they crowd, that message wins over the one about the broken token.
            const bool kept = keepUncrowded(course.walls, lines, AddOutlineBoxes, "wall outlines");
            course.wallLines = std::move(lines);
            return kept && whole;
        },
        [&] { return ReadGates(tokens, course.gates, course.gateLines); },
        [&] { return ReadStarts(tokens, course.starts, course.startLines); },
        [&] { return ReadItemAreas(tokens, course.itemAreas); },
        [&] {
            std::vector<int> lines;
            const bool whole = ReadPointGroups(tokens, course.slowZones, lines);
            // The crowding check stands first, so that && cannot skip it when the section was not
            // whole.
            return keepUncrowded(course.slowZones, lines, AddStripBoxes, "slow ground triangles") && whole;
        },
    };
    for (std::size_t section = 0; section < std::size(sections); ++section) {
        // Taken before the section starts, to tell an end between sections from one inside. If the
        // text ends after the gates' -1, the start reader takes no token, the count is unchanged
        // and no damage is reported.
        const std::size_t taken = tokens.Taken();
        if (sections[section]()) {
            ++course.completeSections;
            continue;
        }
        // The text may end between two sections: the later ones are empty, no harm done.
        if (!course.damage.empty() || (tokens.Ended() && tokens.Taken() == taken)) break;
        // When the text has ended, this is the line of its last token, not of any blank lines
        // after it.
        course.damageLine = tokens.Line();
        if (tokens.Ended())
            course.damage = std::string("the file ends inside the ") + kSectionNames[section] + ", before their end mark -1";
        else
            course.damage = "'" + std::string(tokens.Last().substr(0, 40)) + "' is no number the " +
                            kSectionNames[section] + " can use";
        break;
    }
    return course;
}

void PutCourseShapes(CourseFileContents contents, CourseData& course) {
    // Must come before the moves, while the walls and the rest of the contents are still together.
    OrientWallsTowardsTheTrack(contents);
    course.walls = std::move(contents.walls);
    course.gates = std::move(contents.gates);
    course.gateCount = static_cast<int>(course.gates.size());
    for (std::size_t seat = 0; seat < contents.starts.size() && seat < kSeatCount; ++seat) {
        const StartEntry& start = contents.starts[seat];
        course.startPosition[seat] = {start.x, 0.0, start.z};
        // Degrees to radians: 90 becomes about 1.571.
        course.startHeading[seat] = start.headingDegrees * 2.0 * std::numbers::pi / 360.0;
    }
    course.itemAreas = std::move(contents.itemAreas);
    course.slowZones = std::move(contents.slowZones);
}

bool IsSafeBackgroundName(std::string_view name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
    std::size_t begin = 0;
    // The <= lets a last, empty part after a closing slash be looked at too; begin then passes the
    // size and the loop ends. "a/../b" is refused for its middle part, while "a..b" passes, as
    // only a whole part of two dots counts.
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(begin, end - begin) == "..") return false;
        begin = end + 1;
    }
    return true;
}
