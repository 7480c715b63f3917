#include "race/course_rules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace {
using Outline = std::vector<IntPoint2>;

struct Point {
    double x = 0.0, z = 0.0;
};

Point At(const IntPoint2& p) { return {static_cast<double>(p.x), static_cast<double>(p.z)}; }

// Twice the outline's area, positive when it turns counter-clockwise as seen
// on screen (+x right, +z up), where a segment's left side is the inside.
// Exact: coordinates stay within a million and a file holds at most a
// million points, so the sum stays far inside 64 bits.
std::int64_t TwiceArea(const Outline& outline) {
    std::int64_t sum = 0;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
        sum += std::int64_t{outline[j].x} * outline[i].z - std::int64_t{outline[i].x} * outline[j].z;
    return sum;
}

bool Inside(const Point& p, const Outline& outline) {
    bool inside = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Point a = At(outline[i]), b = At(outline[j]);
        if ((a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / (b.z - a.z) + a.x) inside = !inside;
    }
    return inside;
}

// For each outline, which side the track is on: +1 inside, -1 outside, 0
// unknown (the outline encloses no ground, or there are no start spots).
// The start spots vote; with a tie the first seat's spot decides.
std::vector<int> TrackSides(const std::vector<Outline>& walls, const std::vector<StartEntry>& starts) {
    std::vector<int> sides(walls.size(), 0);
    if (starts.empty()) return sides;
    for (std::size_t w = 0; w < walls.size(); ++w) {
        if (walls[w].size() < 3 || TwiceArea(walls[w]) == 0) continue;
        int inside = 0;
        for (const StartEntry& start : starts) inside += Inside({start.x, start.z}, walls[w]);
        const int outside = static_cast<int>(starts.size()) - inside;
        const bool firstInside = Inside({starts[0].x, starts[0].z}, walls[w]);
        sides[w] = inside > outside || (inside == outside && firstInside) ? 1 : -1;
    }
    return sides;
}

class Track {
public:
    Track(const std::vector<Outline>& walls, const std::vector<int>& sides) : walls_(walls), sides_(sides) {}

    bool On(const Point& p) const {
        for (std::size_t w = 0; w < walls_.size(); ++w)
            if (sides_[w] != 0 && Inside(p, walls_[w]) != (sides_[w] > 0)) return false;
        return true;
    }

    // Calls visit(a, b) for every wall segment, each outline closed.
    template <class Visit>
    void ForEachSegment(Visit&& visit) const {
        for (const Outline& outline : walls_)
            for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
                visit(At(outline[j]), At(outline[i]));
    }

    double WallDistance(const Point& p) const {
        double nearest = std::numeric_limits<double>::infinity();
        ForEachSegment([&](const Point& a, const Point& b) {
            const double dx = b.x - a.x, dz = b.z - a.z, length2 = dx * dx + dz * dz;
            const double t =
                length2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / length2, 0.0, 1.0) : 0.0;
            nearest = std::min(nearest, std::hypot(p.x - (a.x + dx * t), p.z - (a.z + dz * t)));
        });
        return nearest;
    }

private:
    const std::vector<Outline>& walls_;
    const std::vector<int>& sides_;
};

double Cross(double ax, double az, double bx, double bz) { return ax * bz - az * bx; }

// Where along the segment p -> q (0..1) it crosses the segment a -> b, if it does.
std::optional<double> Crossing(const Point& p, const Point& q, const Point& a, const Point& b) {
    const double rx = q.x - p.x, rz = q.z - p.z, sx = b.x - a.x, sz = b.z - a.z;
    const double denominator = Cross(rx, rz, sx, sz);
    if (denominator == 0.0) return std::nullopt;
    const double t = Cross(a.x - p.x, a.z - p.z, sx, sz) / denominator;
    const double u = Cross(a.x - p.x, a.z - p.z, rx, rz) / denominator;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return std::nullopt;
    return t;
}

// Whether the segment a -> b meets the box |along| <= halfLength,
// |across| <= halfWidth around a racer at the centre facing `forward`.
bool SegmentMeetsRacer(const Point& centre, const Point& forward, const Point& a, const Point& b) {
    const auto local = [&](const Point& p) {
        const double dx = p.x - centre.x, dz = p.z - centre.z;
        return Point{dx * forward.x + dz * forward.z, dz * forward.x - dx * forward.z};
    };
    const Point p = local(a), q = local(b);
    // Clip the segment's parameter range to each of the box's four sides.
    double low = 0.0, high = 1.0;
    const double d[2] = {q.x - p.x, q.z - p.z}, s[2] = {p.x, p.z}, half[2] = {kRacerHalfLength, kRacerHalfWidth};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0.0) {
            if (std::abs(s[axis]) > half[axis]) return false;
            continue;
        }
        double t0 = (-half[axis] - s[axis]) / d[axis], t1 = (half[axis] - s[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
        if (low > high) return false;
    }
    return true;
}

std::string Whole(double value) { return std::to_string(static_cast<long long>(std::lround(value))); }

