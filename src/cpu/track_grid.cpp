#include "cpu/track_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {
// Without walls the grid reaches this far past the course's other shapes.
constexpr double kOpenMargin = 200.0;
constexpr double kWalledMargin = 24.0;
constexpr float kDiagonal = 1.41421356f;
// A course wider than the screen many times over is not one the game draws;
// a cap keeps a damaged file from taking the memory.
constexpr double kMostCells = 2048;

struct Bounds {
    double minX = std::numeric_limits<double>::max(), minZ = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest(), maxZ = std::numeric_limits<double>::lowest();
    void Add(double x, double z) {
        minX = std::min(minX, x);
        minZ = std::min(minZ, z);
        maxX = std::max(maxX, x);
        maxZ = std::max(maxZ, z);
    }
    bool Valid() const { return minX <= maxX; }
};

Bounds CourseBounds(const CourseData& course, bool& walled) {
    Bounds b;
    walled = false;
    for (const auto& wall : course.walls)
        for (const IntPoint2& p : wall) {
            b.Add(p.x, p.z);
            walled = true;
        }
    for (const Gate& g : course.gates) {
        b.Add(g.a.x, g.a.z);
        b.Add(g.b.x, g.b.z);
    }
    for (const VectorD& p : course.startPosition)
        if (std::isfinite(p.x) && std::isfinite(p.z)) b.Add(p.x, p.z);
    return b;
}

bool InTriangle(double px, double pz, const IntPoint2& a, const IntPoint2& b, const IntPoint2& c) {
    // In doubles: the differences of far points overflow an int.
    const auto side = [&](const IntPoint2& p, const IntPoint2& q) {
        return (static_cast<double>(q.x) - p.x) * (pz - p.z) - (static_cast<double>(q.z) - p.z) * (px - p.x);
    };
    const double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}
}  // namespace

namespace {
// The cell of a coordinate already in cells. Anything farther off the grid
// (or not a number) is a cell this far off it: still off the grid a few cells
// either way, and its index still an int.
constexpr double kFarCells = 65536;

int CellOf(double cells, int count) {
    if (!(cells >= -kFarCells)) return static_cast<int>(-kFarCells);
    if (cells >= count + kFarCells) return static_cast<int>(count + kFarCells);
    return static_cast<int>(std::floor(cells));
}

// Clips the line a-b to the box [lowX, highX] x [lowZ, highZ]; false when it
// misses the box.
bool ClipToBox(double& ax, double& az, double& bx, double& bz, double lowX, double lowZ, double highX, double highZ) {
    double enter = 0.0, leave = 1.0;
    const double dx = bx - ax, dz = bz - az;
    const double edges[4][2] = {{-dx, ax - lowX}, {dx, highX - ax}, {-dz, az - lowZ}, {dz, highZ - az}};
    for (const auto& [p, q] : edges) {
        if (p == 0.0) {
            if (q < 0.0) return false;
            continue;
        }
        const double t = q / p;
        if (p < 0.0) enter = std::max(enter, t);
        else leave = std::min(leave, t);
        if (enter > leave) return false;
    }
    bx = ax + dx * leave;
    bz = az + dz * leave;
    ax += dx * enter;
    az += dz * enter;
    return true;
}
}  // namespace

int TrackGrid::CellX(double x) const { return CellOf((x - originX_) / kCellSize, width_); }
int TrackGrid::CellZ(double z) const { return CellOf((z - originZ_) / kCellSize, height_); }

