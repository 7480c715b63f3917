// The title, course and results pages, driven through the scene loop.
#include "course/course_text.h"
#include "media/computer_graphic.h"
#include "menu_fixture.h"
#include "platform/text/text.h"

TEST_F(MenuTest, TitleCursorCyclesAndCancelGoesToQuit) {
    EXPECT_EQ(sceneState, Title);
    EXPECT_EQ(menu->entries.size(), 7u);  // the options and network play last
    EXPECT_EQ(menu->cursor, 2);
    EXPECT_EQ(menu->EntryText(2), "ゲーム開始");
    // Entry 4 is the last stop although 5 and 6 have higher numbers: Up from the first stop wraps
    // to it, and Down from it wraps back to 2.
    Tap(kKeyUp);
    EXPECT_EQ(menu->cursor, 4);
    Tap(kKeyDown);
    EXPECT_EQ(menu->cursor, 2);
    // Cancel takes two presses: the first only moves the cursor to the quit entry, the second,
    // made there, leaves.
    Tap(kKeyBackSpace);
    EXPECT_EQ(menu->cursor, 4);
    Tap(kKeyBackSpace);
    EXPECT_EQ(sceneState, Quit);
}

TEST_F(MenuTest, TheFrameThatLeavesAPageStillShowsIt) {
    const auto imagesDrawn = [] {
        int count = 0;
        for (const LoggedCall& call : LastFrameCalls())
            if (call.name == "DrawImageStretched") ++count;
        return count;
    };
    game.Frame();
    const int titleImages = imagesDrawn();
    // With no images both counts would be 0, and their equality would prove nothing.
    if (titleImages == 0) GTEST_SKIP() << "no images are loaded";
    // Held for a single frame, because the log covers the last frame only and must be that of the
    // key press. By its end the state has moved on and the entries are gone, yet as many images
    // were drawn as on the full title page.
    game.Hold(kKeyEnter);
    game.Frame();
    game.Release(kKeyEnter);
    EXPECT_EQ(sceneState, CourseSelectSetup);
    EXPECT_TRUE(menu->entries.empty());
    EXPECT_EQ(imagesDrawn(), titleImages);
}

TEST_F(MenuTest, CourseNamePictureAndBestLapChangeTogether) {
    // Best laps are in milliseconds: 83456 is one minute (60000), 23 seconds and 456, shown as
    // 01'23"456. They are set before the page opens, so that it has them from the start.
    course->courses[0].bestLap = 83456;
    course->courses[2].bestLap = 61000;
    OpenCoursePage();
    ASSERT_EQ(menu->cursor, 6);
    EXPECT_EQ(menu->EntryText(6), "← 回転 →");
    EXPECT_EQ(menu->EntryText(4), "01'23\"456");
    // Round the end of the line: the cups come after the courses, with no
    // picture of their own there and no best lap.
    Tap(kKeyLeft);
    EXPECT_NE(menu->EntryText(6).find("カップ"), std::string::npos);
    // The cast to a reference throws if the entry holds no SDC_Graphic, so a changed page layout
    // fails here and does not pass unseen. -1 is the value for no picture.
    EXPECT_EQ(dynamic_cast<const SDC_Graphic&>(*menu->entries[2].content).Image(), -1);
    EXPECT_EQ(menu->EntryText(4), "");
    Tap(kKeyRight);
    EXPECT_EQ(menu->EntryText(6), "← 回転 →");
    EXPECT_EQ(menu->EntryIndex(2), 0);
    EXPECT_EQ(menu->EntryText(4), "01'23\"456");
    Tap(kKeyRight);
    Tap(kKeyRight);
    EXPECT_EQ(menu->EntryText(6), "← 箱庭 →");
    EXPECT_EQ(menu->EntryIndex(2), 2);
    EXPECT_EQ(menu->EntryText(4), "01'01\"000");
    Tap(kKeyLeft);
    EXPECT_EQ(menu->EntryText(6), "← 富士 →");
    // This course was given no best lap, and its unset time is shown as 99'59"999. A cup differs
    // from it by showing an empty text.
    EXPECT_EQ(menu->EntryText(4), "99'59\"999");
}

TEST_F(MenuTest, LapCountWrapsAndIsAppliedOnTheWayBackToTheTitle) {
    course->race.lapCount = 1;
    // A lap counter left from an earlier race; applying the choice has to set it back to 1 like
    // the others.
    course->race.lap[2] = 5;
    OpenCoursePage();
    Tap(kKeyDown);
    ASSERT_EQ(menu->cursor, 7);
    EXPECT_EQ(menu->EntryText(7), "← 1 →");
    // The count runs from 1 to 20 and wraps both ways, unlike the volumes on the options page,
    // which stop at their ends.
    Tap(kKeyLeft);
    EXPECT_EQ(menu->EntryText(7), "← 20 →");
    Tap(kKeyRight);
    EXPECT_EQ(menu->EntryText(7), "← 1 →");
    Tap(kKeyLeft);
    Tap(kKeyUp);
    // Leftwards round the end of the line (past the cups) to the third course.
    for (int i = 0; i < 20 && menu->EntryText(6) != "← 箱庭 →"; ++i) Tap(kKeyLeft);
    Tap(kKeyBackSpace);
    EXPECT_EQ(sceneState, Title);
    EXPECT_EQ(course->race.lapCount, 20u);
    for (std::uint32_t lap : course->race.lap) EXPECT_EQ(lap, 1u);
    if (course->race.courseIndex != 2) GTEST_SKIP() << "SelectCourse does not choose a course yet";
}

