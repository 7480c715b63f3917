#include "menu/ranking.h"

#include <algorithm>

std::array<RankingRow, 4> RankBySeatTime(std::array<RankingRow, 4> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RankingRow& a, const RankingRow& b) { return a.time < b.time; });
    return rows;
}
