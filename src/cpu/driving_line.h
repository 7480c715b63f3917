#pragma once
// The line a computer driver follows round a course: a closed loop of evenly
// spaced points through every gate in order, kept clear of the walls, off slow
// ground where the track leaves room, and pulled tight so that it cuts the
// corners. Made from the course file alone when a race with computer racers
// starts.
#include <vector>

#include "cpu/track_grid.h"
#include "course/course_data.h"

struct LinePoint {
    double x = 0.0, z = 0.0;
    double angle = 0.0;  // direction of travel, measured like a racer's heading
};

class DrivingLine {
public:
    // Spacing of the points along the line, in world units.
    static constexpr double kSpacing = 8.0;
    // How far the line keeps from the walls: a racer's collision box reaches
    // about 29 units from its centre.
    static constexpr double kClearance = 32.0;

    void Build(const CourseData& course);

    // False for a course the driver cannot plan (no gates, no track found).
    bool Ready() const { return points_.size() >= 3; }
    int Size() const { return static_cast<int>(points_.size()); }
    const LinePoint& At(int i) const { return points_[Wrap(i)]; }
    int Wrap(int i) const {
        const int n = Size();
        return ((i % n) + n) % n;
    }
    double Length() const { return Size() * kSpacing; }
    const TrackGrid& Grid() const { return grid_; }

    // The point nearest to (x, z) among those a little behind and ahead of hint.
    int NearestAround(double x, double z, int hint) const;
    // The nearest of `count` points from `from` on that can be reached in a
    // straight line; -1 if none.
    int NearestInSight(double x, double z, int from, int count) const;

private:
    std::vector<LinePoint> points_;
    TrackGrid grid_;
};
