#include "cpu/driving_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace {
struct Point {
    double x = 0.0, z = 0.0;
};

// The way between gates favours the middle of the track and firm ground, so
// the first draft of the line is already clear of walls and sand.
constexpr double kMiddlePull = 3.0;
constexpr double kMiddleReach = 60.0;
constexpr double kSlowGroundCost = 4.0;
constexpr int kTightenRounds = 240;
constexpr int kResampleEvery = 40;
constexpr double kSkipCost = 2.0;
constexpr double kBackCost = 6.0;
constexpr double kOutsideFan = 0.6;

// Room round a point: its distance from the walls, or from slow ground plus
// the difference of the two clearances, whichever is less. A point with room
// for the wall clearance keeps both clearances.
double Room(const TrackGrid& grid, double x, double z) {
    return std::min(grid.WallDistanceAt(x, z),
                    grid.SlowDistanceAt(x, z) + DrivingLine::kClearance - DrivingLine::kSlowClearance);
}

// The direction in which the room grows fastest (unit, or zero).
void RoomGradient(const TrackGrid& grid, double x, double z, double& gx, double& gz) {
    const double h = TrackGrid::kCellSize;
    gx = Room(grid, x + h, z) - Room(grid, x - h, z);
    gz = Room(grid, x, z + h) - Room(grid, x, z - h);
    const double length = std::hypot(gx, gz);
    if (!(length > 1e-9)) {
        gx = gz = 0.0;
        return;
    }
    gx /= length;
    gz /= length;
}

double StepCost(const TrackGrid& grid, int cell) {
    const double d = std::min<double>(grid.WallDistance(cell),
                                      grid.SlowDistance(cell) + DrivingLine::kClearance - DrivingLine::kSlowClearance);
    return 1.0 + kMiddlePull * std::max(0.0, 1.0 - d / kMiddleReach) + (grid.Slow(cell) ? kSlowGroundCost : 0.0);
}

// Where the line crosses a gate: the point of the gate that lies deepest inside the track.
int GateAnchor(const TrackGrid& grid, const Gate& gate) {
    int best = -1;
    double bestDistance = -1.0;
    const double length = std::hypot(gate.b.x - gate.a.x, gate.b.z - gate.a.z);
    const int steps = std::max(1, static_cast<int>(length / 2.0));
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        const int cx = grid.CellX(gate.a.x + (gate.b.x - gate.a.x) * t);
        const int cz = grid.CellZ(gate.a.z + (gate.b.z - gate.a.z) * t);
        if (!grid.InGrid(cx, cz)) continue;
        const int cell = grid.Index(cx, cz);
        if (grid.OnTrack(cell) && grid.WallDistance(cell) > bestDistance) {
            bestDistance = grid.WallDistance(cell);
            best = cell;
        }
    }
    return best;
}

// Cheapest way over the track's cells from one cell to another (A*), as cell centres.
bool FindWay(const TrackGrid& grid, int from, int to, std::vector<double>& cost, std::vector<int>& cameFrom,
             std::vector<Point>& way) {
    const int w = grid.Width();
    std::fill(cost.begin(), cost.end(), std::numeric_limits<double>::max());
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const int tx = to % w, tz = to / w;
    const auto guess = [&](int cell) { return std::hypot(cell % w - tx, cell / w - tz); };
    cost[from] = 0.0;
    cameFrom[from] = -1;
    open.push({guess(from), from});
    constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    bool found = false;
    while (!open.empty()) {
        const auto [f, cell] = open.top();
        open.pop();
        if (cell == to) {
            found = true;
            break;
        }
        if (f - guess(cell) > cost[cell] + 1e-9) continue;
        const int cx = cell % w, cz = cell / w;
        for (const auto& step : kSteps) {
            const int nx = cx + step[0], nz = cz + step[1];
            if (!grid.InGrid(nx, nz)) continue;
            const int next = grid.Index(nx, nz);
            if (!grid.OnTrack(next)) continue;
            const double length = step[0] != 0 && step[1] != 0 ? 1.41421356 : 1.0;
            const double c = cost[cell] + length * StepCost(grid, next);
            if (c >= cost[next]) continue;
            cost[next] = c;
            cameFrom[next] = cell;
            open.push({c + guess(next), next});
        }
    }
    if (!found) return false;
    const std::size_t start = way.size();
    for (int cell = to; cell != from; cell = cameFrom[cell]) way.push_back({grid.CentreX(cell % w), grid.CentreZ(cell / w)});
    way.push_back({grid.CentreX(from % w), grid.CentreZ(from / w)});
    std::reverse(way.begin() + static_cast<std::ptrdiff_t>(start), way.end());
    return true;
}

