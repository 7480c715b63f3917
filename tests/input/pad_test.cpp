// Game pads as players hold them: buttons numbered by position on pads SDL
// knows, the D-pad as the stick, every pad in the menus, Start and Back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "input/input.h"
#include "platform/devices/input_devices.h"
#include "platform/system.h"
#include "input_fixture.h"
#include "support/virtual_pad.h"

namespace {
constexpr double pi = std::numbers::pi;

// Adds to the fixture the steps that virtual pads need: their changes reach the game only when
// messages are processed.
class PadTest : public InputFixture {
protected:
    // One frame as the scene loop reads it: events pumped, then the input.
    void Frame() {
        // This order matters: with Update first, a press would be counted one frame late and the
        // counts expected below would be off by one.
        ProcessWindowMessages();
        input->Update();
    }
    // Pad 1's record as the game reads it now.
    PadState ReadPadOne() {
        ProcessWindowMessages();
        PadState state;
        // A failure is recorded but the function goes on, because gtest's ASSERT macros cannot be
        // used in a function that returns a value.
        EXPECT_EQ(ReadPadState(1, &state), 0);
        return state;
    }
    // The buttons down in a record, by number.
    static std::vector<int> ButtonsDown(const PadState& state) {
        // The numbers come out in ascending order, so expected lists must be written that way too.
        std::vector<int> down;
        for (int b = 0; b < kPadButtonCount; ++b)
            if (state.buttons[b]) down.push_back(b);
        return down;
    }
};
}  // namespace

TEST_F(PadTest, ControllerButtonsAreNumberedByPosition) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    ProcessWindowMessages();
    // Everything below depends on this: without standard buttons a pad keeps its own numbering, as
    // the raw joystick test shows.
    ASSERT_TRUE(HasStandardButtons(1));
    struct Case {
        SDL_GameControllerButton button;
        int number;
    };
    // Shoulders are 4 and 5 and stick clicks 8 and 9. The gap at 6 and 7 belongs to the triggers,
    // which are axes in SDL and are tested separately below.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_X, PadWest},           {SDL_CONTROLLER_BUTTON_A, PadSouth},
        {SDL_CONTROLLER_BUTTON_B, PadEast},           {SDL_CONTROLLER_BUTTON_Y, PadNorth},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4},      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 8},         {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 9},
        {SDL_CONTROLLER_BUTTON_BACK, PadBack},        {SDL_CONTROLLER_BUTTON_START, PadStart},
        {SDL_CONTROLLER_BUTTON_GUIDE, 12},            {SDL_CONTROLLER_BUTTON_MISC1, 13},
        {SDL_CONTROLLER_BUTTON_PADDLE1, 14},          {SDL_CONTROLLER_BUTTON_PADDLE4, 17},
    };
    for (const Case& c : cases) {
        pad.Button(c.button, true);
        // Comparing with a list of one also proves that no second number lights up. The button is
        // let go afterwards so that it does not show in the next case.
        EXPECT_EQ(ButtonsDown(ReadPadOne()), std::vector<int>{c.number}) << "SDL button " << c.button;
        pad.Button(c.button, false);
    }
    // The triggers are buttons 6 and 7 from a quarter of their travel (the
    // virtual pad's trigger axes rest at -32768).
    for (int value : {-32768, -22000}) {
        // The travel is 65535 steps from -32768, so a quarter is reached near -16384. -22000 is
        // only about 16 percent of the way and must not count.
        pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, value);
        EXPECT_TRUE(ButtonsDown(ReadPadOne()).empty()) << value;
    }
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    // On this axis 0 is half the travel, well past the quarter, so both triggers are down at once.
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    EXPECT_EQ(ButtonsDown(ReadPadOne()), (std::vector<int>{PadLeftTrigger, PadRightTrigger}));
}

TEST_F(PadTest, AJoystickWithoutMappingKeepsItsOwnNumbers) {
    VirtualPad pad(VirtualPad::RawJoystick);
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    ProcessWindowMessages();
    EXPECT_FALSE(HasStandardButtons(1));
    // Raw button 0 stays 0 here, while on a controller SDL's button 0, A, becomes PadSouth, which
    // is 1.
    for (int button : {0, 1, 2, 11}) {
        pad.Button(button, true);
        EXPECT_EQ(ButtonsDown(ReadPadOne()), std::vector<int>{button});
        pad.Button(button, false);
    }
}

