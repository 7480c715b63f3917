/*
 * Checks the text made from a lap time in milliseconds and the order of ranked rows.
 */
#include <gtest/gtest.h>

#include "menu/lap_time_text.h"
#include "menu/ranking.h"
#include "course/course_data.h"

TEST(LapTimeText, PadsMinutesSecondsAndMilliseconds) {
    // 600007 ms is 10 minutes and 7 ms, so zeros must fill both lower fields.
    const std::pair<int, const char*> cases[] = {
        {83456, "01'23\"456"}, {NoTime, "99'59\"999"}, {0, "00'00\"000"}, {600007, "10'00\"007"}};
    for (auto [ms, text] : cases) EXPECT_EQ(LapTimeText(ms), text) << ms;
}

TEST(Ranking, SmallestTimeFirstAndTiesKeepSeatOrder) {
    const auto ranked = RankBySeatTime({RankingRow{NoTime, 1, -1}, RankingRow{70000, 2, 1},
                                        RankingRow{65000, 3, 0}, RankingRow{65000, 4, 3}});
    // Players 3 and 4 tie at 65000 and keep their input order; NoTime puts player 1 last.
    const int players[] = {3, 4, 2, 1};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(ranked[r].player, players[r]) << r;
    EXPECT_EQ(ranked[3].sushi, -1);
}
