// Cups: the points and standings of three races, and a whole cup played
// through the menus by computer racers, from the course page to the podium.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "media/computer_graphic.h"
#include "menu/cup.h"
#include "menu/cup_list.h"
#include "menu_fixture.h"
#include "support/virtual_pad.h"

namespace {
// A race's results as the results page orders them: seats (0..3) best first,
// then the empty seats.
std::array<RankingRow, 4> Ranked(std::vector<int> order) {
    std::array<RankingRow, 4> rows;
    std::size_t r = 0;
    for (int seat : order) {
        rows[r] = {60000 + 1000 * static_cast<int>(r), seat + 1, Tuna};
        ++r;
    }
    for (int seat = 0; seat < 4; ++seat)
        if (std::find(order.begin(), order.end(), seat) == order.end()) rows[r++] = {NoTime, seat + 1, NoSushi};
    return rows;
}

struct CupCase {
    const char* name;
    std::vector<std::vector<int>> races;  // each race's finishing order of seats
    std::vector<int> standings;           // seats, best first
    std::vector<int> totals;              // in the standings' order
};
}  // namespace

TEST(CupScoring, PointsStandingsAndTies) {
    const CupCase cases[] = {
        {"one racer scores every race's first place", {{2}, {2}, {2}}, {2}, {30}},
        {"the points of each place add up", {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}}, {0, 1, 2, 3}, {30, 21, 15, 9}},
        {"steady second places beat a single win", {{0, 1, 2}, {2, 1, 0}, {2, 1, 0}}, {2, 1, 0}, {25, 21, 20}},
        // 7 + 10 + 3 = 20 against 10 + 3 + 7 = 20: seat 1 placed better last.
        {"a tie goes to the better place in the last race", {{1, 0, 2, 3}, {0, 2, 3, 1}, {2, 1, 3, 0}}, {2, 1, 0, 3}, {22, 20, 20, 13}},
        {"so does a tie halfway", {{0, 1}, {1, 0}}, {1, 0}, {17, 17}},
        {"empty seats take no part", {{3, 1}, {1, 3}, {3, 1}}, {3, 1}, {27, 24}},
        {"standings after the first race alone", {{1, 0, 2}}, {1, 0, 2}, {10, 7, 5}},
    };
    for (const CupCase& test : cases) {
        SCOPED_TRACE(test.name);
        Cup cup(0, {0, 1, 2});
        for (const std::vector<int>& race : test.races) cup.ScoreRace(Ranked(race));
        EXPECT_EQ(cup.Over(), test.races.size() == kCupRaceCount);
        const std::vector<CupRacer> standings = cup.Standings();
        ASSERT_EQ(standings.size(), test.standings.size());
        for (std::size_t r = 0; r < standings.size(); ++r) {
            EXPECT_EQ(standings[r].seat, test.standings[r]) << "place " << r;
            EXPECT_EQ(standings[r].total, test.totals[r]) << "place " << r;
        }
    }
}

TEST(CupScoring, NothingCountsAfterTheThirdRaceNorFromSeatsThatJoinedLater) {
    Cup cup(0, {2, 0, 1});
    EXPECT_EQ(cup.NextCourse(), 2);
    cup.ScoreRace(Ranked({0, 1}));
    EXPECT_EQ(cup.NextCourse(), 0);
    cup.ScoreRace(Ranked({2, 1, 0}));  // seat 2 did not race the first race
    cup.ScoreRace(Ranked({1, 0}));
    cup.ScoreRace(Ranked({0, 1}));
    const std::vector<CupRacer> standings = cup.Standings();
    ASSERT_EQ(standings.size(), 2u);
    EXPECT_EQ(standings[0].seat, 1);
    EXPECT_EQ(standings[0].points, (std::array<int, 3>{7, 10, 10}));
    EXPECT_EQ(standings[1].points, (std::array<int, 3>{10, 7, 7}));
}

namespace {
constexpr int kCourseLine = 6;
constexpr int kLapLine = 7;
constexpr int kStandingsNext = 39;
constexpr int kStandingsTotal = 34;
constexpr int kPodiumBack = 18;
}  // namespace

