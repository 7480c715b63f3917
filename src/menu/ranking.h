#pragma once
// The order of the results page.
#include <array>

struct RankingRow {
    int time = 0;    // total time in milliseconds
    int player = 0;  // 1..4
    int sushi = -1;  // SushiType, -1 for an empty seat
};

// Smallest time first; equal times keep their order (lower seat first).
std::array<RankingRow, 4> RankBySeatTime(std::array<RankingRow, 4> rows);
