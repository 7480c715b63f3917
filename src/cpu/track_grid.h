#pragma once
// The course seen as a grid of small cells: which cells a racer can reach
// from the start grid without crossing a wall, how far each lies from the
// nearest wall and from the nearest slow ground, and which are slow ground. Made once per race from the
// course file's shapes; the computer drivers plan and look with it.
#include <cstdint>
#include <vector>

#include "course/course_data.h"

class TrackGrid {
public:
    static constexpr double kCellSize = 4.0;

    // Builds the grid of a course; the racers' start positions say which side
    // of the walls is the track.
    void Build(const CourseData& course);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0; }
    int CellX(double x) const;
    int CellZ(double z) const;
    bool InGrid(int cx, int cz) const { return cx >= 0 && cz >= 0 && cx < width_ && cz < height_; }
    int Index(int cx, int cz) const { return cz * width_ + cx; }
    double CentreX(int cx) const { return originX_ + (cx + 0.5) * kCellSize; }
    double CentreZ(int cz) const { return originZ_ + (cz + 0.5) * kCellSize; }

    bool OnTrack(int cell) const { return onTrack_[cell] != 0; }
    bool OnTrackAt(double x, double z) const;
    bool SlowAt(double x, double z) const;
    bool Slow(int cell) const { return slow_[cell] != 0; }
    // Distance to the nearest wall or off-track ground, 0 off the track; between
    // cell centres it is interpolated.
    double WallDistanceAt(double x, double z) const;
    double WallDistance(int cell) const { return wallDistance_[cell]; }
    double SlowDistance(int cell) const { return slowDistance_.empty() ? (width_ + height_) * kCellSize : slowDistance_[cell]; }
    // The direction in which the wall distance grows fastest (unit, or zero).
    void WallGradientAt(double x, double z, double& gx, double& gz) const;
    // Distance to the nearest slow ground over the track, 0 on it; far off
    // (the width of the grid) on a course without any.
    double SlowDistanceAt(double x, double z) const;
    // Whether the straight way between two points stays on the track with at
    // least the given distance from the walls.
    bool ClearWay(double ax, double az, double bx, double bz, double clearance) const;

private:
    void MarkWalls(const CourseData& course);
    void FillFrom(const CourseData& course);
    void MeasureWallDistance();
    void MeasureSlowDistance();
    static void Chamfer(std::vector<float>& distance, int width, int height, float outside);
    void MarkSlowGround(const CourseData& course);
    bool RunInTriangle(int cz, int x0, int x1, const IntPoint2& a, const IntPoint2& b, const IntPoint2& c, int& low,
                       int& high) const;
    static double Interpolated(const std::vector<float>& field, int width, int height, double fx, double fz);

    double originX_ = 0.0, originZ_ = 0.0;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> wall_;     // a wall line passes through the cell
    std::vector<std::uint8_t> onTrack_;  // reachable from the start grid
    std::vector<std::uint8_t> slow_;
    std::vector<float> wallDistance_;
    std::vector<float> slowDistance_;  // empty without slow ground
};
