/*
 * Works the key page with scripted keys and pads, and checks the cursor, the names shown, the
 * bindings held by the input and the lines saved to the config file. Waiting for a new key happens
 * inside a single game frame, so a test cannot act between frames there. It sets a message hook
 * instead, which runs at each pass and can press or release keys while the capture waits. The hook
 * has to be in place before that frame and is taken away after it.
 */
#include <functional>
#include <vector>

#include "input/key_names.h"
#include "menu_fixture.h"

namespace {
constexpr int kBack = 12;
int DeviceEntry(int player) { return 13 + 7 * player; }
// A player's column is the device entry followed by six bindings. Player index 3 has the device at
// 34 and Right, the sixth action, at 40, the last of the page's 41 entries.
int BindingEntry(int player, int action) { return DeviceEntry(player) + 1 + action; }

constexpr int kKeyB = 0x30;  // player 2's Brake
constexpr int kKeyD = 0x20;
constexpr int kKeyQ = 0x10;
}  // namespace

class KeyConfigTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        OpenKeyConfigPage();
    }
    void TearDown() override {
        ClearScriptedKeys();
        MenuTest::TearDown();
    }
    void MoveTo(int entry) {
        // Eight taps go once round player 1's column: the device, six bindings and the back entry.
        // Started there, the loop cannot reach another player's entries.
        for (int i = 0; i < 8 && menu->cursor != entry; ++i) Tap(kKeyDown);
        ASSERT_EQ(menu->cursor, entry);
    }
    // Confirms the selected binding; `during` runs at the first pass of the
    // capture's own frames (the loop's own test of the window comes first).
    void Capture(std::function<void()> during) {
        // Counted by reference from the hook, which must therefore be removed before this function
        // returns.
        int calls = 0;
        SetMessageHook([&] {
            if (++calls == 2 && during) during();
        });
        // Enter both opens the capture and stays down during it. Unless the callback lets it go or
        // ends the capture, Enter itself becomes the binding, which is what a null callback is
        // used for.
        game.Hold(kKeyEnter);
        game.Frame();
        SetMessageHook(nullptr);
        ClearScriptedKeys();
        // One frame with no key down, so that the next tap counts as a new press.
        game.Frame();
    }
    std::string ConfigFile() const { return sandbox.ReadFile("Data/Config/KeyConfig.cfg"); }
};

TEST_F(KeyConfigTest, PageShowsDevicesAndTheDefaultKeyNames) {
    ASSERT_EQ(menu->entries.size(), 41u);
    EXPECT_EQ(menu->cursor, 13);
    const char* player1[] = {"Z", "X", "W", "S", "A", "D"};
    const char* player4[] = {"/", "＼", "@", ":", ";", "]"};
    for (int a = 0; a < 6; ++a) {
        EXPECT_EQ(menu->EntryText(BindingEntry(0, a)), player1[a]) << a;
        EXPECT_EQ(menu->EntryText(BindingEntry(3, a)), player4[a]) << a;
    }
    for (int p = 0; p < 4; ++p) EXPECT_EQ(menu->EntryText(DeviceEntry(p)), "キーボード");
}

TEST_F(KeyConfigTest, CursorMovesInColumnsAndWrapsAcrossPlayers) {
    struct Step {
        int key, cursor;
    };
    // Sideways moves keep the row and wrap between players 1 and 4: Left from 13 gives 34, and
    // Right from 35 gives 14. Up from a device entry leads to the back entry, whichever the
    // column.
    const Step path[] = {
        {kKeyUp, kBack}, {kKeyUp, 19},   {kKeyDown, kBack}, {kKeyDown, 13}, {kKeyLeft, 34},
        {kKeyDown, 35},  {kKeyRight, 14}, {kKeyUp, 13},     {kKeyRight, 20}, {kKeyUp, kBack},
    };
    for (const Step& step : path) {
        Tap(step.key);
        EXPECT_EQ(menu->cursor, step.cursor) << "after key " << step.key;
    }
    Tap(kKeyUp);  // 19: player 1's Right
    // From 19 through 26 and 33 to 40; one more Right wraps to 19.
    for (int p = 0; p < 3; ++p) Tap(kKeyRight);
    ASSERT_EQ(menu->cursor, BindingEntry(3, Right));
    Tap(kKeyRight);
    EXPECT_EQ(menu->cursor, BindingEntry(0, Right));
}