TEST_F(PadTest, TheDefaultButtonsAreSouthToAccelerateAndEastToBrake) {
    VirtualPad pad;
    input->SetDevice(0, Pad);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Frame();
    EXPECT_EQ(input->HoldFrames(0, Accelerate), 1);
    EXPECT_EQ(input->HoldFrames(0, Brake), 0);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    // Letting go of A and pressing B fall in the same frame: one count drops to 0 just as the
    // other starts at 1.
    pad.Button(SDL_CONTROLLER_BUTTON_B, true);
    Frame();
    EXPECT_EQ(input->HoldFrames(0, Accelerate), 0);
    EXPECT_EQ(input->HoldFrames(0, Brake), 1);
}

TEST_F(PadTest, TheDpadSteersLikeTheStickPushedFullyItsWay) {
    struct Case {
        const char* name;
        Uint8 dpad;       // SDL_HAT_* bits, for a controller's D-pad buttons and a joystick's hat
        int stickX, stickY;
        double angle;
    };
    // The last number is the angle, clockwise from right, or -1 for no direction. The mixed cases
    // show that the two sources are not added up: up with half a stick right stays exactly 3*pi/2
    // and does not lean to the right. Half a stick is about 0.49 of a full push, the corner about
    // 1.41, and the farther one decides.
    const Case cases[] = {
        {"right", SDL_HAT_RIGHT, 0, 0, 0.0},
        {"down", SDL_HAT_DOWN, 0, 0, pi / 2},
        {"up and left", SDL_HAT_LEFTUP, 0, 0, 5 * pi / 4},
        {"D-pad up beats half a stick right", SDL_HAT_UP, 16000, 0, 3 * pi / 2},
        {"a stick pushed into its corner beats the D-pad", SDL_HAT_UP, 32767, 32767, pi / 4},
        {"nothing pressed", SDL_HAT_CENTERED, 0, 0, -1.0},
    };
    input->SetDevice(0, Pad);
    for (VirtualPad::Kind kind : {VirtualPad::Controller, VirtualPad::RawJoystick}) {
        VirtualPad pad(kind);
        ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
        for (const Case& c : cases) {
            // Clears the buttons, hat and stick of the case before, which would otherwise mix into
            // this one.
            pad.LetGo();
            pad.Stick(c.stickX, c.stickY);
            if (kind == VirtualPad::RawJoystick) {
                pad.Hat(c.dpad);
            } else {
                // One hat value may hold two directions: SDL_HAT_LEFTUP has both the left and the
                // up bit, so two of these four buttons go down.
                pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, c.dpad & SDL_HAT_UP);
                pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, c.dpad & SDL_HAT_DOWN);
                pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, c.dpad & SDL_HAT_LEFT);
                pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, c.dpad & SDL_HAT_RIGHT);
            }
            Frame();
            EXPECT_NEAR(input->DirectionAngle(0), c.angle, 1e-9) << c.name << ", kind " << kind;
            // What a racer is given must agree with what CInput itself reports, down to the -1
            // when nothing is pressed.
            const SeatControls racer = input->SeatControlsOf(0);
            EXPECT_EQ(racer.directionActive, c.angle >= 0.0) << c.name;
            EXPECT_NEAR(racer.directionAngle, c.angle, 1e-9) << c.name;
        }
    }
}

TEST_F(PadTest, TheDpadAndTheStickGiveARacerTheSameControls) {
    input->SetDevice(0, Pad);
    VirtualPad pad;
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Frame();
    const SeatControls byDpad = input->SeatControlsOf(0);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    // A frame with neither pressed takes the count for Left back to 0. Without it the stick would
    // carry on from the D-pad's 1 and the counts compared below would differ.
    Frame();
    pad.Stick(-32768, 0);
    Frame();
    const SeatControls byStick = input->SeatControlsOf(0);
    // Compared exactly, without a tolerance: the two ways of steering must give the very same
    // number.
    EXPECT_EQ(byDpad.directionAngle, byStick.directionAngle);
    EXPECT_EQ(byDpad.holdFrames[Left], byStick.holdFrames[Left]);
    EXPECT_EQ(byDpad.holdFrames[Up], byStick.holdFrames[Up]);
}

