#include "menu/ranking.h"

#include <algorithm>

namespace {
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
