#pragma once
// The order of the results page.
#include <array>

#include "cpu/seat_driver.h"

struct RankingRow {
    int time = 0;    // total time in milliseconds
    int player = 0;  // 1..4
    int sushi = -1;  // SushiType, -1 for an empty seat
    bool computer = false;  // driven by the computer: shown as "COM" and its level
    SeatDriver driver = SeatDriver::Player;
    // A computer still driving when the players had all finished: no time,
    // placed after the finishers by its progress (placeAmongUnfinished, 0 first).
    bool unfinished = false;
    int placeAmongUnfinished = 0;
};

// Smallest time first, then the unfinished computers in their order, then the
// empty seats; equal times keep their order (lower seat first).
std::array<RankingRow, 4> RankBySeatTime(std::array<RankingRow, 4> rows);

class CCourse;
// The seats of the race just run, ranked as the results page shows them.
std::array<RankingRow, 4> RankRace(const CCourse& course);
