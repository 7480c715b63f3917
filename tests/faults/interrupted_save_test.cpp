// A save of the player's files cut short at its worst moments, as if the game
// died there: the old file must stay whole, and the next start must still read
// it although the abandoned temporary file lies beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "input/input.h"
#include "input/input_action.h"
#include "input/key_config_file.h"
#include "platform/files/files.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {
// The player's own files, as an earlier run left them.
const std::string kPlayerKeyConfig = "1 10 11 12 13 14 15 3 4\n0 47 48 20 34 33 35 1 2\n0 50 51 23 37 36 38 1 2\n0 53 43 145 146 39 27 1 2";
const std::string kPlayerBestLaps = "31234\n42345\n53456\n";

// Stops every save at one stage while it is alive.
class SaveCutShort {
public:
    explicit SaveCutShort(SaveStage stage) {
        SetSaveFaultHook([stage](SaveStage reached) { return reached != stage; });
    }
    ~SaveCutShort() { SetSaveFaultHook({}); }
    SaveCutShort(const SaveCutShort&) = delete;
    SaveCutShort& operator=(const SaveCutShort&) = delete;
};

std::string TemporaryOf(const char* path) { return std::string(path) + ".tmp"; }

class InterruptedSave : public ::testing::TestWithParam<SaveStage> {
protected:
    void SetUp() override {
        sandbox.WriteFile(kKeyConfigPath, kPlayerKeyConfig);
        sandbox.WriteFile(kBestLapPath, kPlayerBestLaps);
    }
    void TearDown() override { SetSaveFaultHook({}); }

    // Whether the running game holds the player's files as written above.
    static void ExpectPlayerFilesLoaded() {
        const CInput* input = CInput::GetInstance();
        EXPECT_EQ(input->devices[0], 1);
        EXPECT_EQ(input->keyBindings[0][Accelerate], 10);
        EXPECT_EQ(input->keyBindings[0][Right], 15);
        EXPECT_EQ(input->padButtonBindings[0][1], 4);
        const CCourse* course = CCourse::GetInstance();
        EXPECT_EQ(course->courses[0].bestLap, 31234);
        EXPECT_EQ(course->courses[2].bestLap, 53456);
    }

    // Starts the game on the player's files and changes a binding and a best
    // lap, both to be saved.
    static void StartAndChangeTheRecords(HeadlessGame& game) {
        ASSERT_TRUE(game.Start());
        ExpectPlayerFilesLoaded();
        game.RunFrames(2);
        CInput::GetInstance()->SetBinding(1, Accelerate, 99);
        CCourse::GetInstance()->courses[0].bestLap = 1000;
    }

    Sandbox sandbox;
};

TEST_P(InterruptedSave, KeepsTheOldFileWholeAndTheNextSaveCompletes) {
    for (const char* path : {kKeyConfigPath, kBestLapPath}) {
        const std::string old = sandbox.ReadFile(path);
        {
            SaveCutShort cut(GetParam());
            EXPECT_FALSE(WriteFileAtomically(path, "a new text\n")) << path;
        }
        EXPECT_EQ(sandbox.ReadFile(path), old) << path;
        EXPECT_TRUE(sandbox.Exists(TemporaryOf(path))) << "a crash leaves the temporary file";

        ASSERT_TRUE(WriteFileAtomically(path, "a new text\n")) << path;
        EXPECT_EQ(sandbox.ReadFile(path), "a new text\n");
        EXPECT_FALSE(sandbox.Exists(TemporaryOf(path)));
    }
}

TEST_P(InterruptedSave, TheNextStartReadsThePlayersFilesBesideTheStaleTemporaries) {
    {
        HeadlessGame game;
        ASSERT_NO_FATAL_FAILURE(StartAndChangeTheRecords(game));
        // The key page's save and the shutdown's save of the best laps both die.
        SaveCutShort cut(GetParam());
        CInput::GetInstance()->SaveBindings();
        game.Stop();
    }
    EXPECT_EQ(sandbox.ReadFile(kKeyConfigPath), kPlayerKeyConfig);
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), kPlayerBestLaps);
    ASSERT_TRUE(sandbox.Exists(TemporaryOf(kKeyConfigPath)));
    ASSERT_TRUE(sandbox.Exists(TemporaryOf(kBestLapPath)));

    HeadlessGame game;
    ASSERT_NO_FATAL_FAILURE(StartAndChangeTheRecords(game));
    CInput::GetInstance()->SaveBindings();
    game.Stop();
    std::string newKeyConfig = kPlayerKeyConfig;
    newKeyConfig.replace(newKeyConfig.find("0 47 "), 5, "0 99 ");
    EXPECT_EQ(sandbox.ReadFile(kKeyConfigPath), newKeyConfig) << "the new bindings, whole";
    EXPECT_EQ(sandbox.ReadFile(kBestLapPath), "1000\n42345\n53456\n");
    EXPECT_FALSE(sandbox.Exists(TemporaryOf(kKeyConfigPath)));
    EXPECT_FALSE(sandbox.Exists(TemporaryOf(kBestLapPath)));
}

INSTANTIATE_TEST_SUITE_P(Stages, InterruptedSave,
                         ::testing::Values(SaveStage::TemporaryOpened, SaveStage::TemporaryWritten,
                                           SaveStage::BeforeReplace),
                         [](const auto& info) {
                             switch (info.param) {
                                 case SaveStage::TemporaryOpened: return "TemporaryOpened";
                                 case SaveStage::TemporaryWritten: return "TemporaryWritten";
                                 default: return "BeforeReplace";
                             }
                         });
}  // namespace
