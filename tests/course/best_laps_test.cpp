// The best-lap record file.
#include <gtest/gtest.h>

#include "course_fixture.h"

namespace {
using BestLapsTest = CourseServiceTest;

// Exercises LoadBestLaps and SaveBestLaps, with course->courses as the memory side and a sandbox
// file as the disk side. The tests prepare one side, make a call and compare the other. Both calls
// are expected to return 0 even for a damaged file or a failed write, so the tests judge the
// result by the lap values and the file text. The records are plain whole numbers in course order,
// and NoTime is written as 5999999.
TEST_F(BestLapsTest, MissingFileIsCreatedWithNoTimeForEveryCourse) {
    course->courses[1].bestLap = 1234;
    EXPECT_EQ(course->LoadBestLaps(), 0);
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), "5999999\n5999999\n5999999\n");
    for (const CourseData& data : course->courses) EXPECT_EQ(data.bestLap, NoTime);
}

TEST_F(BestLapsTest, ReadsThreeValuesWhateverTheLayout) {
    sandbox.WriteFile(kBestLapPath, "  41000 \t 52000\n\n63000");
    course->LoadBestLaps();
    EXPECT_EQ(course->courses[0].bestLap, 41000);
    EXPECT_EQ(course->courses[1].bestLap, 52000);
    EXPECT_EQ(course->courses[2].bestLap, 63000);
}

struct DamagedRecords {
    const char* name;
    const char* text;
    int expected[kBestLapFileCourses];
};

class DamagedBestLapFile : public BestLapsTest, public ::testing::WithParamInterface<DamagedRecords> {};

TEST_P(DamagedBestLapFile, RecordsNotReadKeepTheirValueAndTheFileStays) {
    const DamagedRecords& d = GetParam();
    sandbox.WriteFile(kBestLapPath, d.text);
    // 777 stands in none of the texts, so a record that still holds it was not filled from the
    // file.
    for (CourseData& data : course->courses) data.bestLap = 777;
    EXPECT_EQ(course->LoadBestLaps(), 0);
    for (int i = 0; i < kBestLapFileCourses; ++i) EXPECT_EQ(course->courses[i].bestLap, d.expected[i]) << i;
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), d.text);  // the player's file is not overwritten by reading
}

// Reading stops at the first bad value instead of skipping it: after "fast", the 40000 reaches
// neither the second record nor the third.
INSTANTIATE_TEST_SUITE_P(Files, DamagedBestLapFile,
                         ::testing::Values(DamagedRecords{"Empty", "", {777, 777, 777}},
                                           DamagedRecords{"OneValue", "30000\n", {30000, 777, 777}},
                                           DamagedRecords{"TextInTheMiddle", "30000\nfast\n40000\n", {30000, 777, 777}},
                                           DamagedRecords{"TooBigForAnInt", "30000\n99999999999\n1\n", {30000, 777, 777}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BestLapsTest, SaveWritesThreeLinesAndLoadReadsThemBack) {
    course->courses[0].bestLap = 45678;
    course->courses[1].bestLap = NoTime;
    course->courses[2].bestLap = 9;
    EXPECT_EQ(course->SaveBestLaps(), 0);
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), "45678\n5999999\n9\n");
    EXPECT_FALSE(sandbox.Exists(std::string(kBestLapPath) + ".tmp"));

    // Clearing memory first means the values checked below can only have come from the file.
    for (CourseData& data : course->courses) data.bestLap = 0;
    course->LoadBestLaps();
    EXPECT_EQ(course->courses[0].bestLap, 45678);
    EXPECT_EQ(course->courses[2].bestLap, 9);
}

TEST_F(BestLapsTest, LoadSeesValuesWrittenWhileTheGameRuns) {
    course->ResetBestLaps();
    sandbox.WriteFile(kBestLapPath, "5999999\n31000\n5999999\n");
    course->LoadBestLaps();
    EXPECT_EQ(course->courses[1].bestLap, 31000);
}

TEST_F(BestLapsTest, UnwritableFileChangesNothingInMemory) {
    // With its folder gone the file cannot be created, which makes the save fail.
    std::filesystem::remove_all(sandbox.Path("Data/Course"));
    course->courses[2].bestLap = 4242;
    EXPECT_EQ(course->SaveBestLaps(), 0);
    EXPECT_EQ(course->courses[2].bestLap, 4242);
    EXPECT_FALSE(sandbox.Exists(kBestLapPath));
}
}  // namespace