void TrackGrid::Build(const CourseData& course) {
    bool walled = false;
    const Bounds b = CourseBounds(course, walled);
    width_ = height_ = 0;
    wall_.clear();
    onTrack_.clear();
    slow_.clear();
    wallDistance_.clear();
    slowDistance_.clear();
    if (!b.Valid()) return;
    const double margin = walled ? kWalledMargin : kOpenMargin;
    originX_ = b.minX - margin;
    originZ_ = b.minZ - margin;
    width_ = static_cast<int>(std::min(kMostCells, std::ceil((b.maxX - b.minX + 2 * margin) / kCellSize) + 1));
    height_ = static_cast<int>(std::min(kMostCells, std::ceil((b.maxZ - b.minZ + 2 * margin) / kCellSize) + 1));
    const std::size_t cells = static_cast<std::size_t>(width_) * height_;
    wall_.assign(cells, 0);
    onTrack_.assign(cells, 0);
    slow_.assign(cells, 0);
    wallDistance_.assign(cells, 0.0f);
    MarkWalls(course);
    FillFrom(course);
    MeasureWallDistance();
    MarkSlowGround(course);
    MeasureSlowDistance();
}

void TrackGrid::MarkWalls(const CourseData& course) {
    for (const auto& wall : course.walls) {
        const std::size_t n = wall.size();
        for (std::size_t i = 0; i < n; ++i) {
            double ax = wall[(i + n - 1) % n].x, az = wall[(i + n - 1) % n].z;
            double cx0 = wall[i].x, cz0 = wall[i].z;
            // Only the part on the grid is stepped along, so a line reaching far
            // beyond it costs no more than one across it.
            if (!InGrid(CellX(ax), CellZ(az)) || !InGrid(CellX(cx0), CellZ(cz0))) {
                const double far = kCellSize;
                if (!ClipToBox(ax, az, cx0, cz0, originX_ - far, originZ_ - far, originX_ + width_ * kCellSize + far,
                               originZ_ + height_ * kCellSize + far))
                    continue;
            }
            const double length = std::hypot(cx0 - ax, cz0 - az);
            // Quarter-cell steps mark every cell the line passes through, so the
            // fill cannot slip across it.
            const int steps = std::max(1, static_cast<int>(std::ceil(length / (kCellSize * 0.25))));
            for (int s = 0; s <= steps; ++s) {
                const double t = static_cast<double>(s) / steps;
                const int cx = CellX(ax + (cx0 - ax) * t), cz = CellZ(az + (cz0 - az) * t);
                if (InGrid(cx, cz)) wall_[Index(cx, cz)] = 1;
            }
        }
    }
}

void TrackGrid::FillFrom(const CourseData& course) {
    std::vector<int> open;
    open.reserve(onTrack_.size() / 4);
    const auto seed = [&](double x, double z) {
        // A start spot drawn right on a wall line still finds its side.
        for (int r = 0; r <= 3; ++r)
            for (int dz = -r; dz <= r; ++dz)
                for (int dx = -r; dx <= r; ++dx) {
                    const int cx = CellX(x) + dx, cz = CellZ(z) + dz;
                    if (!InGrid(cx, cz) || wall_[Index(cx, cz)]) continue;
                    if (!onTrack_[Index(cx, cz)]) {
                        onTrack_[Index(cx, cz)] = 1;
                        open.push_back(Index(cx, cz));
                    }
                    return;
                }
    };
    for (const VectorD& p : course.startPosition) seed(p.x, p.z);
    while (!open.empty()) {
        const int cell = open.back();
        open.pop_back();
        const int cx = cell % width_, cz = cell / width_;
        const int next[4][2] = {{cx + 1, cz}, {cx - 1, cz}, {cx, cz + 1}, {cx, cz - 1}};
        for (const auto& n : next) {
            if (!InGrid(n[0], n[1])) continue;
            const int i = Index(n[0], n[1]);
            if (wall_[i] || onTrack_[i]) continue;
            onTrack_[i] = 1;
            open.push_back(i);
        }
    }
}

