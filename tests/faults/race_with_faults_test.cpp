// The whole game with one thing wrong in its files: it starts, runs a one-lap
// race to the results (or leaves it when the course has no gates) and quits
// with Escape, without crashing and without losing the player's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "menu/scene_state.h"
#include "fault_sandbox.h"
#include "input/input.h"
#include "input/input_action.h"
#include "input/key_config_file.h"
#include "media/computer_graphic.h"
#include "media/music.h"
#include "race/best_lap_file.h"
#include "race/course.h"
#include "support/headless_game.h"

namespace fs = std::filesystem;

namespace {
// Long enough for the damaged media to be used in a running race before the run is brought to its
// end.
constexpr int kRacingFrames = 300;

long MessageBoxesIn(const std::vector<LoggedCall>& calls) {
    return std::count_if(calls.begin(), calls.end(),
                         [](const LoggedCall& call) { return call.name == "ShowMessageBox"; });
}

// What one start-race-quit run saw.
struct RunRecord {
    // Boxes from start-up and from each frame that kept the loop running; the frame that ends the
    // loop is not counted.
    long messageBoxes = 0;
    bool reachedResults = false;
    bool leftWithDelete = false;
    bool quitWithEscape = false;
    // Stays at NoTime when the race is left with Delete, as only the finishing branch fills it.
    int bestLapAtResults = NoTime;
    int modelHandles[kSeatCount] = {};
};

// Drives one game from start to quit and notes what happened. Call Start, then RaceAndQuit, then
// read the record. The game is only borrowed and must outlive this object. A failed ASSERT in
// RaceAndQuit returns from that method alone, so the caller has to ask HasFatalFailure before
// trusting the record.
class FaultRun {
public:
    explicit FaultRun(HeadlessGame& game) : game_(game) {}

    bool Start() {
        if (!game_.Start()) return false;
        record.messageBoxes += MessageBoxesIn(CurrentFrameCalls());
        // Start-up boxes have just been counted; clearing the log keeps them from being counted
        // again with the first frame.
        ClearCallLog();
        return true;
    }

    // One frame; false once the loop ended.
    bool Frame() {
        const bool running = game_.Frame();
        if (running) record.messageBoxes += MessageBoxesIn(LastFrameCalls());
        return running;
    }

    // All four sushi on the first course, one lap, accelerators held.
    void RaceAndQuit() {
        game_.RunFrames(3);
        CCourse* course = CCourse::GetInstance();
        // The race is set up directly on the course object, before RaceSetup is entered, so no
        // menu has to be walked.
        course->race.lapCount = 1;
        course->SelectCourse(0);
        for (int seat = 0; seat < kSeatCount; ++seat) course->SetRacer(seat, seat);
        const CInput* input = CInput::GetInstance();
        // The keys come from the bindings in force, not from constants, so the cars also
        // accelerate when a damaged key file changed what was loaded.
        for (int player = 0; player < kSeatCount; ++player) game_.Hold(input->keyBindings[player][Accelerate]);
        sceneState = RaceSetup;
        // Stops at the first Racing frame; if 130 frames are not enough, the assertion after the
        // loop fails instead of the test hanging.
        for (int frame = 0; frame < 130 && sceneState != Racing; ++frame) ASSERT_TRUE(Frame());
        ASSERT_EQ(sceneState, Racing);
        for (int seat = 0; seat < kSeatCount; ++seat) record.modelHandles[seat] = course->cars[seat]->modelHandle;
        for (int frame = 0; frame < kRacingFrames; ++frame) ASSERT_TRUE(Frame()) << frame;

        // The course as loaded decides the ending, not the fault case; the test compares the two
        // afterwards.
        if (course->CurrentCourse().gates.empty()) {
            // Without gates nobody can finish: the players leave the race.
            game_.Hold(kKeyDelete);
            for (int frame = 0; frame < 200 && sceneState == Racing; ++frame) ASSERT_TRUE(Frame());
            game_.Release(kKeyDelete);
            // Both scenes count as having left, since the loop stops on whichever one follows
            // Racing.
            record.leftWithDelete = sceneState == CourseSelectSetup || sceneState == CourseSelect;
        } else {
            // The gates are counted by hand, in order and seat by seat, so the one-lap race ends
            // without anyone steering round the course. With three gates, seat 0 gets 0, 1, 2
            // before seat 1 gets its first.
            for (int seat = 0; seat < kSeatCount; ++seat)
                for (int gate = 0; gate < static_cast<int>(course->CurrentCourse().gates.size()); ++gate)
                    course->CountGate(seat, gate);
            for (int frame = 0; frame < 260 && sceneState != Result; ++frame) ASSERT_TRUE(Frame());
            record.reachedResults = sceneState == Result;
            // Taken from memory before Stop, so a test can tell a record that was set from one
            // that reached the file.
            record.bestLapAtResults = course->CurrentCourse().bestLap;
            for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(Frame());
        }
        // Escape must make the very next frame report the end of the loop. Stop comes after it, so
        // checks on the files see what shutdown left behind.
        game_.Hold(kKeyEscape);
        record.quitWithEscape = !Frame();
        game_.Stop();
    }