TEST_F(KeyConfigTest, SwitchingToThePadRebuildsTheColumnAndSaves) {
    Tap(kKeyRight);
    Tap(kKeyRight);
    ASSERT_EQ(menu->cursor, DeviceEntry(2));
    Tap(kKeyEnter);
    EXPECT_EQ(sceneState, KeyConfig);
    EXPECT_EQ(input->GetDevice(2), Pad);
    EXPECT_EQ(menu->cursor, DeviceEntry(2)) << "the cursor stays on the entry switched";
    EXPECT_EQ(menu->EntryText(DeviceEntry(2)), "ゲームパッド");
    const char* names[] = {"ボタン2", "ボタン3", "左スティック", "左スティック", "左スティック", "左スティック"};
    for (int a = 0; a < 6; ++a) EXPECT_EQ(menu->EntryText(BindingEntry(2, a)), names[a]) << a;
    // The stick's directions are shown but cannot be bound, so confirming them does nothing.
    for (int a = Up; a <= Right; ++a)
        EXPECT_TRUE(menu->entries[BindingEntry(2, a)].handler[Accelerate] == &CMenu::NoAction) << a;
    // Only the device number at the front has changed to 1. The six key codes are kept for a
    // switch back, and the last two numbers are the pad's buttons, shown one higher as 2 and 3.
    EXPECT_NE(ConfigFile().find("1 50 51 23 37 36 38 1 2"), std::string::npos) << ConfigFile();
}

// A player picks their own device with their pad's south button: held as
// long as a press lasts, it switches once, whichever way, for every player.
TEST_F(KeyConfigTest, HoldingAPadsSouthButtonOnItsPlayersDeviceSwitchesOnce) {
    PadState south{};
    south.buttons[PadSouth] = 1;
    for (int player : {0, 2, 3}) {
        SCOPED_TRACE("player " + std::to_string(player + 1));
        // Scripted pads are numbered from 1, players from 0.
        const int pad = player + 1;
        while (menu->cursor != DeviceEntry(player)) Tap(kKeyRight);
        for (int expected : {Pad, Keyboard}) {
            int switches = 0;
            int device = input->GetDevice(player);
            SetScriptedPad(pad, south);
            for (int frame = 0; frame < 20; ++frame) {
                ASSERT_TRUE(game.Frame());
                // Counted at each frame, because three switches would end on the same device as
                // one.
                if (input->GetDevice(player) != device) ++switches;
                device = input->GetDevice(player);
            }
            ClearScriptedPad(pad);
            // Frames without the button, so that the second round begins with a new press.
            game.RunFrames(2);
            EXPECT_EQ(switches, 1);
            EXPECT_EQ(input->GetDevice(player), expected);
            EXPECT_EQ(menu->cursor, DeviceEntry(player));
            EXPECT_EQ(menu->EntryText(DeviceEntry(player)), expected == Pad ? "ゲームパッド" : "キーボード");
        }
    }
}

TEST_F(KeyConfigTest, AKeyStillHeldWhenTheCaptureBeginsIsTaken) {
    MoveTo(BindingEntry(0, Accelerate));
    std::string prompt;
    // Read while the capture is running, since the prompt has given way to the key's name by the
    // time Capture returns.
    Capture([&] { prompt = menu->EntryText(menu->cursor); });
    EXPECT_EQ(prompt, "_");
    EXPECT_EQ(input->GetBinding(0, Accelerate), kKeyEnter);
    EXPECT_EQ(menu->EntryText(BindingEntry(0, Accelerate)), "Enter");
    EXPECT_EQ(sceneState, KeyConfig);
}

