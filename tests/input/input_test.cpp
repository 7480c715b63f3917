/*
 * Checks how keyboard and pad state becomes hold counts and direction angles, and how the bindings
 * file is parsed, repaired and written. The CInput tests script keys or a pad, run Update for one
 * frame and then read the counts and angles it produced. The bindings file tests need no CInput:
 * they hand text to the parser, or a file in a sandbox to the reader, and compare the resulting
 * table with the defaults. Players are counted from 0 and pads from 1, so player 1 reads pad 2.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "input/input.h"
#include "input/key_config_file.h"
#include "platform/devices/input_devices.h"
#include "platform/system.h"
#include "support/sandbox.h"
#include "input_fixture.h"

namespace {
constexpr double pi = std::numbers::pi;

class InputTest : public InputFixture {
protected:
    // The list is the whole keyboard for this frame: every key is cleared first, so a key that
    // stays held must be listed again in the next call. One call is one Update, which raises a
    // held action's count by one.
    void Frame(std::initializer_list<int> keysDown) {
        ClearScriptedKeys();
        for (int key : keysDown) SetScriptedKey(key, true);
        input->Update();
    }
};

PadState Stick(int x, int y) {
    PadState pad;
    pad.x = x;
    pad.y = y;
    return pad;
}
}  // namespace

TEST_F(InputTest, HoldCountsGrowWhileHeldAndMenusSeeOnlyTheFirstFrame) {
    const int z = 0x2C;  // player 0's Accelerate
    for (int frame = 1; frame <= 3; ++frame) {
        Frame({z});
        EXPECT_EQ(input->HoldFrames(0, Accelerate), frame);
        EXPECT_EQ(input->MenuHoldFrames(Accelerate), frame);
    }
    // One frame without the key takes the count from 3 straight to 0, not down by one.
    Frame({});
    EXPECT_EQ(input->HoldFrames(0, Accelerate), 0);

    // The fixed Enter key confirms whatever the devices; a player already
    // holding the action keeps the largest count above 1.
    for (int p = 0; p < 4; ++p) input->SetDevice(p, Pad);
    // With all four players on pads no keyboard binding can answer, so the count of 1 comes from
    // the fixed key alone.
    Frame({kKeyEnter});
    EXPECT_EQ(input->MenuHoldFrames(Accelerate), 1);
    for (int p = 0; p < 4; ++p) input->SetDevice(p, Keyboard);
    Frame({0x32});  // M, the third player's Accelerate
    EXPECT_EQ(input->MenuHoldFrames(Accelerate), 1);
    // M is in its second frame and Enter in its first, so the counts are 2 and 1. The menu gets 2,
    // and a confirm already under way does not look like a new press.
    Frame({0x32, kKeyEnter});
    EXPECT_EQ(input->MenuHoldFrames(Accelerate), 2);
}

TEST_F(InputTest, KeyboardDirectionsFollowTheScreen) {
    // In decimal these are 17, 31, 30 and 32, the up, down, left and right keys of the first
    // default line.
    const int w = 0x11, s = 0x1F, a = 0x1E, d = 0x20;
    struct Case {
        std::initializer_list<int> keys;
        double angle;
    };
    // Angles run clockwise on the screen from right: down is pi/2, left pi, up 3*pi/2. Opposite
    // keys cancel, so W and S give no direction (-1), and adding D to them leaves plain right, 0.
    const Case cases[] = {
        {{d}, 0.0},          {{s}, pi / 2},         {{a}, pi},     {{w}, 3 * pi / 2},
        {{w, d}, 7 * pi / 4}, {{w, s}, -1.0},       {{w, s, d}, 0.0}, {{a, d}, -1.0},
        {{}, -1.0},
    };
    for (const Case& c : cases) {
        Frame(c.keys);
        EXPECT_NEAR(input->DirectionAngle(0), c.angle, 1e-12);
        EXPECT_EQ(input->IsDirectionActive(0), c.angle >= 0.0);
    }
}

TEST_F(InputTest, PadStickCountsOnlyPastTheThreshold) {
    input->SetDevice(1, Pad);
    struct Case {
        int x, y;
        int right, up;
        double angle;
    };
    // The threshold itself does not count: 200 is still rest, 201 is a push. Negative y is up. No
    // direction is held in two cases running, so an expected count is never above 1.
    const Case cases[] = {
        {200, 0, 0, 0, -1.0}, {201, 0, 1, 0, 0.0}, {0, -201, 0, 1, 3 * pi / 2}, {-1000, 1000, 0, 0, 3 * pi / 4},
    };
    for (const Case& c : cases) {
        // The whole pad record is replaced, and the pad number is the player's index plus one.
        SetScriptedPad(2, Stick(c.x, c.y));
        input->Update();
        EXPECT_EQ(input->HoldFrames(1, Right), c.right) << c.x << "," << c.y;
        EXPECT_EQ(input->HoldFrames(1, Up), c.up) << c.x << "," << c.y;
        EXPECT_NEAR(input->DirectionAngle(1), c.angle, 1e-12);
    }
    PadState buttons;
    buttons.buttons[1] = 0x80;  // the default Accelerate button
    SetScriptedPad(2, buttons);
    input->Update();
    EXPECT_EQ(input->HoldFrames(1, Accelerate), 1);
    EXPECT_TRUE(input->IsPadButtonDown(1, 1));
    // 32 is one past the highest button number a binding may hold; asking for it must answer
    // false.
    EXPECT_FALSE(input->IsPadButtonDown(1, 32));
}

TEST_F(InputTest, AnAbsentPadReadsAsZeroedAndCountsNothing) {
    input->SetDevice(3, Pad);
    PadState pad;
    pad.x = 999;
    // A failed read still overwrites the record: the 999 set above becomes 0 and the hat -1, its
    // centred value. A caller that ignores the -1 result sees a pad at rest, not old values.
    EXPECT_EQ(ReadPadState(4, &pad), -1);
    EXPECT_EQ(pad.x, 0);
    EXPECT_EQ(pad.hats[0], -1);
    input->Update();
    EXPECT_EQ(input->DirectionAngle(3), -1.0);
    EXPECT_EQ(input->HoldFrames(3, Accelerate), 0);
}

TEST_F(InputTest, VirtualJoystickDrivesAPadPlayer) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    // The pad gets its number while messages are processed, so this has to come before anything is
    // read from pad 1. The second call below brings in the axis and button values set in between.
    ProcessWindowMessages();  // the pad is connected as pad 1
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    SDL_JoystickSetVirtualButton(joystick, 0, 1);
    input->SetDevice(0, Pad);
    input->SetBinding(0, Accelerate, PadSouth);  // SDL's button 0, A
    ProcessWindowMessages();
    input->Update();
    EXPECT_EQ(input->HoldFrames(0, Right), 1);
    EXPECT_NEAR(input->DirectionAngle(0), 0.0, 1e-12);
    EXPECT_EQ(input->HoldFrames(0, Accelerate), 1);
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    // The removal also arrives through the messages; Update has to follow it to drop the held
    // direction.
    ProcessWindowMessages();
    input->Update();
    EXPECT_EQ(input->HoldFrames(0, Right), 0);  // unplugged: nothing counts
}

TEST_F(InputTest, BindingsForPadPlayersOnlyCoverTheTwoButtons) {
    input->SetDevice(2, 5);  // any non-zero value means a pad
    EXPECT_EQ(input->GetDevice(2), Pad);
    EXPECT_EQ(input->GetBinding(2, Accelerate), 1);
    EXPECT_EQ(input->GetBinding(2, Left), -1);
    // SetBinding writes to the device in force at the time. On a pad only Accelerate and Brake
    // have a place, so 7 is stored for Brake and the 9 for Up goes nowhere.
    input->SetBinding(2, Brake, 7);
    input->SetBinding(2, Up, 9);  // ignored
    EXPECT_EQ(input->GetBinding(2, Brake), 7);
    input->SetDevice(2, Keyboard);
    EXPECT_EQ(input->GetBinding(2, Up), 23);  // the key binding was untouched
}

TEST_F(InputTest, MissingFileLeavesTheFourDefaultLines) {
    // The fixture's Init has already run in a sandbox without this file, so the text is what Init
    // wrote. A line holds the device, six keys (Accelerate, Brake, Up, Down, Left, Right) and two
    // pad buttons; the last line has no line break.
    EXPECT_EQ(sandbox.ReadFile("Data/Config/KeyConfig.cfg"),
              "0 44 45 17 31 30 32 1 2\n0 47 48 20 34 33 35 1 2\n0 50 51 23 37 36 38 1 2\n0 53 43 145 146 39 27 1 2");
    EXPECT_FALSE(sandbox.Exists("Data/Config/KeyConfig.cfg.tmp"));
}

TEST(KeyConfigFile, DamagedPlayersFallBackToTheirDefaults) {
    Sandbox sandbox(false);
    const BindingTable defaults = DefaultBindings();
    struct Case {
        const char* name;
        const char* text;
        bool playerOneKept;  // player 1 reads "1 2 3 4 5 6 7 8 9" when kept
    };
    // One bad number costs player 1 the whole line, not just that field. The device is more
    // lenient: 2 is read as 0, a keyboard, and the keys 2 to 7 are kept, which puts 7 in keys[5].
    const Case cases[] = {
        {"device 2 is a keyboard", "0 44 45 17 31 30 32 1 2\n2 2 3 4 5 6 7 8 9\n", true},
        {"key above 255", "0 44 45 17 31 30 32 1 2\n1 2 3 4 5 6 300 8 9\n", false},
        {"negative key", "0 44 45 17 31 30 32 1 2\n1 -2 3 4 5 6 7 8 9\n", false},
        {"button above 31", "0 44 45 17 31 30 32 1 2\n1 2 3 4 5 6 7 8 32\n", false},
        {"text", "0 44 45 17 31 30 32 1 2\n1 2 three 4 5 6 7 8 9\n", false},
        {"truncated", "0 44 45 17 31 30 32 1 2\n1 2 3", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        sandbox.WriteFile("Data/Config/KeyConfig.cfg", c.text);
        const auto table = ReadKeyConfig("Data/Config/KeyConfig.cfg");
        // Even an empty file gives a table, filled with defaults. Only a file that is not there
        // gives none, as the last check shows.
        ASSERT_TRUE(table) << c.name;
        if (c.playerOneKept) {
            EXPECT_EQ((*table)[1].keys[5], 7) << c.name;
            EXPECT_EQ((*table)[1].device, 0) << c.name;
        } else {
            EXPECT_EQ((*table)[1].keys, defaults[1].keys) << c.name;
            EXPECT_EQ((*table)[1].padButtons, defaults[1].padButtons) << c.name;
        }
        for (int p : {2, 3}) EXPECT_EQ((*table)[p].keys, defaults[p].keys) << c.name;
    }
    EXPECT_FALSE(ReadKeyConfig("Data/Config/missing.cfg"));
}

// Four lines of bindings unlike the defaults: player p's keys are 10p+1..10p+6.
std::string OwnLine(int p) {
    // For p = 2 the line is "0 21 22 23 24 25 26 5 6". HasOwnBindings checks the same formula, so
    // the two must change together.
    std::string line = std::to_string(p % 2);
    for (int a = 1; a <= 6; ++a) line += ' ' + std::to_string(10 * p + a);
    return line + ' ' + std::to_string(p + 3) + ' ' + std::to_string(p + 4);
}

bool HasOwnBindings(const PlayerBindings& player, int p) {
    for (int a = 0; a < 6; ++a)
        if (player.keys[a] != 10 * p + a + 1) return false;
    return player.device == p % 2 && player.padButtons == std::array<int, 2>{p + 3, p + 4};
}

TEST(KeyConfigFile, ALineWithTooFewOrTooManyNumbersCostsOnlyItsPlayer) {
    const BindingTable defaults = DefaultBindings();
    struct Case {
        const char* name;
        int damaged;
        std::string (*damage)(const std::string& line);
    };
    const Case cases[] = {
        {"eight numbers on line 1", 0, [](const std::string& l) { return l.substr(0, l.rfind(' ')); }},
        {"ten numbers on line 1", 0, [](const std::string& l) { return l + " 5"; }},
        {"eight numbers on line 2", 1, [](const std::string& l) { return l.substr(0, l.rfind(' ')); }},
        {"ten numbers on line 3", 2, [](const std::string& l) { return l + " 7"; }},
        {"eight numbers on line 4", 3, [](const std::string& l) { return l.substr(0, l.rfind(' ')); }},
        {"an empty line 2", 1, [](const std::string&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        std::string text;
        // The line break is added even after an emptied line, which keeps players 3 and 4 on their
        // third and fourth lines.
        for (int p = 0; p < 4; ++p) text += (p == c.damaged ? c.damage(OwnLine(p)) : OwnLine(p)) + (p < 3 ? "\n" : "");
        std::istringstream in(text);
        const BindingTable table = ParseKeyConfig(in);
        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE(std::string(c.name) + ", player " + std::to_string(p + 1));
            if (p == c.damaged) {
                EXPECT_EQ(table[p].keys, defaults[p].keys);
                EXPECT_EQ(table[p].padButtons, defaults[p].padButtons);
            } else {
                EXPECT_TRUE(HasOwnBindings(table[p], p));
            }
        }
    }
}

TEST(KeyConfigFile, ThirtySixNumbersReadInOrderWhateverTheWhitespace) {
    std::string numbers;
    for (int p = 0; p < 4; ++p) numbers += OwnLine(p) + ' ';
    // Splits at whitespace and puts the separator after every number, the last one included.
    const auto spaced = [&](const char* separator) {
        std::istringstream in(numbers);
        std::string word, text;
        while (in >> word) text += word + separator;
        return text;
    };
    // With exactly 36 numbers the order alone counts, nine to a player. Blank lines, which cost a
    // player its bindings in the test above, do no harm here.
    const struct {
        const char* name;
        std::string text;
    } layouts[] = {
        {"one line", numbers},
        {"one number a line", spaced("\n")},
        {"tabs", spaced("\t")},
        {"CR LF and blank lines", "\r\n\r\n" + spaced("\r\n")},
        {"runs of spaces", spaced("   ")},
        {"four lines of nine", OwnLine(0) + "\n" + OwnLine(1) + "\n" + OwnLine(2) + "\n" + OwnLine(3) + "\n"},
    };
    for (const auto& layout : layouts) {
        std::istringstream in(layout.text);
        const BindingTable table = ParseKeyConfig(in);
        for (int p = 0; p < 4; ++p) EXPECT_TRUE(HasOwnBindings(table[p], p)) << layout.name << ", player " << p + 1;
    }
}

TEST(KeyConfigFile, WritingRoundTripsAndFailsCleanlyWithoutTheFolder) {
    Sandbox sandbox(false);
    BindingTable table = DefaultBindings();
    // Values unlike the defaults (device 0, buttons 1 and 2), so a reader that fell back to
    // defaults would be noticed.
    table[3].device = 1;
    table[3].padButtons = {5, 6};
    ASSERT_TRUE(WriteKeyConfig("Data/Config/KeyConfig.cfg", table));
    const auto back = ReadKeyConfig("Data/Config/KeyConfig.cfg");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[3].device, 1);
    EXPECT_EQ((*back)[3].padButtons, table[3].padButtons);
    // Writing reports failure and must not create the missing folder on the way.
    EXPECT_FALSE(WriteKeyConfig("Data/NoSuchFolder/KeyConfig.cfg", table));
    EXPECT_FALSE(sandbox.Exists("Data/NoSuchFolder"));
}