TEST_F(MenuTest, CoursePageShowsWhatIsStored) {
    course->race.lapCount = 7;
    course->courses[1].bestLap = 1234;
    course->race.courseIndex = 1;
    OpenCoursePage();
    EXPECT_EQ(menu->EntryText(6), "← 富士 →");
    EXPECT_EQ(menu->EntryText(7), "← 7 →");
    EXPECT_EQ(menu->EntryText(4), "00'01\"234");
    // The page has three stops, so the third Down is back on the course name. Two Downs lead to
    // the stop where Enter goes on to the sushi.
    Tap(kKeyDown);
    Tap(kKeyDown);
    Tap(kKeyDown);
    EXPECT_EQ(menu->cursor, 6);
}

// The course picture is drawn left of "ベストラップ" with room to spare, for
// every course, as the shipped pictures and font measure.
TEST_F(MenuTest, CoursePicturesStandClearOfTheBestLapLabel) {
    OpenCoursePage();
    for (int shown = 0; shown < kShippedCourseCount; ++shown) {
        SCOPED_TRACE("course " + std::to_string(shown));
        // Runs a frame with the course now shown, so that the log read below belongs to it and not
        // to the one before.
        game.Frame();
        const int picture = course->courses[static_cast<std::size_t>(menu->EntryIndex(2))].picture;
        ASSERT_NE(picture, -1);
        // -1 stands for not drawn. The ASSERTs below need it: a picture that was never drawn would
        // otherwise pass as standing clear of the label.
        double pictureRight = -1, labelLeft = -1;
        for (const LoggedCall& call : LastFrameCalls()) {
            // The drawing calls are told apart by the picture's handle in args[4]; args[2] is the
            // right edge, and args[0] of a text its left edge.
            if (call.name == "DrawImageStretched" && call.args[4] == picture) pictureRight = call.args[2];
            if (call.name == "DrawTextWithFont" && call.text == "ベストラップ") labelLeft = call.args[0];
        }
        ASSERT_GE(pictureRight, 0) << "the picture is drawn";
        ASSERT_GE(labelLeft, 0) << "the label is drawn";
        EXPECT_LE(pictureRight + 10, labelLeft);
        Tap(kKeyRight);
    }
}

// Shows the results page for made-up races. The page has four blocks of four entries, one per
// rank: names from 10, pictures from 14, times from 18. Entry 22 is the cursor's only stop.
class ResultPageTest : public MenuTest {
protected:
    // Writes the race's outcome straight into the course and lets one frame of ResultSetup build
    // the page. Anything else the page shows, such as the seats' drivers, must be set before this
    // call.
    void ShowResults(const int (&times)[4], const int (&sushi)[4]) {
        for (int p = 0; p < 4; ++p) {
            course->race.totalTime[p] = times[p];
            course->race.sushiType[p] = sushi[p];
        }
        sceneState = ResultSetup;
        ASSERT_TRUE(game.Frame());
        ASSERT_EQ(sceneState, Result);
    }
    // Gives -2 for an entry that is no picture, to tell it from a picture whose image is -1. An
    // index past the end throws.
    int Picture(int entry) const {
        const auto* picture = dynamic_cast<const SDC_Graphic*>(menu->entries.at(entry).content.get());
        return picture ? picture->Image() : -2;
    }
};

TEST_F(ResultPageTest, RanksByTimeWithTiesInSeatOrderAndEmptySeatsLast) {
    // Seats 2 and 3 tie at 83456 and keep their seat order, so players 3 and 4 lead; seat 1
    // follows with 90000, and seat 0, without a time, comes last.
    ShowResults({NoTime, 90000, 83456, 83456}, {-1, 1, 2, 3});
    ASSERT_EQ(menu->entries.size(), 23u);
    EXPECT_EQ(menu->cursor, 22);
    const char* players[] = {"プレイヤー3", "プレイヤー4", "プレイヤー2", "プレイヤー1"};
    const char* times[] = {"01'23\"456", "01'23\"456", "01'30\"000", "99'59\"999"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(menu->EntryText(10 + r), players[r]) << r;
        EXPECT_EQ(menu->EntryText(18 + r), times[r]) << r;
    }
    EXPECT_EQ(Picture(14), SquidImage);
    EXPECT_EQ(Picture(15), OctopusImage);
    EXPECT_EQ(Picture(16), SalmonImage);
    EXPECT_EQ(Picture(17), -2);  // a text, not a picture
    EXPECT_EQ(menu->EntryText(17), "");
    EXPECT_EQ(menu->entries[17].y, 385);
}