// Two chamfer passes over cells holding 0 where the distance is measured
// from and something far elsewhere: distances in cells, then in world units.
void TrackGrid::Chamfer(std::vector<float>& distance, int width, int height, float outside) {
    const auto at = [&](int cx, int cz) {
        return cx >= 0 && cz >= 0 && cx < width && cz < height ? distance[cz * width + cx] : outside;
    };
    for (int cz = 0; cz < height; ++cz)
        for (int cx = 0; cx < width; ++cx) {
            float& d = distance[cz * width + cx];
            if (d == 0.0f) continue;
            d = std::min({d, at(cx - 1, cz) + 1.0f, at(cx, cz - 1) + 1.0f, at(cx - 1, cz - 1) + kDiagonal,
                          at(cx + 1, cz - 1) + kDiagonal});
        }
    for (int cz = height - 1; cz >= 0; --cz)
        for (int cx = width - 1; cx >= 0; --cx) {
            float& d = distance[cz * width + cx];
            if (d == 0.0f) continue;
            d = std::min({d, at(cx + 1, cz) + 1.0f, at(cx, cz + 1) + 1.0f, at(cx + 1, cz + 1) + kDiagonal,
                          at(cx - 1, cz + 1) + kDiagonal});
        }
    for (float& d : distance) d *= static_cast<float>(kCellSize);
}

void TrackGrid::MeasureWallDistance() {
    const float far = static_cast<float>(width_ + height_);
    for (std::size_t i = 0; i < wallDistance_.size(); ++i) wallDistance_[i] = onTrack_[i] ? far : 0.0f;
    Chamfer(wallDistance_, width_, height_, 0.0f);
}

// Measured over the whole grid; off the track the distance means nothing and
// nobody asks for it.
void TrackGrid::MeasureSlowDistance() {
    if (std::find(slow_.begin(), slow_.end(), 1) == slow_.end()) return;
    const float far = static_cast<float>(width_ + height_);
    slowDistance_.resize(slow_.size());
    for (std::size_t i = 0; i < slow_.size(); ++i) slowDistance_[i] = slow_[i] ? 0.0f : far;
    Chamfer(slowDistance_, width_, height_, far);
}

// A triangle's cells are marked row by row as runs, added up per row and
// laid down once at the end: a triangle costs its rows, never its area, so
// zones lying over one another cost no more than zones side by side.
void TrackGrid::MarkSlowGround(const CourseData& course) {
    const std::size_t rowLength = static_cast<std::size_t>(width_) + 1;
    std::vector<std::int32_t> runs;  // per row: +1 where a run begins, -1 just after it ends
    for (const auto& zone : course.slowZones)
        for (std::size_t i = 0; i + 2 < zone.size(); ++i) {
            const IntPoint2 &a = zone[i], &b = zone[i + 1], &c = zone[i + 2];
            const int x0 = std::max(0, CellX(std::min({a.x, b.x, c.x})));
            const int x1 = std::min(width_ - 1, CellX(std::max({a.x, b.x, c.x})));
            const int z0 = std::max(0, CellZ(std::min({a.z, b.z, c.z})));
            const int z1 = std::min(height_ - 1, CellZ(std::max({a.z, b.z, c.z})));
            if (x0 > x1 || z0 > z1) continue;
            if (runs.empty()) runs.assign(rowLength * height_, 0);
            for (int cz = z0; cz <= z1; ++cz) {
                int low, high;
                if (!RunInTriangle(cz, x0, x1, a, b, c, low, high)) continue;
                ++runs[cz * rowLength + low];
                --runs[cz * rowLength + high + 1];
            }
        }
    if (runs.empty()) return;
    for (int cz = 0; cz < height_; ++cz) {
        std::int32_t depth = 0;
        for (int cx = 0; cx < width_; ++cx) {
            depth += runs[cz * rowLength + cx];
            if (depth > 0) slow_[Index(cx, cz)] = 1;
        }
    }
}

