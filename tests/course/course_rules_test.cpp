// The rules a course file must keep to be raced, as the loader and the
// course checker of the command line apply them.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "app/course_check.h"
#include "course_fixture.h"
#include "course_text.h"
#include "race/course_file_reader.h"
#include "race/course.h"
#include "race/course_rules.h"
#include "support/child_process.h"

namespace {
// Breaks a small sound course in various ways and demands exactly the problems the checker names,
// in order and with their lines. Each table row edits a fresh CourseText, which is written out,
// read and checked in memory; the row then works out its expected lines from the edited text. The
// plain tests put the shipped courses through the checker, compare the winding of walls after
// orientation, and run the game program itself for its printed report and exit status.
struct Expected {
    int line;              // 0: the file as a whole
    const char* fragment;  // found in what the problem says
};

// The change runs first and expected is then called with the changed text, so line numbers taken
// from FirstGateLine and FirstStartLine already allow for entries the change added or removed.
struct RuleCase {
    const char* name;
    std::function<void(CourseText&)> change;
    std::function<std::vector<Expected>(const CourseText&)> expected;
};

// An empty list is a real demand: the test compares the number of problems, so a sound course must
// bring none.
std::vector<Expected> None(const CourseText&) { return {}; }

const RuleCase kRuleCases[] = {
    {"sound as made", [](CourseText&) {}, None},
    {"sound with every outline written the other way round",
     [](CourseText& t) { t = t.Rewound(true, true); }, None},
    {"sound with a gate reaching just short of a wall",
     [](CourseText& t) { t.gates[1] = "0 70 0 190"; }, None},  // 10 from the outer wall: no racer gets by
    {"gate short of the outer wall",
     [](CourseText& t) { t.gates[1] = "0 70 0 150"; },
     [](const CourseText& t) {
         return std::vector<Expected>{{t.FirstGateLine() + 1, "does not cross the track: its end 0 150 lies on the track, 50 units"}};
     }},
    {"gate standing in the island",
     [](CourseText& t) { t.gates[0] = "0 -30 0 30"; },
     [](const CourseText& t) { return std::vector<Expected>{{t.FirstGateLine(), "does not cross the track: it lies off it"}}; }},
    {"gate wholly beyond the outer wall",
     [](CourseText& t) { t.gates[2] = "-400 0 -320 0"; },
     [](const CourseText& t) { return std::vector<Expected>{{t.FirstGateLine() + 2, "lies off it"}}; }},
    {"start spot in the island",
     [](CourseText& t) { t.starts[2] = "0 0 0"; },
     [](const CourseText& t) { return std::vector<Expected>{{t.FirstStartLine() + 2, "a start spot inside a wall"}}; }},
    {"start spot beyond the outer wall",
     [](CourseText& t) { t.starts[3] = "-350 -165 0"; },
     [](const CourseText& t) { return std::vector<Expected>{{t.FirstStartLine() + 3, "inside a wall"}}; }},
    {"start spot whose racer would stand in a wall",
     [](CourseText& t) { t.starts[1] = "-90 -190 0"; },  // centre 10 from the wall, half the racer 14 wide
     [](const CourseText& t) { return std::vector<Expected>{{t.FirstStartLine() + 1, "so close to a wall"}}; }},
    {"start spot facing a wall close ahead",
     [](CourseText& t) { t.starts[0] = "-40 -100 270"; },  // its nose 25 ahead reaches the island at z -80
     [](const CourseText& t) { return std::vector<Expected>{{t.FirstStartLine(), "so close to a wall"}}; }},
    {"wall outline of two points",
     [](CourseText& t) { t.walls.push_back({"200 -150", "250 -150"}); },
     [](const CourseText&) {
         return std::vector<Expected>{{CourseText::kFirstWallLine + 2, "does not close round any ground: it is a single line"}};
     }},
    {"wall outline whose points lie on one line",
     [](CourseText& t) { t.walls.push_back({"200 -150", "220 -140", "240 -130"}); },
     [](const CourseText&) { return std::vector<Expected>{{CourseText::kFirstWallLine + 2, "its 3 points lie on one line"}}; }},
    {"no gates",
     [](CourseText& t) { t.gates.clear(); },
     [](const CourseText&) { return std::vector<Expected>{{0, "no gates"}}; }},
    {"three start spots",
     [](CourseText& t) { t.starts.pop_back(); },
     [](const CourseText&) { return std::vector<Expected>{{0, "3 start spots: every one of the 4 seats needs one"}}; }},
    {"a word where a gate's number is due",
     [](CourseText& t) { t.gates[2] = "-140 zero -310 0"; },
     [](const CourseText& t) {
         // Reading stops there: the gates before it stay, the start grid is lost.
         return std::vector<Expected>{{t.FirstGateLine() + 2, "'zero' is no number the gates can use"},
                                      {0, "0 start spots"}};
     }},
    {"cut short inside the start spots",
     [](CourseText& t) {
         t.starts.back() = "-190";  // the end mark after it is read as its z
         t.rest = "";
     },
     [](const CourseText& t) {
         return std::vector<Expected>{{t.FirstStartLine() + 4, "the file ends inside the start spots"}, {0, "3 start spots"}};
     }},
    {"several problems, in file order",
     [](CourseText& t) {
         // The edits are made in the reverse of file order, so the expected order cannot come from
         // the order of editing.
         t.starts[0] = "0 0 0";
         t.gates[3] = "0 -70 0 -100";
         t.walls.push_back({"1 1"});
     },
     [](const CourseText& t) {
         return std::vector<Expected>{{CourseText::kFirstWallLine + 2, "single point"},
                                      {t.FirstGateLine() + 3, "does not cross the track"},
                                      {t.FirstStartLine(), "inside a wall"}};
     }},
};

// The table's runs are registered under the suite Table/CourseRules, apart from the plain tests
// below that carry the name CourseRules.
class CourseRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CourseRules, NameEachProblemWithItsLine) {
    const RuleCase& c = GetParam();
    CourseText text;
    c.change(text);
    const std::vector<CourseProblem> problems = CheckCourse(ReadCourseText(text.Text()));
    const std::vector<Expected> expected = c.expected(text);
    std::string said;
    for (const CourseProblem& p : problems) said += "\n  " + std::to_string(p.line) + ": " + p.what;
    // This has to stop the test on a mismatch, since the loop below indexes both lists by the
    // expected count.
    ASSERT_EQ(problems.size(), expected.size()) << said;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(problems[i].line, expected[i].line) << said;
        EXPECT_NE(problems[i].what.find(expected[i].fragment), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CourseRules, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) {
                             // GoogleTest takes only letters, digits and underscores here, and the
                             // names must be unique: two rows differing only in punctuation would
                             // collide. The cast is needed because isalnum is undefined for
                             // negative char values.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(CourseRules, ShippedCoursesAreSound) {
    for (const ShippedCourse& shipped : kShippedCourses) {
        const CourseCheck check = CheckCourseFile(RepoPath(shipped.file).string());
        EXPECT_TRUE(check.sound) << check.report;
    }
}

// Walls push to the left of each segment; however the file winds an
// outline, the loaded outline winds so that its left is the track.
TEST(CourseRules, WallsAreTurnedToPushTowardsTheTrack) {
    // The shoelace sum, with j trailing i and starting at the last point to close the outline. It
    // is positive for anticlockwise: the 600 by 400 outer wall gives 480000, and the 300 by 160
    // island as made gives -96000.
    const auto twiceArea = [](const std::vector<IntPoint2>& o) {
        long long sum = 0;
        for (std::size_t i = 0, j = o.size() - 1; i < o.size(); j = i++)
            sum += static_cast<long long>(o[j].x) * o[i].z - static_cast<long long>(o[i].x) * o[j].z;
        return sum;
    };
    const CourseText made;
    for (bool outer : {false, true})
        for (bool island : {false, true}) {
            CourseFileContents contents = ReadCourseText(made.Rewound(outer, island).Text());
            OrientWallsTowardsTheTrack(contents);
            ASSERT_EQ(contents.walls.size(), 2u);
            EXPECT_GT(twiceArea(contents.walls[0]), 0) << "the outer wall turns anticlockwise, track inside";
            EXPECT_LT(twiceArea(contents.walls[1]), 0) << "the island turns clockwise, track outside";
            // As written when it was right, exactly reversed when it was not.
            const CourseFileContents asMade = ReadCourseText(made.Text());
            // Comparing point by point also pins the starting corner: an outline with the right
            // winding that began at another point would fail.
            for (int w = 0; w < 2; ++w)
                for (std::size_t i = 0; i < asMade.walls[w].size(); ++i) {
                    EXPECT_EQ(contents.walls[w][i].x, asMade.walls[w][i].x);
                    EXPECT_EQ(contents.walls[w][i].z, asMade.walls[w][i].z);
                }
        }
}

// The game's own command line: one line per problem, exit status 0 or 1.
TEST(CourseRules, TheCommandLineCheckerPrintsEachProblemAndExitsWithTheVerdict) {
    Sandbox sandbox(false);
    CourseText broken;
    broken.gates[1] = "0 70 0 150";
    broken.starts[2] = "0 0 0";
    sandbox.WriteFile("sound.scsd", CourseText().Text());
    sandbox.WriteFile("broken.scsd", broken.Text());
    const struct {
        const char* file;
        int status;
        std::string output;
    } cases[] = {
        {"sound.scsd", 0, "sound.scsd: a sound course\n"},
        {"broken.scsd", 1,
         "broken.scsd:" + std::to_string(broken.FirstGateLine() + 1) +
             ": a gate that does not cross the track: its end 0 150 lies on the track, 50 units from any wall\n"
             "broken.scsd:" + std::to_string(broken.FirstStartLine() + 2) + ": a start spot inside a wall\n"},
        {"missing.scsd", 1, "missing.scsd: cannot be read\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult run =
            RunProcess({ZARNETTO_GAME_BINARY, "--check-course", c.file}, {sandbox.Root().string(), {}});
        EXPECT_EQ(run.status, c.status) << c.file;
        EXPECT_EQ(run.output, c.output) << c.file;
    }
}
}  // namespace
