#pragma once
// A small sound course written as a course file, one entry a line, for tests
// to break one thing of at a time: a ring round a rectangular island, outer
// wall x -300..300, z -200..200, island x -150..150, z -80..80, driven
// anticlockwise from a grid on the bottom straight.
#include <algorithm>
#include <string>
#include <vector>

struct CourseText {
    // Each outline a list of points "x z"; the outer one anticlockwise and
    // the island clockwise, so both push towards the track as written.
    std::vector<std::vector<std::string>> walls = {
        {"-300 -200", "300 -200", "300 200", "-300 200"},
        {"-150 -80", "-150 80", "150 80", "150 -80"},
    };
    // "x1 z1 x2 z2": right, top, left, then the finish across the bottom.
    std::vector<std::string> gates = {"140 0 310 0", "0 70 0 210", "-140 0 -310 0", "0 -70 0 -210"};
    // "x z heading": facing right (0 degrees) behind the finish line.
    std::vector<std::string> starts = {"-40 -115 0", "-90 -165 0", "-140 -115 0", "-190 -165 0"};
    // Whatever comes after the start spots.
    std::string rest = "1 0 140 20\n-1\n-1\n";

    // The line (from 1) of the first wall outline, gate and start entry.
    static constexpr int kFirstWallLine = 2;
    int FirstGateLine() const { return kFirstWallLine + static_cast<int>(walls.size()) + 1; }
    int FirstStartLine() const { return FirstGateLine() + static_cast<int>(gates.size()) + 1; }

    // Every outline written the other way round.
    CourseText Rewound(bool outer, bool island) const {
        CourseText text = *this;
        if (outer) std::reverse(text.walls[0].begin(), text.walls[0].end());
        if (island) std::reverse(text.walls[1].begin(), text.walls[1].end());
        return text;
    }

    std::string Text() const {
        std::string text = "bg_test.png -1\n";
        for (const auto& outline : walls) {
            text += std::to_string(outline.size());
            for (const std::string& point : outline) text += "  " + point;
            text += "\n";
        }
        text += "-1\n";
        for (std::size_t g = 0; g < gates.size(); ++g) text += std::to_string(g) + " " + gates[g] + "\n";
        text += "-1\n";
        for (std::size_t s = 0; s < starts.size(); ++s) text += std::to_string(s) + " " + starts[s] + "\n";
        text += "-1\n";
        return text + rest;
    }
};