// The cells between x0 and x1 on row cz whose centres lie in the triangle.
// A triangle is convex, so they make one run: its ends are sought from a cell
// either side of where the row's centre line crosses the triangle's edges.
bool TrackGrid::RunInTriangle(int cz, int x0, int x1, const IntPoint2& a, const IntPoint2& b, const IntPoint2& c,
                              int& low, int& high) const {
    const double z = CentreZ(cz);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& [p, q] : {std::pair{&a, &b}, std::pair{&b, &c}, std::pair{&c, &a}}) {
        if (p->z == q->z) {
            if (p->z == z) {
                lo = std::min({lo, static_cast<double>(p->x), static_cast<double>(q->x)});
                hi = std::max({hi, static_cast<double>(p->x), static_cast<double>(q->x)});
            }
            continue;
        }
        if ((p->z - z) * (q->z - z) > 0.0) continue;
        const double x = p->x + (z - p->z) * (static_cast<double>(q->x) - p->x) / (static_cast<double>(q->z) - p->z);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    int from = x0, to = x1;
    if (lo <= hi) {
        from = std::max(x0, CellX(lo) - 1);
        to = std::min(x1, CellX(hi) + 1);
    }
    while (from <= to && !InTriangle(CentreX(from), z, a, b, c)) ++from;
    while (to >= from && !InTriangle(CentreX(to), z, a, b, c)) --to;
    if (from > to) return false;
    low = from;
    high = to;
    return true;
}

bool TrackGrid::OnTrackAt(double x, double z) const {
    const int cx = CellX(x), cz = CellZ(z);
    return InGrid(cx, cz) && onTrack_[Index(cx, cz)];
}

bool TrackGrid::SlowAt(double x, double z) const {
    const int cx = CellX(x), cz = CellZ(z);
    return InGrid(cx, cz) && slow_[Index(cx, cz)];
}

double TrackGrid::Interpolated(const std::vector<float>& field, int width, int height, double fx, double fz) {
    // Beyond a cell past the grid every corner reads 0, as at that cell.
    fx = std::clamp(fx, -2.0, width + 1.0);
    fz = std::clamp(fz, -2.0, height + 1.0);
    if (std::isnan(fx) || std::isnan(fz)) return 0.0;
    const int cx = static_cast<int>(std::floor(fx)), cz = static_cast<int>(std::floor(fz));
    const double tx = fx - cx, tz = fz - cz;
    const auto at = [&](int x, int z) -> double {
        return x >= 0 && z >= 0 && x < width && z < height ? field[static_cast<std::size_t>(z) * width + x] : 0.0;
    };
    const double top = at(cx, cz) * (1 - tx) + at(cx + 1, cz) * tx;
    const double bottom = at(cx, cz + 1) * (1 - tx) + at(cx + 1, cz + 1) * tx;
    return top * (1 - tz) + bottom * tz;
}

double TrackGrid::WallDistanceAt(double x, double z) const {
    if (Empty()) return 0.0;
    return Interpolated(wallDistance_, width_, height_, (x - originX_) / kCellSize - 0.5,
                        (z - originZ_) / kCellSize - 0.5);
}

double TrackGrid::SlowDistanceAt(double x, double z) const {
    if (slowDistance_.empty()) return (width_ + height_) * kCellSize;
    return Interpolated(slowDistance_, width_, height_, (x - originX_) / kCellSize - 0.5,
                        (z - originZ_) / kCellSize - 0.5);
}

void TrackGrid::WallGradientAt(double x, double z, double& gx, double& gz) const {
    const double h = kCellSize;
    gx = WallDistanceAt(x + h, z) - WallDistanceAt(x - h, z);
    gz = WallDistanceAt(x, z + h) - WallDistanceAt(x, z - h);
    const double length = std::hypot(gx, gz);
    if (length < 1e-9) {
        gx = gz = 0.0;
        return;
    }
    gx /= length;
    gz /= length;
}

bool TrackGrid::ClearWay(double ax, double az, double bx, double bz, double clearance) const {
    const double length = std::hypot(bx - ax, bz - az);
    // Longer than the grid is wide: one end lies off it.
    if (!(length <= std::hypot(width_, height_) * kCellSize)) return false;
    const int steps = std::max(1, static_cast<int>(length / (kCellSize * 1.5)));
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        const int cx = CellX(ax + (bx - ax) * t), cz = CellZ(az + (bz - az) * t);
        if (!InGrid(cx, cz) || !onTrack_[Index(cx, cz)] || wallDistance_[Index(cx, cz)] < clearance) return false;
    }
    return true;
}