class CupTest : public MenuTest {
protected:
    // The course page's first cup, one lap; two strong computer racers
    // (tuna, salmon) and two empty seats; the first race started.
    void StartFirstCup() {
        OpenCoursePage();
        Tap(kKeyLeft);  // from the first course round to the last cup
        while (menu->EntryText(kCourseLine) != "← 梅カップ →" && menu->EntryIndex(kCourseLine) > 0) Tap(kKeyLeft);
        ASSERT_EQ(menu->EntryText(kCourseLine), "← 梅カップ →");
        EXPECT_EQ(menu->EntryText(13), CupPointsText());
        Tap(kKeyDown);
        TapTimes(kKeyLeft, static_cast<int>(course->race.lapCount) - 1);
        ASSERT_EQ(menu->EntryText(kLapLine), "← 1 →");
        Tap(kKeyDown);
        Tap(kKeyEnter);
        ASSERT_EQ(sceneState, SushiSelect);
        EXPECT_EQ(course->race.courseIndex, 0);
        // Seat 1 salmon; seats 3 and 4 none; seats 1 and 2 strong computers.
        Tap(kKeyRight);
        Tap(kKeyEnter);
        for (int seat : {2, 3}) {
            Tap(kKeyRight);
            TapTimes(kKeyEnter, 4);
            ASSERT_EQ(menu->EntryText(32 + seat), "なし");
        }
        for (int seat : {0, 1}) {
            while (menu->cursor != 36 + seat) Tap(menu->cursor < 36 ? kKeyDown : kKeyLeft);
            TapTimes(kKeyEnter, 4);
            ASSERT_EQ(menu->EntryText(36 + seat), "COM強");
        }
        Tap(kKeyDown);
        ASSERT_EQ(menu->cursor, 31);
        Tap(kKeyEnter);
        ASSERT_TRUE(menu->cup.has_value());
        ASSERT_TRUE(IsRaceRunning(sceneState));
    }

    // Runs the race to its results page.
    void RaceToResults() {
        for (int frames = 0; sceneState != Result && frames < 60 * 180; ++frames) ASSERT_TRUE(game.Frame());
        ASSERT_EQ(sceneState, Result) << "the race did not end within three minutes";
    }
};

TEST_F(CupTest, ThreeRacesStandingsAfterEachThenThePodium) {
    StartFirstCup();
    const int courses[] = {0, 1, 2};
    for (int race = 0; race < kCupRaceCount; ++race) {
        SCOPED_TRACE("race " + std::to_string(race + 1));
        EXPECT_EQ(course->race.courseIndex, courses[race]);
        RaceToResults();
        EXPECT_EQ(menu->EntryText(22), "順位表へ");
        const std::array<RankingRow, 4> ranked = RankRace(*course);
        EXPECT_LT(ranked[1].time, NoTime) << "both computers finished";
        Tap(kKeyEnter);
        ASSERT_EQ(sceneState, Standings);
        ASSERT_EQ(menu->cup->RacesRun(), race + 1);

        // The race's winner scored 10 and the runner-up 7; the standings
        // show the totals best first.
        const std::vector<CupRacer> standings = menu->cup->Standings();
        ASSERT_EQ(standings.size(), 2u);
        for (const CupRacer& racer : standings) {
            const int place = racer.seat + 1 == ranked[0].player ? 0 : 1;
            EXPECT_EQ(racer.points[race], kCupPoints[place]);
        }
        EXPECT_EQ(standings[0].total + standings[1].total, (race + 1) * 17);
        EXPECT_GE(standings[0].total, standings[1].total);
        EXPECT_EQ(menu->EntryText(kStandingsTotal), std::to_string(standings[0].total));
        EXPECT_EQ(menu->EntryText(kStandingsTotal + 2), "");
        EXPECT_EQ(menu->EntryText(14), "COM強");
        EXPECT_EQ(menu->EntryText(22 + 4 * race), "+" + std::to_string(standings[0].points[race]));
        EXPECT_EQ(menu->EntryText(38), CupPointsText());
        EXPECT_EQ(menu->cursor, kStandingsNext);
        EXPECT_EQ(menu->EntryText(kStandingsNext), race + 1 < kCupRaceCount ? "次のレースへ" : "表彰式へ");
        Tap(kKeyEnter);
    }

    ASSERT_EQ(sceneState, Podium);
    const std::vector<CupRacer> standings = menu->cup->Standings();
    EXPECT_EQ(menu->EntryText(2), "梅カップ");
    // The winner on the middle step, the runner-up on the left, nobody third.
    EXPECT_EQ(menu->EntryText(14), "COM強");
    EXPECT_EQ(menu->EntryText(15), std::to_string(standings[0].total) + "点");
    EXPECT_EQ(menu->EntryText(13), std::to_string(standings[1].total) + "点");
    EXPECT_EQ(menu->EntryText(17), "");
    const int winnerImage = standings[0].sushi == Tuna ? TunaImage : SalmonImage;
    EXPECT_EQ(dynamic_cast<const SDC_Graphic&>(*menu->entries[10].content).Image(), winnerImage);
    EXPECT_EQ(menu->cursor, kPodiumBack);

    Tap(kKeyEnter);
    EXPECT_EQ(sceneState, CourseSelect);
    EXPECT_FALSE(menu->cup.has_value());
    // The cup stays chosen for another go.
    EXPECT_EQ(menu->EntryText(kCourseLine), "← 梅カップ →");
}

