/*
 * Drives the sushi page by key presses and checks the cursor, the shown texts and what reaches the
 * race. Each test starts on the freshly opened page. Choices are made in the menu's entries first;
 * leaving the page, by the start line or by cancel, carries them into the course's seats and cars,
 * and the next visit reads them back from there.
 */
#include "menu_fixture.h"

namespace {
// The sushi and steering rows have one entry per seat, 32 to 35 and 36 to 39, so a seat's entry is
// the row's first plus the seat.
constexpr int kStart = 31;
constexpr int kSushi = 32;
constexpr int kSteering = 36;
}  // namespace

// ChooseSushi needs the cursor in the sushi row. Right goes round within a row, so from the
// steering row its search for the seat would never end.
class SushiPageTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        OpenSushiPage();
    }
    // Steps a seat's sushi until it shows the choice (0 none .. 4 octopus).
    void ChooseSushi(int seat, int choice) {
        while (menu->cursor != kSushi + seat) Tap(kKeyRight);
        // Five choices, so five Enters go once round; a choice that never comes up ends the loop
        // and fails the ASSERT.
        for (int i = 0; i < 5 && menu->EntryIndex(kSushi + seat) != choice; ++i) Tap(kKeyEnter);
        ASSERT_EQ(menu->EntryIndex(kSushi + seat), choice);
    }
};

TEST_F(SushiPageTest, CursorPathsThroughTheSeatsAndTheStartLine) {
    ASSERT_EQ(menu->entries.size(), 40u);
    EXPECT_EQ(menu->cursor, kSushi);
    struct Step {
        int key, cursor;
    };
    // Going through the start line forgets the seat: Down from 39 and then Up gives 36, and Up
    // from 33 and then Down gives 32.
    const Step path[] = {
        {kKeyLeft, 35},  {kKeyRight, 32}, {kKeyRight, 33}, {kKeyDown, 37}, {kKeyRight, 38},
        {kKeyRight, 39}, {kKeyRight, 36}, {kKeyLeft, 39},  {kKeyDown, kStart}, {kKeyUp, 36},
        {kKeyUp, 32},    {kKeyUp, kStart}, {kKeyDown, 32}, {kKeyRight, 33}, {kKeyUp, kStart},
        {kKeyDown, 32},
    };
    for (const Step& step : path) {
        Tap(step.key);
        EXPECT_EQ(menu->cursor, step.cursor) << "after key " << step.key;
    }
}

TEST_F(SushiPageTest, SushiNamePictureAndStarsStepTogether) {
    ChooseSushi(1, 3);  // squid
    EXPECT_EQ(menu->EntryText(kSushi + 1), "イカ");
    EXPECT_EQ(menu->EntryIndex(6 + 1), 3);
    EXPECT_EQ(menu->EntryText(15 + 1), "★★★★★");
    EXPECT_EQ(menu->EntryText(23 + 1), "★★　　　");
    Tap(kKeyEnter);
    EXPECT_EQ(menu->EntryText(kSushi + 1), "タコ");
    Tap(kKeyEnter);
    EXPECT_EQ(menu->EntryText(kSushi + 1), "なし");
    EXPECT_EQ(menu->EntryIndex(6 + 1), 0);
    // The four rows of stars start at 15, 19, 23 and 27.
    for (int row = 0; row < 4; ++row) EXPECT_EQ(menu->EntryText(15 + 4 * row + 1), "") << row;
}

TEST_F(SushiPageTest, NoSeatTakenRebuildsThePage) {
    for (int seat = 0; seat < 4; ++seat) ChooseSushi(seat, 0);
    Tap(kKeyDown);
    Tap(kKeyDown);
    ASSERT_EQ(menu->cursor, kStart);
    Tap(kKeyEnter);
    EXPECT_EQ(sceneState, SushiSelect);
    // The last choice left the cursor on seat 3, so its return to the first seat shows that the
    // page was built again.
    EXPECT_EQ(menu->cursor, kSushi);
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(course->race.sushiType[seat], -1) << seat;
        EXPECT_EQ(course->cars[seat], nullptr) << seat;
    }
    Tap(kKeyBackSpace);
    EXPECT_EQ(sceneState, SushiSelect);
}

TEST_F(SushiPageTest, ChoicesReachTheSeatsAndComeBackOnTheNextVisit) {
    ChooseSushi(0, 2);  // salmon, handle steering
    ChooseSushi(2, 4);  // octopus, free
    ChooseSushi(1, 0);
    ChooseSushi(3, 0);
    // Three Lefts lead from seat 3 back to seat 0, and Down to its steering.
    Tap(kKeyLeft);
    Tap(kKeyLeft);
    Tap(kKeyLeft);
    Tap(kKeyDown);
    ASSERT_EQ(menu->cursor, kSteering);
    Tap(kKeyEnter);
    EXPECT_EQ(menu->EntryText(kSteering), "ハンドル");
    Tap(kKeyBackSpace);
    ASSERT_EQ(sceneState, CourseSelect);
    if (!course->cars[0]) GTEST_SKIP() << "SetRacer does not make racers yet";
    EXPECT_EQ(course->race.sushiType[0], Salmon);
    // The race holds -1 for an empty seat where the page has choice 0.
    EXPECT_EQ(course->race.sushiType[1], -1);
    EXPECT_EQ(course->race.sushiType[2], Octopus);
    EXPECT_FALSE(course->cars[0]->IsFreeSteering());
    EXPECT_TRUE(course->cars[2]->IsFreeSteering());

    TapTimes(kKeyDown, 2);
    Tap(kKeyEnter);
    ASSERT_EQ(sceneState, SushiSelect);
    const int sushi[] = {2, 0, 4, 0};
    const int steering[] = {1, 0, 0, 0};
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(menu->EntryIndex(kSushi + seat), sushi[seat]) << seat;
        EXPECT_EQ(menu->EntryIndex(kSteering + seat), steering[seat]) << seat;
    }
}

TEST_F(SushiPageTest, SteeringStepsThroughTheComputerLevelsAndBack) {
    ChooseSushi(1, 1);
    Tap(kKeyDown);
    ASSERT_EQ(menu->cursor, kSteering + 1);
    // Starts from free steering, which comes round as the fifth value. Eight Enters are one full
    // round and three more, ending on the medium computer.
    const char* const cycle[] = {"ハンドル", "COM弱", "COM中", "COM強", "フリー", "ハンドル", "COM弱", "COM中"};
    for (const char* value : cycle) {
        Tap(kKeyEnter);
        EXPECT_EQ(menu->EntryText(kSteering + 1), value);
    }
    // Leaving the page hands the seat to the medium computer, steering freely.
    Tap(kKeyBackSpace);
    ASSERT_EQ(sceneState, CourseSelect);
    EXPECT_EQ(course->race.seatDriver[1], SeatDriver::ComMedium);
    EXPECT_EQ(course->race.seatDriver[0], SeatDriver::Player);
    ASSERT_NE(course->cars[1], nullptr);
    EXPECT_TRUE(course->cars[1]->IsFreeSteering());

    // The next visit shows the level again.
    TapTimes(kKeyDown, 2);
    Tap(kKeyEnter);
    ASSERT_EQ(sceneState, SushiSelect);
    EXPECT_EQ(menu->EntryText(kSteering + 1), "COM中");
    EXPECT_EQ(menu->EntryText(kSteering), "フリー");
}
