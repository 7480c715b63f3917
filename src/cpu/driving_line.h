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
    // How far it keeps from slow ground, where the track leaves room: a
    // racer is slowed once a fair part of it is on it. Further costs the
    // way round the bends more than the sand would.
    static constexpr double kSlowClearance = 12.0;
    // The part of the line leading to a gate reaches this many points back
    // past the gate before, and on past its own gate, as a racer's body
    // touches a gate before its centre comes to it.
    static constexpr int kWayBehind = 4;
    static constexpr int kWayAhead = 1;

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

    // Where the line crosses each gate, as an index into the line.
    int GatePoint(int gate) const { return gatePoints_[gate]; }
    int GateCount() const { return static_cast<int>(gatePoints_.size()); }
    // How many points the line goes on past the gate before it turns back on
    // itself (at the end of a lane); Size() where it never does.
    int RunOn(int gate) const { return runOn_[gate]; }
    const Gate& GateAt(int gate) const { return gates_[gate]; }
    // How much track lies outside the line where it bends, from the point
    // out to the wall (up to kFarOutside): room to run wide into.
    double OutsideRoom(int i) const { return outsideRoom_[Wrap(i)]; }
    static constexpr double kFarOutside = 300.0;
    // The part of the line a racer drives while it needs the given gate:
    // its first point and how many points it has. All of the line on a
    // course of one gate.
    void WayTo(int gate, int& from, int& count) const;

    // The point nearest to (x, z) among those a little behind and ahead of
    // hint, of the `count` points from `from` on (hint among them).
    int NearestAround(double x, double z, int hint, int from, int count) const;
    // The nearest of `count` points from `from` on that can be reached in a
    // straight line; -1 if none.
    int NearestInSight(double x, double z, int from, int count) const;

private:
    int RunOnPast(int gatePoint) const;

    std::vector<LinePoint> points_;
    std::vector<int> gatePoints_;
    std::vector<int> runOn_;
    std::vector<float> outsideRoom_;
    std::vector<Gate> gates_;
    TrackGrid grid_;
};