void CheckWalls(const CourseFileContents& c, std::vector<CourseProblem>& problems) {
    for (std::size_t w = 0; w < c.walls.size(); ++w) {
        const Outline& outline = c.walls[w];
        if (outline.empty() || TwiceArea(outline) != 0) continue;  // an empty group is no wall at all
        const std::string points = outline.size() == 1   ? "it is a single point"
                                   : outline.size() == 2 ? "it is a single line"
                                                         : "its " + std::to_string(outline.size()) +
                                                               " points lie on one line";
        problems.push_back({c.wallLines[w], "a wall outline that does not close round any ground: " + points,
                            CourseProblemKind::Wall});
    }
}

void CheckGates(const CourseFileContents& c, const Track& track, std::vector<CourseProblem>& problems) {
    if (c.gates.size() > kMostGates)
        problems.push_back({c.gateLines[kMostGates], "more than " + std::to_string(kMostGates) + " gates", CourseProblemKind::Gate});
    for (std::size_t g = 0; g < c.gates.size() && g < kMostGates; ++g) {
        const Point a = At(c.gates[g].a), b = At(c.gates[g].b);
        bool ends = true;
        for (const Point& end : {a, b}) {
            if (!track.On(end)) continue;
            const double distance = track.WallDistance(end);
            if (distance < kRacerHalfWidth) continue;
            problems.push_back({c.gateLines[g], "a gate that does not cross the track: its end " + Whole(end.x) + " " +
                                                    Whole(end.z) + " lies on the track, " +
                                                    (std::isinf(distance) ? "with no wall at all"
                                                                          : Whole(distance) + " units from any wall"),
                                CourseProblemKind::Gate});
            ends = false;
            break;
        }
        if (!ends) continue;
        // Both ends at or in the walls: some stretch between two wall lines must be track.
        std::vector<double> cuts = {0.0, 1.0};
        track.ForEachSegment([&](const Point& p, const Point& q) {
            if (const auto t = Crossing(a, b, p, q)) cuts.push_back(*t);
        });
        std::sort(cuts.begin(), cuts.end());
        bool onTrack = false;
        for (std::size_t i = 0; i + 1 < cuts.size() && !onTrack; ++i) {
            const double t = (cuts[i] + cuts[i + 1]) / 2.0;
            onTrack = cuts[i + 1] > cuts[i] && track.On({a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t});
        }
        if (!onTrack) problems.push_back({c.gateLines[g], "a gate that does not cross the track: it lies off it", CourseProblemKind::Gate});
    }
}

void CheckStarts(const CourseFileContents& c, const Track& track, std::vector<CourseProblem>& problems) {
    for (std::size_t s = 0; s < c.starts.size(); ++s) {
        const StartEntry& start = c.starts[s];
        const Point centre{start.x, start.z};
        if (!track.On(centre)) {
            problems.push_back({c.startLines[s], "a start spot inside a wall", CourseProblemKind::StartSpot});
            continue;
        }
        const double heading = start.headingDegrees * std::numbers::pi / 180.0;
        const Point forward{std::cos(heading), -std::sin(heading)};
        bool touches = false;
        track.ForEachSegment([&](const Point& a, const Point& b) {
            touches = touches || SegmentMeetsRacer(centre, forward, a, b);
        });
        if (touches) problems.push_back({c.startLines[s], "a start spot so close to a wall that a racer there stands in it",
                                           CourseProblemKind::StartSpot});
    }
}
}  // namespace

std::vector<CourseProblem> CheckCourse(const CourseFileContents& contents) {
    std::vector<CourseProblem> problems;
    CheckWalls(contents, problems);
    if (contents.starts.size() < kSeatCount)
        problems.push_back({0, std::to_string(contents.starts.size()) + " start spot" +
                                   (contents.starts.size() == 1 ? "" : "s") + ": every one of the " +
                                   std::to_string(kSeatCount) + " seats needs one",
                            CourseProblemKind::StartSpots});
    if (contents.gates.empty()) problems.push_back({0, "no gates: no lap can ever count", CourseProblemKind::NoGates});
    // Without a start grid there is no telling which side of the walls is the track.
    if (!contents.starts.empty()) {
        const std::vector<int> sides = TrackSides(contents.walls, contents.starts);
        const Track track(contents.walls, sides);
        CheckGates(contents, track, problems);
        CheckStarts(contents, track, problems);
    }
    if (!contents.damage.empty()) problems.push_back({contents.damageLine, contents.damage});
    // In file order; the file as a whole last.
    std::stable_sort(problems.begin(), problems.end(), [](const CourseProblem& a, const CourseProblem& b) {
        return (a.line == 0 ? INT_MAX : a.line) < (b.line == 0 ? INT_MAX : b.line);
    });
    return problems;
}

void OrientWallsTowardsTheTrack(CourseFileContents& contents) {
    const std::vector<int> sides = TrackSides(contents.walls, contents.starts);
    for (std::size_t w = 0; w < contents.walls.size(); ++w) {
        Outline& outline = contents.walls[w];
        // A segment pushes towards its left: the inside of a counter-clockwise outline.
        const bool leftIsInside = TwiceArea(outline) > 0;
        if (sides[w] != 0 && leftIsInside != (sides[w] > 0)) std::reverse(outline.begin(), outline.end());
    }
}
