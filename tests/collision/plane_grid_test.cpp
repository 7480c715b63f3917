// The grid of boxes in the ground plane must visit exactly the boxes a pass
// over all of them finds overlapping the query, in the same ascending order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/collision/plane_grid.h"

namespace {

std::vector<int> Visited(const PlaneGrid& grid, const PlaneBox& query) {
    std::vector<int> visited;
    grid.ForEachOverlapping(query, [&](int index) { visited.push_back(index); });
    return visited;
}

std::vector<int> Overlapping(const std::vector<PlaneBox>& boxes, const PlaneBox& query) {
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
        if (Overlap(query, boxes[i])) found.push_back(i);
    return found;
}

std::string Describe(const PlaneBox& b) {
    return "(" + std::to_string(b.minX) + ", " + std::to_string(b.minZ) + ") - (" + std::to_string(b.maxX) + ", " +
           std::to_string(b.maxZ) + ")";
}

void ExpectSameAsAPass(const std::vector<PlaneBox>& boxes, const std::vector<PlaneBox>& queries) {
    const PlaneGrid grid(boxes);
    ASSERT_EQ(grid.Count(), static_cast<int>(boxes.size()));
    for (const PlaneBox& query : queries) EXPECT_EQ(Visited(grid, query), Overlapping(boxes, query)) << Describe(query);
}

// 64 boxes over 0..96 square make an 8 x 8 grid of cells 12 wide: corners
// on multiples of 6 put many sides, and many queries, on cell borders.
std::vector<PlaneBox> LatticeBoxes(std::mt19937& random) {
    std::uniform_int_distribution<int> step(0, 16);
    std::vector<PlaneBox> boxes = {{0, 0, 0, 0}, {96, 96, 96, 96}};  // the bounds' corners, as points
    while (boxes.size() < 64) {
        const double x = 6.0 * step(random), z = 6.0 * step(random);
        switch (boxes.size() % 4) {
            case 0: boxes.push_back({x, z, x, z}); break;                                  // a point
            case 1: boxes.push_back({x, z, std::min(96.0, x + 12.0), z}); break;           // a line along x
            case 2: boxes.push_back({0, z, 96, std::min(96.0, z + 6.0)}); break;           // across every cell
            default: boxes.push_back({x, z, std::min(96.0, x + 6.0), std::min(96.0, z + 18.0)}); break;
        }
    }
    return boxes;
}

TEST(PlaneGrid, VisitsWhatAPassOverAllBoxesFindsInTheSameOrder) {
    std::mt19937 random(2024);
    const std::vector<PlaneBox> boxes = LatticeBoxes(random);
    std::vector<PlaneBox> queries = {
        {12, 12, 12, 12},    // a point on four cells' corner
        {11.999, 0, 12, 96},  // a sliver ending on a border
        {12, 12, 24, 24},    // exactly one cell
        {-50, -50, -1, -1},  // beyond the bounds
        {-50, -50, 0, 0},    // touching the bounds' corner
        {96, 96, 200, 200},
        {-1000, -1000, 1000, 1000},  // everything, more cells than are merged
        {0, 40, 96, 41},             // a strip across the grid
        {30, 30, 20, 20},            // given the wrong way round
    };
    std::uniform_int_distribution<int> step(-2, 18), size(0, 4);
    for (int i = 0; i < 300; ++i) {
        const double x = 6.0 * step(random), z = 6.0 * step(random);
        queries.push_back({x, z, x + 6.0 * size(random), z + 6.0 * size(random)});
    }
    ExpectSameAsAPass(boxes, queries);
}

TEST(PlaneGrid, OddBoxesAndQueriesAnswerAsAPassDoes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<PlaneBox> boxes;
    };
    const Case cases[] = {
        {"no boxes", {}},
        {"one point", {{5, 5, 5, 5}}},
        {"all on one line", {{0, 3, 10, 3}, {20, 3, 40, 3}, {40, 3, 40, 3}}},
        {"a box the wrong way round", {{90, 90, 0, 0}, {50, 50, 60, 60}, {0, 0, 1, 1}, {99, 99, 100, 100}}},
        {"a box that is not a number", {{nan, 0, 5, 5}, {1, 1, 2, 2}}},
        {"a box reaching to infinity", {{0, 0, inf, 5}, {1, 1, 2, 2}, {-inf, -inf, -inf, -inf}}},
        {"far from the origin", {{1e9, 1e9, 1e9 + 30, 1e9 + 1}, {1e9 + 10, 1e9 - 5, 1e9 + 11, 1e9 + 40}}},
    };
    const std::vector<PlaneBox> queries = {{0, 0, 0, 0},      {1, 1, 1.5, 1.5}, {-5, -5, 100, 100}, {5, 0, 5, 20},
                                           {nan, 0, 10, 10},  {3, 3, 3, 3},     {55, 55, 56, 56},   {1e3, 0, inf, 3},
                                           {-inf, -inf, inf, inf}, {1e9 + 10, 1e9, 1e9 + 10, 1e9}, {40, 3, 40, 3},
                                           {95, 95, -5, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsAPass(c.boxes, queries);
    }
}

// A zig-zag of long lines: every line's box covers nearly the whole plane, so
// at the cell size the count calls for each would be listed in every cell.
std::vector<PlaneBox> ZigZag(int lines, double step) {
    std::vector<PlaneBox> boxes;
    for (int i = 0; i < lines; ++i) {
        const double z = i * step;
        boxes.push_back(i % 2 ? PlaneBox{0, z, 1000, z + step} : PlaneBox{1000, z, 0, z + step});
    }
    return boxes;
}

TEST(PlaneGrid, BoxesCoveringEverythingKeepAFewEntriesEachAndAnswerAsAPassDoes) {
    struct Case {
        const char* name;
        std::vector<PlaneBox> boxes;
        bool crowded;
    };
    std::vector<PlaneBox> mixed = ZigZag(3000, 0.01);
    for (int i = 0; i < 3000; ++i) mixed.push_back({i * 0.3, 10.0 + i % 7, i * 0.3 + 1.0, 11.0 + i % 7});
    std::mt19937 random(7);
    const Case cases[] = {
        {"a zig-zag of long lines", ZigZag(3000, 0.01), true},
        {"lines along the whole plane", ZigZag(3000, 0.1), true},
        {"short lines beside a zig-zag", mixed, true},
        {"a few lines, each across every cell", ZigZag(256, 0.01), false},
        {"boxes on a lattice", LatticeBoxes(random), false},
    };
    const std::vector<PlaneBox> queries = {{0, 0, 0, 0},     {500, 10, 501, 11},  {-5, -5, 2000, 4000},
                                           {999, 15, 1001, 15}, {30, 3, 31, 3.01}, {400, 29.99, 410, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaneGrid grid(c.boxes);
        EXPECT_EQ(grid.Crowded(), c.crowded);
        EXPECT_LE(grid.Entries(), PlaneGrid::MostEntries(grid.Count()));
        for (const PlaneBox& query : queries)
            EXPECT_EQ(Visited(grid, query), Overlapping(c.boxes, query)) << Describe(query);
    }
}

}  // namespace