TEST_F(KeyConfigTest, WaitingForAKeyKeepsTheRhythmOfSixtyFramesASecond) {
    MoveTo(BindingEntry(0, Accelerate));
    std::vector<int> passStarts;  // [0] is the scene loop's own test
    SetMessageHook([&] {
        passStarts.push_back(NowMilliseconds());
        // Entry 1 is the capture's first pass: Enter goes up there, or it would be taken at once.
        // Q goes down at the sixty-second pass and ends the wait.
        if (passStarts.size() == 2) SetScriptedKey(kKeyEnter, false);
        if (passStarts.size() == 62) SetScriptedKey(kKeyQ, true);
    });
    const std::int64_t presented = PresentedFrameCount();
    game.Hold(kKeyEnter);
    game.Frame();
    SetMessageHook(nullptr);
    ClearScriptedKeys();
    // Fatal, because the entries up to 61 are read below.
    ASSERT_EQ(passStarts.size(), 62u);
    EXPECT_EQ(input->GetBinding(0, Accelerate), kKeyQ);
    // The same picture sixty times is not drawn again, yet takes a second.
    EXPECT_NEAR(passStarts[61] - passStarts[1], 1000, 17);
    EXPECT_EQ(PresentedFrameCount() - presented, 63);  // the prompt, 61 waiting frames, the loop's
}

struct CaptureCase {
    const char* name;
    int action;
    std::vector<int> keys;  // held at the first capture frame, Enter let go
    int binding;            // expected afterwards; -1 = unchanged
    const char* text;
};

class CaptureKeyTest : public KeyConfigTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureKeyTest, TakesTheLowestKeyOrCancels) {
    const CaptureCase& c = GetParam();
    // Read before the capture, to compare with when a case expects no change.
    const int before = input->GetBinding(0, c.action);
    MoveTo(BindingEntry(0, c.action));
    Capture([&] {
        SetScriptedKey(kKeyEnter, false);
        for (int key : c.keys) SetScriptedKey(key, true);
    });
    EXPECT_EQ(input->GetBinding(0, c.action), c.binding == -1 ? before : c.binding);
    EXPECT_EQ(menu->EntryText(BindingEntry(0, c.action)), c.text);
    EXPECT_EQ(sceneState, KeyConfig);
}