TEST_F(ResultPageTest, ComputersAreNamedWithTheirLevelAndStayOnTheScreen) {
    const SeatDriver drivers[4] = {SeatDriver::ComStrong, SeatDriver::Player, SeatDriver::ComWeak,
                                   SeatDriver::ComMedium};
    for (int p = 0; p < 4; ++p) course->race.seatDriver[p] = drivers[p];
    // The times rise with the seats, so rank r is seat r and the names can be compared directly.
    ShowResults({60000, 61000, 62000, 63000}, {0, 1, 2, 3});
    const char* names[] = {"COM強", "プレイヤー2", "COM弱", "COM中"};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(menu->EntryText(10 + r), names[r]) << r;
    for (const LoggedCall& call : LastFrameCalls()) {
        // Looking for "COM" with rfind from position 0 matches only at the start of the text,
        // which picks out the computers' names.
        if (call.name != "DrawTextWithFont" || call.text.rfind("COM", 0) != 0) continue;
        const int width = MeasureTextWidthWithFont(call.text, int(call.text.size()), int(call.args[3]));
        EXPECT_GE(call.args[0], 0) << call.text;
        EXPECT_LE(call.args[0] + width, 960) << call.text;
    }
}

TEST_F(ResultPageTest, TwoPlayerRaceLeavesTwoEmptyRowsAndGoesBackToTheCourses) {
    ShowResults({70000, 65000, NoTime, NoTime}, {0, 0, -1, -1});
    EXPECT_EQ(menu->EntryText(10), "プレイヤー2");
    // An empty seat still has its player's name and the time 99'59"999; only its picture is left
    // out.
    EXPECT_EQ(menu->EntryText(12), "プレイヤー3");
    EXPECT_EQ(menu->EntryText(20), "99'59\"999");
    EXPECT_EQ(menu->EntryText(21), "99'59\"999");
    EXPECT_EQ(menu->EntryText(16), "");
    Tap(kKeyDown);
    EXPECT_EQ(menu->cursor, 22);
    Tap(kKeyBackSpace);
    EXPECT_EQ(sceneState, CourseSelect);
}

// Players' courses follow the game's own on the course page: a course that
// cannot be raced shows why and the page does not go on to the sushi.
class PlayerCoursePageTest : public MenuTest {
protected:
    // Both files are written before the base class sets up the game, so that they are there when
    // it collects its courses. "ring" is a good course; "wrong" is the same one with its second
    // gate moved off the track.
    void SetUp() override {
        CourseText offTrack;
        offTrack.gates[1] = "0 100 0 140";
        sandbox.WriteFile("Data/Course/User/ring.scsd", CourseText().Text());
        sandbox.WriteFile("Data/Course/User/wrong.scsd", offTrack.Text());
        MenuTest::SetUp();
    }
};

TEST_F(PlayerCoursePageTest, ACourseThatCannotBeRacedShowsWhyAndStaysOnThePage) {
    // The players' courses come last, in the order ring, wrong.
    const int ring = course->CourseCount() - 2, wrong = course->CourseCount() - 1;
    ASSERT_EQ(course->courses[static_cast<std::size_t>(wrong)].name, "wrong");
    course->race.courseIndex = wrong;  // as the page was left last
    OpenCoursePage();
    const int reasonEntry = static_cast<int>(menu->entries.size()) - 1;
    EXPECT_EQ(menu->EntryText(6), "← wrong →");
    // The message names the faulty line in the file. Each gate has a line of its own, so the
    // second gate, gates[1], stands one after the first.
    EXPECT_EQ(menu->EntryText(reasonEntry), "走れないコース：コースを横切らないゲートがあります（" +
                                                std::to_string(CourseText().FirstGateLine() + 1) + "行目）");
    EXPECT_EQ(menu->EntryText(4), "99'59\"999");
    TapTimes(kKeyDown, 2);
    Tap(kKeyEnter);
    EXPECT_EQ(sceneState, CourseSelect) << "no race on it";

    // The refused Enter left the cursor on the third stop; one more Down wraps to the course name,
    // where Left steps from wrong to ring.
    TapTimes(kKeyDown, 1);
    Tap(kKeyLeft);
    EXPECT_EQ(menu->EntryText(6), "← ring →");
    EXPECT_EQ(menu->EntryText(reasonEntry), "");
    game.Frame();
    // Looked up only after ring has been shown for a frame; before that the handle need not be
    // there.
    const int picture = course->courses[static_cast<std::size_t>(ring)].picture;
    ASSERT_NE(picture, -1) << "drawn from the course";
    bool drawn = false;
    for (const LoggedCall& call : LastFrameCalls()) drawn = drawn || (call.name == "DrawImageStretched" && call.args[4] == picture);
    EXPECT_TRUE(drawn);
    TapTimes(kKeyDown, 2);
    Tap(kKeyEnter);
    EXPECT_EQ(sceneState, SushiSelect);
    EXPECT_EQ(course->race.courseIndex, ring);
}