TEST_F(CupTest, LeavingARaceLeavesTheCup) {
    StartFirstCup();
    RaceToResults();
    Tap(kKeyEnter);
    ASSERT_EQ(sceneState, Standings);
    Tap(kKeyEnter);  // the second race
    ASSERT_TRUE(IsRaceRunning(sceneState));
    EXPECT_EQ(course->race.courseIndex, 1);
    game.Hold(kKeyDelete);
    for (int frames = 0; sceneState != CourseSelect && frames < 600; ++frames) ASSERT_TRUE(game.Frame());
    game.Release(kKeyDelete);
    ASSERT_EQ(sceneState, CourseSelect);
    EXPECT_FALSE(menu->cup.has_value());

    // A single race from here is no cup's.
    while (menu->EntryIndex(kCourseLine) != 0) Tap(kKeyRight);
    EXPECT_EQ(menu->EntryText(kCourseLine), "← 回転 →");
    EXPECT_EQ(menu->EntryText(13), "");
    TapTimes(kKeyDown, 2);
    Tap(kKeyEnter);
    ASSERT_EQ(sceneState, SushiSelect);
    Tap(kKeyUp);
    Tap(kKeyEnter);
    ASSERT_TRUE(IsRaceRunning(sceneState));
    EXPECT_FALSE(menu->cup.has_value());
    EXPECT_EQ(menu->chosenCup, -1);
}

// Each cup is named by its course files: one whose course is missing is not offered.
TEST_F(CupTest, ACupIsOfferedOnlyWithItsThreeCourses) {
    std::vector<CupChoice> cups = OfferedCups(*course);
    ASSERT_EQ(cups.size(), 2u);
    EXPECT_EQ(cups[0].courses, (std::array<int, 3>{0, 1, 2}));
    EXPECT_EQ(cups[1].courses, (std::array<int, 3>{3, 4, 5}));
    EXPECT_EQ(CupName(cups[1].cup), "竹カップ");

    std::filesystem::remove(sandbox.Path("Data/Course/kaigan.scsd"));
    course->LoadCourseList();
    cups = OfferedCups(*course);
    ASSERT_EQ(cups.size(), 1u);
    EXPECT_EQ(cups[0].cup, 0);
    OpenCoursePage();
    Tap(kKeyLeft);
    EXPECT_EQ(menu->EntryText(kCourseLine), "← 梅カップ →");
}

// The standings taken with a pad, as every menu page is.
TEST_F(CupTest, LeavingBetweenRacesAndBrakeOnTheStandings) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    const auto press = [&](SDL_GameControllerButton button) {
        pad.Button(button, true);
        game.Frame();
        pad.Button(button, false);
        game.Frame();
    };
    StartFirstCup();
    RaceToResults();
    press(SDL_CONTROLLER_BUTTON_B);  // the results lead on to the standings either way
    ASSERT_EQ(sceneState, Standings);
    press(SDL_CONTROLLER_BUTTON_B);  // going back only points at leaving
    ASSERT_EQ(sceneState, Standings);
    EXPECT_EQ(menu->cursor, kStandingsNext + 1);
    EXPECT_EQ(menu->EntryText(kStandingsNext + 1), "カップをやめる");
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(menu->cursor, kStandingsNext);
    press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(sceneState, CourseSelect);
    EXPECT_FALSE(menu->cup.has_value());
}