// The lowest of 0x20, 0x2E and 0x12 is taken, in whatever order they are listed. Brake keys
// cancel, even another player's, except when Brake itself is being bound: then BackSpace is taken.
// A key without a name is still bound and shows as empty text.
INSTANTIATE_TEST_SUITE_P(
    Keys, CaptureKeyTest,
    ::testing::Values(CaptureCase{"LowestCodeWins", Accelerate, {kKeyD, 0x2E, kKeyQ + 2}, 0x12, "E"},
                      CaptureCase{"BackSpaceCancels", Accelerate, {kKeyBackSpace, kKeyQ}, -1, "Z"},
                      CaptureCase{"AnyPlayersBrakeCancels", Left, {kKeyB}, -1, "A"},
                      CaptureCase{"BrakeTakesBackSpace", Brake, {kKeyBackSpace}, kKeyBackSpace, "BackSpace"},
                      CaptureCase{"UnnamedKeyHasNoName", Up, {0x45}, 0x45, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyConfigTest, EscapeDuringCaptureQuitsAndSavesEarlierCaptures) {
    MoveTo(BindingEntry(0, Accelerate));
    Capture(nullptr);  // Enter
    ASSERT_EQ(input->GetBinding(0, Accelerate), kKeyEnter);
    Tap(kKeyDown);
    ASSERT_EQ(menu->cursor, BindingEntry(0, Brake));
    int calls = 0;
    SetMessageHook([&] {
        // Enter is still down at this pass, yet Escape goes first: Brake keeps 45 instead of
        // taking Enter's 28.
        if (++calls == 2) SetScriptedKey(kKeyEscape, true);
    });
    game.Hold(kKeyEnter);
    game.Frame();
    SetMessageHook(nullptr);
    EXPECT_EQ(sceneState, Quit);
    EXPECT_EQ(input->GetBinding(0, Brake), 45);
    EXPECT_TRUE(menu->entries.empty());
    // The first 23 characters are player 1's whole line. It holds the 28 captured earlier for
    // Accelerate and the untouched 45 for Brake.
    EXPECT_EQ(ConfigFile().substr(0, 23), "0 28 45 17 31 30 32 1 2");
}

TEST_F(KeyConfigTest, QuittingFromThePageKeepsTheKeysBoundThere) {
    const struct {
        const char* how;
        std::function<void(HeadlessGame&)> quit;
    } ways[] = {
        {"Escape", [](HeadlessGame& g) { g.Hold(kKeyEscape); }},
        {"window closed", [](HeadlessGame&) { RequestWindowClose(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        if (!game.Running()) {
            ASSERT_TRUE(game.Start());
            // The game was stopped at the end of the first round, so the pointers are fetched
            // again after the new start.
            menu = CMenu::GetInstance();
            input = CInput::GetInstance();
            ASSERT_TRUE(game.Frame());
            OpenKeyConfigPage();
        }
        MoveTo(BindingEntry(0, Accelerate));
        Capture(nullptr);  // Enter
        ASSERT_EQ(input->GetBinding(0, Accelerate), kKeyEnter);
        way.quit(game);
        EXPECT_FALSE(game.Frame());
        game.Stop();
        EXPECT_EQ(ConfigFile().substr(0, 23), "0 28 45 17 31 30 32 1 2");
        // Emptied so that the second round cannot pass on the line saved by the first.
        sandbox.WriteFile("Data/Config/KeyConfig.cfg", "");
    }
}

TEST_F(KeyConfigTest, ClosingTheWindowDuringCaptureBindsNothing) {
    MoveTo(BindingEntry(0, Down));
    const std::int64_t presented = PresentedFrameCount();
    Capture([] { RequestWindowClose(); });
    // Still the default S, although Enter was held: the closed window ends the capture before a
    // key is taken.
    EXPECT_EQ(input->GetBinding(0, Down), 31);
    EXPECT_FALSE(game.Running());
    // The prompt frame and the loop's own frame, none of the capture's own.
    EXPECT_EQ(PresentedFrameCount() - presented, 2);
}

TEST_F(KeyConfigTest, BackToTheTitleSavesTheBindings) {
    // Whatever the file holds afterwards was written on the way back to the title.
    sandbox.WriteFile("Data/Config/KeyConfig.cfg", "");
    Tap(kKeyBackSpace);
    EXPECT_EQ(sceneState, Title);
    // One line for each player: the device, the keys for Accelerate, Brake, Up, Down, Left and
    // Right, then two pad buttons.
    EXPECT_EQ(ConfigFile(),
              "0 44 45 17 31 30 32 1 2\n0 47 48 20 34 33 35 1 2\n0 50 51 23 37 36 38 1 2\n0 53 43 145 146 39 27 1 2");
}

TEST_F(KeyConfigTest, PadPlayersBindButtonsButNotTheStick) {
    Tap(kKeyEnter);  // player 1 to the pad
    ASSERT_EQ(input->GetDevice(0), Pad);
    MoveTo(BindingEntry(0, Up));
    std::int64_t presented = PresentedFrameCount();
    Capture(nullptr);
    EXPECT_EQ(PresentedFrameCount() - presented, 2);  // two plain frames: no capture ran
    EXPECT_EQ(menu->EntryText(BindingEntry(0, Up)), "左スティック");

    Tap(kKeyUp);
    Tap(kKeyUp);
    ASSERT_EQ(menu->cursor, BindingEntry(0, Accelerate));
    PadState pad;
    // Of the two buttons held, the lower index 3 is taken, whichever was set first, and it shows
    // as button 4.
    pad.buttons[5] = 1;
    pad.buttons[3] = 1;
    Capture([&] {
        SetScriptedKey(kKeyEnter, false);
        SetScriptedPad(1, pad);
    });
    ClearScriptedPad(1);
    EXPECT_EQ(input->GetBinding(0, Accelerate), 3);
    EXPECT_EQ(menu->EntryText(BindingEntry(0, Accelerate)), "ボタン4");
}