// Evenly spaced points along an open polyline, its first and last points kept.
std::vector<Point> Resample(const std::vector<Point>& in, double spacing) {
    double total = 0.0;
    for (std::size_t i = 1; i < in.size(); ++i) total += std::hypot(in[i].x - in[i - 1].x, in[i].z - in[i - 1].z);
    const int count = std::max(1, static_cast<int>(std::round(total / spacing)));
    const double step = total / count;
    std::vector<Point> out;
    out.reserve(count + 1);
    out.push_back(in.front());
    std::size_t i = 1;
    double walked = 0.0, wanted = step;
    while (static_cast<int>(out.size()) < count && i < in.size()) {
        const double piece = std::hypot(in[i].x - in[i - 1].x, in[i].z - in[i - 1].z);
        if (walked + piece >= wanted && piece > 0.0) {
            const double t = (wanted - walked) / piece;
            out.push_back({in[i - 1].x + (in[i].x - in[i - 1].x) * t, in[i - 1].z + (in[i].z - in[i - 1].z) * t});
            wanted += step;
        } else {
            walked += piece;
            ++i;
        }
    }
    out.push_back(in.back());
    return out;
}

// Whether a point may take a new position: on the track, with room for the
// clearance (or at least no less room than it had), and not onto slow ground
// from firm ground.
bool MayMove(const TrackGrid& grid, const Point& from, const Point& to, double clearance) {
    if (!grid.OnTrackAt(to.x, to.z)) return false;
    const double d = Room(grid, to.x, to.z);
    if (d < clearance && d < Room(grid, from.x, from.z)) return false;
    return !grid.SlowAt(to.x, to.z) || grid.SlowAt(from.x, from.z);
}

// Pulls one stretch of line (its ends fixed on their gates) tight round the
// corners, each point moving toward the middle of its neighbours where it may.
void Tighten(const TrackGrid& grid, std::vector<Point>& stretch, double clearance) {
    for (std::size_t i = 1; i + 1 < stretch.size(); ++i) {
        Point& p = stretch[i];
        const Point middle{(stretch[i - 1].x + stretch[i + 1].x) / 2, (stretch[i - 1].z + stretch[i + 1].z) / 2};
        for (double share : {0.5, 0.25}) {
            const Point to{p.x + (middle.x - p.x) * share, p.z + (middle.z - p.z) * share};
            if (MayMove(grid, p, to, clearance)) {
                p = to;
                break;
            }
        }
        const double d = Room(grid, p.x, p.z);
        if (d < clearance) {
            double gx, gz;
            RoomGradient(grid, p.x, p.z, gx, gz);
            const double push = std::min(2.0, clearance - d);
            const Point to{p.x + gx * push, p.z + gz * push};
            if (grid.OnTrackAt(to.x, to.z) && Room(grid, to.x, to.z) > d) p = to;
        }
    }
}

