/*
 * Gathers each seat's result into a row and sorts the rows by time, then by progress among
 * unfinished computers; rows still equal stay in the seat order RankRace filled them in.
 */
#include "menu/ranking.h"

#include <algorithm>

#include "race/course.h"

namespace {
// One past the last place, 3, so an empty seat sorts behind every unfinished computer.
constexpr int kSeatsAfterAll = 4;
}

std::array<RankingRow, 4> RankBySeatTime(std::array<RankingRow, 4> rows) {
    // Unfinished computers hold no time, like empty seats, but rank before them.
    const auto place = [](const RankingRow& row) { return row.unfinished ? row.placeAmongUnfinished : kSeatsAfterAll; };
    std::stable_sort(rows.begin(), rows.end(), [&](const RankingRow& a, const RankingRow& b) {
        if (a.time != b.time) return a.time < b.time;
        return place(a) < place(b);
    });
    return rows;
}

std::array<RankingRow, 4> RankRace(const CCourse& course) {
    std::array<RankingRow, 4> rows;
    for (int p = 0; p < kSeatCount; ++p) {
        rows[p] = {course.race.totalTime[p], p + 1, course.race.sushiType[p]};
        rows[p].computer = course.IsComputerSeat(p);
        rows[p].driver = course.race.seatDriver[p];
        // One bit per seat: a mask of 4 (binary 100) marks only p = 2, player 3.
        rows[p].unfinished = (course.race.placedByProgress >> p) & 1u;
        rows[p].placeAmongUnfinished = course.race.progressPlace[p];
    }
    return RankBySeatTime(rows);
}