TEST_F(PadTest, EveryPadDrivesTheMenusWhateverThePlayersDevices) {
    VirtualPad pad;
    // Connects the pad before the first press. All players are still on the keyboard, so the
    // counts below come through the menus' own reading of pads.
    Frame();
    struct Case {
        SDL_GameControllerButton button;
        int action;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, Accelerate},   {SDL_CONTROLLER_BUTTON_B, Brake},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Up},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Right},
    };
    for (const Case& c : cases) {
        pad.Button(c.button, true);
        Frame();
        EXPECT_EQ(input->MenuHoldFrames(c.action), 1) << c.action;
        Frame();
        EXPECT_EQ(input->MenuHoldFrames(c.action), 2) << c.action;
        pad.Button(c.button, false);
        Frame();
        EXPECT_EQ(input->MenuHoldFrames(c.action), 0) << c.action;
    }
    // A button the pad's own player has bound does only that player's action.
    input->SetDevice(0, Pad);
    // SetDevice has to come first, or these numbers would be stored as keys. The two buttons are
    // swapped against their defaults, so pressing south must confirm nothing and only go back.
    input->SetBinding(0, Brake, PadSouth);
    input->SetBinding(0, Accelerate, PadEast);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Frame();
    EXPECT_EQ(input->MenuHoldFrames(Brake), 1);
    EXPECT_EQ(input->MenuHoldFrames(Accelerate), 0);
}

// A held button that changes hands (its player switched between keyboard and
// pad, or a binding moved to it) goes on counting: it is not pressed again.
TEST_F(PadTest, AHeldButtonThatChangesHandsIsNotPressedAgain) {
    VirtualPad pad;
    Frame();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Frame();
    ASSERT_EQ(input->MenuHoldFrames(Accelerate), 1);
    const struct {
        const char* change;
        void (*apply)(CInput&);
    } changes[] = {
        {"to the pad", [](CInput& in) { in.SetDevice(0, Pad); }},
        {"south bound to Brake", [](CInput& in) { in.SetBinding(0, Brake, PadSouth); }},
        {"back to the keyboard", [](CInput& in) { in.SetDevice(0, Keyboard); }},
    };
    int held = 1;
    for (const auto& change : changes) {
        change.apply(*input);
        Frame();
        ++held;
        // The second change moves the button from Accelerate to Brake, so the larger of the two
        // counts is followed. It must read 2, 3 and 4; a 1 would mean that the menu saw a new
        // press.
        EXPECT_EQ(std::max(input->MenuHoldFrames(Accelerate), input->MenuHoldFrames(Brake)), held) << change.change;
    }
    EXPECT_EQ(input->HoldFrames(0, Accelerate), 0) << "player 1 is on the keyboard again";
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    Frame();
    EXPECT_EQ(input->MenuHoldFrames(Accelerate), 0);
}

TEST_F(PadTest, StartOrPPausesAndBackHeldLeavesUnlessBound) {
    VirtualPad pad;
    Frame();
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    Frame();
    EXPECT_TRUE(input->PausePressed());
    Frame();
    // Pausing answers for the first frame of a press only. The leave button below is different: it
    // answers for as long as it is down, leaving the timing to the caller.
    EXPECT_FALSE(input->PausePressed()) << "held, not pressed again";
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, true);
    Frame();
    EXPECT_TRUE(input->LeaveButtonHeld());
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, false);
    Frame();
    EXPECT_FALSE(input->LeaveButtonHeld());

    for (int key : {kKeyP, kKeyPause}) {
        SetScriptedKey(key, true);
        Frame();
        EXPECT_TRUE(input->PausePressed()) << key;
        // The key is let go for a whole frame so that the next one in the list counts as a new
        // press.
        SetScriptedKey(key, false);
        Frame();
    }
    // Bound by a keyboard player, P drives; bound by the pad's player, Start accelerates.
    input->SetBinding(1, Brake, kKeyP);
    SetScriptedKey(kKeyP, true);
    Frame();
    EXPECT_FALSE(input->PausePressed());
    SetScriptedKey(kKeyP, false);
    input->SetDevice(0, Pad);
    // Bound after the switch to the pad, so PadStart is stored as a button. From then on Start is
    // a driving button and no longer pauses.
    input->SetBinding(0, Accelerate, PadStart);
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    Frame();
    EXPECT_FALSE(input->PausePressed());
    EXPECT_EQ(input->HoldFrames(0, Accelerate), 1);
}