// The gate's ends pulled in toward its anchor, so the line may slide along
// the gate but never past the walls that hold it.
void PinToGate(const TrackGrid& grid, const Gate& gate, Point& p, double clearance) {
    const double ax = gate.a.x, az = gate.a.z, dx = gate.b.x - ax, dz = gate.b.z - az;
    const double length2 = dx * dx + dz * dz;
    if (length2 <= 0.0) return;
    const double t = std::clamp(((p.x - ax) * dx + (p.z - az) * dz) / length2, 0.0, 1.0);
    const Point to{ax + dx * t, az + dz * t};
    if (grid.OnTrackAt(to.x, to.z) && Room(grid, to.x, to.z) >= std::min(clearance, Room(grid, p.x, p.z))) p = to;
}
}  // namespace

void DrivingLine::Build(const CourseData& course) {
    points_.clear();
    gatePoints_.clear();
    runOn_.clear();
    outsideRoom_.clear();
    gates_.clear();
    grid_.Build(course);
    const std::size_t gateCount = course.gates.size();
    if (grid_.Empty() || gateCount == 0) return;

    std::vector<int> anchors;
    for (const Gate& gate : course.gates) {
        const int anchor = GateAnchor(grid_, gate);
        if (anchor < 0) return;
        anchors.push_back(anchor);
    }
    // A single gate: the lap is the way round from it back to it, found
    // through the start grid.
    std::vector<int> waypoints = anchors;
    if (gateCount == 1) {
        const int start = grid_.Index(grid_.CellX(course.startPosition[0].x), grid_.CellZ(course.startPosition[0].z));
        if (!grid_.InGrid(grid_.CellX(course.startPosition[0].x), grid_.CellZ(course.startPosition[0].z)) ||
            !grid_.OnTrack(start))
            return;
        waypoints.push_back(start);
    }

    const std::size_t cells = static_cast<std::size_t>(grid_.Width()) * grid_.Height();
    std::vector<double> cost(cells);
    std::vector<int> cameFrom(cells, -1);
    std::vector<std::vector<Point>> stretches(waypoints.size());
    for (std::size_t k = 0; k < waypoints.size(); ++k) {
        std::vector<Point> way;
        if (!FindWay(grid_, waypoints[k], waypoints[(k + 1) % waypoints.size()], cost, cameFrom, way)) return;
        if (way.size() < 2) way.push_back(way.back());
        stretches[k] = Resample(way, kSpacing);
    }

    for (int round = 0; round < kTightenRounds; ++round) {
        for (std::size_t k = 0; k < stretches.size(); ++k) {
            std::vector<Point>& stretch = stretches[k];
            Tighten(grid_, stretch, kClearance);
            // The ends ride on their gates and stay joined to the neighbouring stretches.
            if (k < gateCount && stretch.size() >= 2) {
                Point end = stretch.front();
                const Point& after = stretch[1];
                const std::vector<Point>& previous = stretches[(k + stretches.size() - 1) % stretches.size()];
                const Point& last = previous.size() >= 2 ? previous[previous.size() - 2] : after;
                const Point to{(last.x + after.x) / 2, (last.z + after.z) / 2};
                if (MayMove(grid_, end, to, kClearance)) end = to;
                PinToGate(grid_, course.gates[k], end, kClearance);
                stretch.front() = end;
                stretches[(k + stretches.size() - 1) % stretches.size()].back() = end;
            }
        }
        if ((round + 1) % kResampleEvery == 0)
            for (std::vector<Point>& stretch : stretches) stretch = Resample(stretch, kSpacing);
    }

    // Where each gate's stretch begins, as a length along the loop.
    std::vector<Point> loop;
    std::vector<double> gateAt;
    double walked = 0.0;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        const std::vector<Point>& stretch = stretches[k];
        if (k < gateCount) gateAt.push_back(walked);
        for (std::size_t i = 1; i < stretch.size(); ++i)
            walked += std::hypot(stretch[i].x - stretch[i - 1].x, stretch[i].z - stretch[i - 1].z);
        loop.insert(loop.end(), stretch.begin(), stretch.end() - 1);
    }
    loop.push_back(loop.front());
    loop = Resample(loop, kSpacing);
    loop.pop_back();
    if (loop.size() < 3) return;
    const double step = walked / static_cast<double>(loop.size());
    points_.resize(loop.size());
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Point& p = loop[i];
        const Point& next = loop[(i + 1) % loop.size()];
        const Point& prev = loop[(i + loop.size() - 1) % loop.size()];
        double angle = std::atan2(-(next.z - prev.z), next.x - prev.x);
        if (angle < 0) angle += 2 * 3.14159265358979323846;
        points_[i] = {p.x, p.z, angle};
    }
    for (double at : gateAt) gatePoints_.push_back(Wrap(static_cast<int>(std::lround(at / step))));
    for (int point : gatePoints_) runOn_.push_back(RunOnPast(point));
    gates_ = course.gates;
    outsideRoom_.resize(points_.size());
    for (int i = 0; i < Size(); ++i) {
        // The outside of a bend: to the left where its angle grows. Looked
        // at along a fan about the line's normal there, so that a corner of
        // a lane, whose normal runs down the other leg, has the room the
        // lane's width leaves.
        const LinePoint& p = points_[i];
        const double bend = std::remainder(At(i + 2).angle - At(i - 2).angle, 2 * 3.14159265358979323846);
        const double out = p.angle - (bend > 0 ? 1.0 : -1.0) * 3.14159265358979323846 / 2;
        double room = kFarOutside;
        for (double spread : {-kOutsideFan, 0.0, kOutsideFan}) {
            const double ox = std::cos(out + spread), oz = -std::sin(out + spread);
            double r = 0.0;
            while (r < room && grid_.OnTrackAt(p.x + ox * r, p.z + oz * r)) r += TrackGrid::kCellSize;
            room = std::min(room, r);
        }
        outsideRoom_[i] = static_cast<float>(room);
    }
}