    RunRecord record;

private:
    HeadlessGame& game_;
};

// One fault and what the run should show. The table fills the fields by position and leaves
// trailing ones at their defaults, so a case that expects a message box must also spell out both
// checks before it.
struct FaultCase {
    const char* name;
    std::function<void(const Sandbox&)> damage;
    // Checked while the game runs, right after start-up.
    std::function<void()> checkStarted = [] {};
    // Checked after the game has quit.
    std::function<void(const Sandbox&, const RunRecord&)> checkAfter = [](const Sandbox&, const RunRecord&) {};
    // The exact number expected over the whole run, so an extra box fails the test too.
    long messageBoxes = 0;
    // False means the run must end with Delete and must not reach the results.
    bool raceEnds = true;
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.name; }

bool AllImagesLoaded() {
    const CComputerGraphic* graphic = CComputerGraphic::GetInstance();
    return std::none_of(std::begin(graphic->images), std::end(graphic->images), [](int image) { return image == -1; });
}

// A missing folder is skipped because directory_iterator would throw on it, and some cases delete
// these folders on purpose.
void ExpectNoTemporaryFiles(const Sandbox& sandbox) {
    for (const char* folder : {"Data/Config", "Data/Course"}) {
        if (!sandbox.Exists(folder)) continue;
        for (const auto& entry : fs::directory_iterator(sandbox.Path(folder)))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " left behind";
    }
}

// Most cases look for -1, the handle of a medium that did not load, and still expect a finished
// race. Only the cases that spoil the first course's file or its folder set raceEnds to false,
// because a course without gates cannot be finished.
const FaultCase kFaultCases[] = {
    {"NothingWrong", [](const Sandbox&) {}, [] { EXPECT_TRUE(AllImagesLoaded()); }},
    {"FlashImageMissing", [](const Sandbox& s) { RemoveMediaFile(s, "Data/Graphic/Blank.png"); },
     [] { EXPECT_EQ(CComputerGraphic::GetInstance()->images[FlashImage], -1); }},
    {"ImageDamaged", [](const Sandbox& s) { ReplaceMediaFile(s, "Data/Graphic/tuna.png", GarbageBytes()); },
     [] { EXPECT_EQ(CComputerGraphic::GetInstance()->images[TunaImage], -1); }},
    {"ModelMissing", [](const Sandbox& s) { RemoveMediaFile(s, "Data/Model/sushi5.mqo"); },
     [] { EXPECT_EQ(CComputerGraphic::GetInstance()->models[0], -1); },
     [](const Sandbox&, const RunRecord& run) {
         // The cars were given their handles at race setup, so the failed model shows up as -1 in
         // all four.
         EXPECT_TRUE(std::all_of(std::begin(run.modelHandles), std::end(run.modelHandles), [](int h) { return h == -1; }))
             << "the racers drive without a model";
     }},
    {"ModelDamaged", [](const Sandbox& s) { ReplaceMediaFile(s, "Data/Model/sushi5.mqo", GarbageBytes()); }},
    {"FontMissing", [](const Sandbox& s) { RemoveMediaFile(s, "Data/Font/ume-tmo3.ttf"); }, [] {},
     [](const Sandbox&, const RunRecord&) {}, 1},
    {"SoundMissing", [](const Sandbox& s) { RemoveMediaFile(s, "Data/Music/se-07.wav"); },
     [] { EXPECT_EQ(CMusic::GetInstance()->sounds[FirstFinishSound], -1); }},
    {"MusicMissing", [](const Sandbox& s) { RemoveMediaFile(s, "Data/Music/bgm-01-01-00.mp3"); },
     [] { EXPECT_EQ(CMusic::GetInstance()->sounds[RaceMusic], -1); }},
    {"CourseFileMissing", [](const Sandbox& s) { fs::remove(s.Path(kShippedCourses[0].file)); },
     [] {
         const CourseData& course = CCourse::GetInstance()->courses[0];
         EXPECT_TRUE(course.gates.empty());
         EXPECT_TRUE(course.itemAreas.empty());
     },
     [](const Sandbox&, const RunRecord&) {}, 0, false},
    {"CourseFileDamaged",
     [](const Sandbox& s) {
         // Removed first, so the garbage goes into a new file and not into whatever stood at that
         // path.
         fs::remove(s.Path(kShippedCourses[0].file));
         s.WriteFile(kShippedCourses[0].file, GarbageBytes());
     },
     [] {}, [](const Sandbox&, const RunRecord&) {}, 0, false},
    {"AllMediaFoldersMissing",
     [](const Sandbox& s) {
         // Plain remove takes away a link without touching the folder it points to; on a real
         // folder with files in it, it would throw.
         for (const char* folder : {"Data/Graphic", "Data/Model", "Data/Music", "Data/Font"}) fs::remove(s.Path(folder));
     },
     [] {}, [](const Sandbox&, const RunRecord&) {}, 2},
    {"CourseFolderMissing", [](const Sandbox& s) { fs::remove_all(s.Path("Data/Course")); }, [] {},
     [](const Sandbox& s, const RunRecord&) { EXPECT_FALSE(s.Exists("Data/Course")); }, 0, false},
    {"GraphicOnlyAsArchive",
     [](const Sandbox& s) {
         // The link gives way to a real copy, which is packed and then deleted, so the images can
         // only come from the archive. If packing fails, the ASSERT leaves just this lambda and
         // the test body has to notice.
         fs::remove(s.Path("Data/Graphic"));
         fs::copy(RepoPath("Data/Graphic"), s.Path("Data/Graphic"), fs::copy_options::recursive);
         const std::string pack = "sh " + RepoPath("tools/pack-archive.sh").string() + " Graphic >/dev/null";
         ASSERT_EQ(std::system(pack.c_str()), 0);
         fs::remove_all(s.Path("Data/Graphic"));
     },
     [] { EXPECT_TRUE(AllImagesLoaded()); }},
    {"ConfigFolderMissing", [](const Sandbox& s) { fs::remove_all(s.Path("Data/Config")); },
     [] { EXPECT_EQ(CInput::GetInstance()->keyBindings[0][Accelerate], 44) << "the factory defaults"; },
     [](const Sandbox& s, const RunRecord&) { EXPECT_FALSE(s.Exists("Data/Config")) << "nothing is written"; }},
    {"KeyConfigDamaged", [](const Sandbox& s) { s.WriteFile(kKeyConfigPath, GarbageBytes()); },
     [] { EXPECT_EQ(CInput::GetInstance()->keyBindings[0][Accelerate], 44); }},
    {"BestLapsDamaged", [](const Sandbox& s) { s.WriteFile(kBestLapPath, GarbageBytes()); }, [] {},
     [](const Sandbox& s, const RunRecord&) {
         std::istringstream file(s.ReadFile(kBestLapPath));
         // Starting from -1 and asking for a count of 3 shows that the file was rewritten with
         // three readable records.
         int records[3] = {-1, -1, -1};
         EXPECT_EQ(ParseBestLaps(file, records), 3) << "a whole file of records replaces it";
     }},
    {"BestLapsUnwritable", [](const Sandbox& s) { fs::create_directory(s.Path(kBestLapPath)); }, [] {},
     [](const Sandbox& s, const RunRecord&) { EXPECT_TRUE(fs::is_directory(s.Path(kBestLapPath))); }},
};

class RaceWithFault : public ::testing::TestWithParam<FaultCase> {
protected:
    // Declared before the game, so the sandbox exists first and is destroyed last.
    Sandbox sandbox;
    HeadlessGame game;
};

TEST_P(RaceWithFault, StartsRacesAndQuitsNormally) {
    const FaultCase& c = GetParam();
    c.damage(sandbox);
    // An ASSERT inside the damage lambda does not end this test, so a half-made fault is caught
    // here before the game starts on it.
    if (HasFatalFailure()) return;
    FaultRun run(game);
    ASSERT_TRUE(run.Start());
    c.checkStarted();
    run.RaceAndQuit();
    if (HasFatalFailure()) return;
    EXPECT_EQ(run.record.messageBoxes, c.messageBoxes);
    // The two endings exclude each other: with raceEnds false, reachedResults must be false and
    // leftWithDelete true.
    EXPECT_EQ(run.record.reachedResults, c.raceEnds);
    EXPECT_EQ(run.record.leftWithDelete, !c.raceEnds);
    EXPECT_TRUE(run.record.quitWithEscape);
    c.checkAfter(sandbox, run.record);
    ExpectNoTemporaryFiles(sandbox);
}

INSTANTIATE_TEST_SUITE_P(Faults, RaceWithFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace

namespace {
// Folders and files the player made read-only. Root may write anyway, so
// these only mean something for an ordinary user.
class ReadOnlyPlayerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() == 0) GTEST_SKIP() << "running as root: read-only permissions do not hold";
    }
    void TearDown() override {
        // With an error_code, permissions reports a failure instead of throwing, so tear-down
        // carries on even if the change is refused.
        std::error_code ignored;
        fs::permissions(sandbox.Path("Data/Config"), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    Sandbox sandbox;
    HeadlessGame game;
};

TEST_F(ReadOnlyPlayerFiles, ConfigFolderStaysEmptyAndTheDefaultsAreUsed) {
    // Only the write bit goes: no file can be created in the folder, yet it can still be listed
    // for the final is_empty check.
    fs::permissions(sandbox.Path("Data/Config"), fs::perms::owner_write, fs::perm_options::remove);
    FaultRun run(game);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(CInput::GetInstance()->keyBindings[0][Accelerate], 44);
    run.RaceAndQuit();
    EXPECT_TRUE(run.record.reachedResults);
    EXPECT_TRUE(fs::is_empty(sandbox.Path("Data/Config")));
}

TEST_F(ReadOnlyPlayerFiles, BestLapFileKeepsItsRecords) {
    // No records yet, so the race sets one that the game would like to save.
    const std::string noRecords = "5999999\n5999999\n5999999\n";
    // 5999999 is 99'59"999 in milliseconds (99 x 60000 + 59999), so any real lap beats it.
    sandbox.WriteFile(kBestLapPath, noRecords);
    // Clearing every bit and adding back owner read leaves, say, 0644 as 0400. The folder stays
    // writable, and a rename over the file needs only that, so the file's mode alone would not
    // stop a save that replaces it.
    fs::permissions(sandbox.Path(kBestLapPath), fs::perms::all, fs::perm_options::remove);
    fs::permissions(sandbox.Path(kBestLapPath), fs::perms::owner_read, fs::perm_options::add);
    FaultRun run(game);
    ASSERT_TRUE(run.Start());
    run.RaceAndQuit();
    EXPECT_TRUE(run.record.reachedResults);
    EXPECT_LT(run.record.bestLapAtResults, 5999999) << "a record in memory only";
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), noRecords);
}
}  // namespace