TEST_F(PadTest, AJoystickWithoutMappingHasNoStartButton) {
    VirtualPad pad(VirtualPad::RawJoystick);
    Frame();
    // The same numbers as Start and Back on a controller, but without a mapping nobody knows where
    // these buttons sit, so they must neither pause nor leave.
    pad.Button(PadStart, true);
    pad.Button(PadBack, true);
    Frame();
    EXPECT_FALSE(input->PausePressed());
    EXPECT_FALSE(input->LeaveButtonHeld());
}

namespace {
// Which pad number (1..4) shows the virtual pad's south button; 0 for none.
int NumberOf(VirtualPad& pad) {
    // Finds the number by pressing the button and looking at which pad record shows it. The
    // release at the end is not processed here; it reaches the records with the next call to
    // ProcessWindowMessages, such as the one after the next pad's press, so two pads in a row do
    // not both show south.
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    ProcessWindowMessages();
    int number = 0;
    for (int n = 1; n <= 4; ++n) {
        PadState state;
        if (ReadPadState(n, &state) == 0 && state.buttons[PadSouth]) number = n;
    }
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    return number;
}

// The numbers are in the order of the pads passed in, not sorted.
std::vector<int> NumbersOf(std::initializer_list<VirtualPad*> pads) {
    std::vector<int> numbers;
    for (VirtualPad* pad : pads) numbers.push_back(NumberOf(*pad));
    return numbers;
}
}  // namespace

TEST_F(PadTest, PadsKeepTheirNumbersWhenOthersAreUnplugged) {
    VirtualPad first, second, third;
    ProcessWindowMessages();
    ASSERT_EQ(NumbersOf({&first, &second, &third}), (std::vector<int>{1, 2, 3}));

    first.Unplug();
    ProcessWindowMessages();
    EXPECT_FALSE(IsPadConnected(1));
    EXPECT_EQ(NumbersOf({&second, &third}), (std::vector<int>{2, 3})) << "nobody's pad changes hands";
    first.Plug();
    ProcessWindowMessages();
    EXPECT_EQ(NumbersOf({&first, &second, &third}), (std::vector<int>{1, 2, 3})) << "plugged back, it gets its old number";

    // A new pad takes the lowest free number; a fifth waits for one.
    second.Unplug();
    VirtualPad fourth, fifth, sixth;
    ProcessWindowMessages();
    // First and third still hold 1 and 3. Fourth takes 2, which second has just left, fifth takes
    // 4, and sixth gets 0, no number. An old number is therefore kept for its pad only until
    // another one takes it.
    EXPECT_EQ(NumbersOf({&fourth, &fifth, &sixth}), (std::vector<int>{2, 4, 0}));
    third.Unplug();
    ProcessWindowMessages();
    // Sixth was never unplugged: a waiting pad moves up as soon as a number is free.
    EXPECT_EQ(NumberOf(sixth), 3);
}

TEST_F(PadTest, PlayersOnPadsKeepTheirPadsWhenPadOneIsReplugged) {
    VirtualPad pads[3];
    for (int p = 0; p < 3; ++p) input->SetDevice(p, Pad);
    Frame();
    pads[0].Unplug();
    Frame();
    // Asked straight after the frame in which the pad went away, as the answer concerns that
    // change and not the lasting state.
    EXPECT_TRUE(input->PadJustDisconnected(1));
    for (int p = 1; p < 3; ++p) {
        pads[p].Button(SDL_CONTROLLER_BUTTON_A, true);
        Frame();
        EXPECT_EQ(input->HoldFrames(p, Accelerate), 1) << "player " << p + 1;
        pads[p].Button(SDL_CONTROLLER_BUTTON_A, false);
        Frame();
    }
    pads[0].Plug();
    Frame();
    EXPECT_TRUE(input->PadJustConnected(1));
    for (int p = 0; p < 3; ++p) {
        pads[p].Button(SDL_CONTROLLER_BUTTON_A, true);
        Frame();
        // Each pad is pressed alone and all three players are checked, so a pad that drove the
        // wrong player, or two at once, would show.
        for (int q = 0; q < 3; ++q) EXPECT_EQ(input->HoldFrames(q, Accelerate), p == q ? 1 : 0) << p << q;
        pads[p].Button(SDL_CONTROLLER_BUTTON_A, false);
        Frame();
    }
}