// A gate at the end of a lane: the line comes in and goes straight back out.
// How far the line goes on past the gate before it turns back on itself, in
// points; the whole line where it never does.
int DrivingLine::RunOnPast(int gatePoint) const {
    constexpr int kCuspReach = 4;
    constexpr double kTurnedBack = 2.0;
    const double coming = At(gatePoint - 2).angle;
    for (int k = 1; k <= kCuspReach; ++k)
        if (std::abs(std::remainder(At(gatePoint + k).angle - coming, 2 * 3.14159265358979323846)) > kTurnedBack)
            return k - 1;
    return Size();
}

void DrivingLine::WayTo(int gate, int& from, int& count) const {
    const int gates = static_cast<int>(gatePoints_.size());
    if (gates <= 1 || gate < 0 || gate >= gates) {
        from = 0;
        count = Size();
        return;
    }
    const int start = gatePoints_[(gate + gates - 1) % gates];
    from = Wrap(start - kWayBehind);
    count = std::min(Size(), Wrap(gatePoints_[gate] - start) + kWayBehind + kWayAhead + 1);
}

int DrivingLine::NearestAround(double x, double z, int hint, int from, int count) const {
    int best = hint;
    double bestDistance = std::numeric_limits<double>::max();
    const int offset = Wrap(hint - from);
    for (int k = std::max(-12, -offset); k <= std::min(40, count - 1 - offset); ++k) {
        const LinePoint& p = At(hint + k);
        // Each point away from the hint costs a little, a step back more than
        // a step on, so that where the line comes back along itself the racer
        // keeps to the stretch it is on.
        const double skip = k >= 0 ? kSkipCost * k : kBackCost * k;
        const double d = (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) + skip * skip;
        if (d < bestDistance) {
            bestDistance = d;
            best = Wrap(hint + k);
        }
    }
    return best;
}

int DrivingLine::NearestInSight(double x, double z, int from, int count) const {
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (int k = 0; k < std::min(count, Size()); ++k) {
        const int i = Wrap(from + k);
        const LinePoint& p = points_[i];
        const double d = (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z);
        if (d >= bestDistance) continue;
        if (!grid_.ClearWay(x, z, p.x, p.z, 0.5)) continue;
        bestDistance = d;
        best = i;
    }
    return best;
}
