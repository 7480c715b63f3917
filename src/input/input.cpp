/*
 * Turns the raw state of the keyboard and pads into hold counts and direction angles, one step per
 * Update. Keys, buttons and stick directions are counted by device first; each player's actions
 * then copy the counts of whatever they are bound to, and the menu, pause and leave counts draw on
 * the same state. Player p on a pad plays on pad p + 1. Init comes before the first Update, since
 * it loads the bindings the counts are looked up by. The bindings go to and from the key
 * configuration file through LoadBindings and SaveBindings.
 */
#include "input/input.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "input/key_config_file.h"
#include "platform/files/files.h"

namespace {
// An axis has to go beyond this to count as pushed, on the scale where kFullStick is a full push:
// 200 does nothing, 201 does.
constexpr int kStickThreshold = 200;
constexpr int kFullStick = 1000;
// Indexed by InputAction, so the order must follow the enum: Enter confirms as Accelerate does,
// BackSpace goes back as Brake does.
constexpr int kMenuKeys[kActionCount] = {kKeyEnter, kKeyBackSpace, kKeyUp, kKeyDown, kKeyLeft, kKeyRight};
constexpr int kPauseKeys[] = {kKeyP, kKeyPause};

// Counts Updates in a row, so 1 marks a new press and a single Update without the hold starts it
// over.
void Count(int& counter, bool held) { counter = held ? counter + 1 : 0; }

// The y axis points down, so angles run clockwise from right: right is 0, down pi/2. Up gives
// atan2(-1, 0) = -pi/2, which becomes 3pi/2; the result is thus never negative and cannot be
// mistaken for the -1.0 that means no direction.
double ScreenAngle(double dy, double dx) {
    double angle = std::atan2(dy, dx);
    if (angle < 0.0) angle += 2.0 * std::numbers::pi;
    return angle;
}

// The D-pad steers like the left stick pushed fully its way; when both are
// used, the larger push wins. The D-pad is the pad's first hat, in hundredths
// of a degree clockwise from up.
void FoldDpadIntoStick(PadState& pad) {
    const int hat = pad.hats[0];
    if (hat < 0 || hat >= 36000) return;
    // Squared lengths are compared, which saves the root. A stick at (800, 700) gives 1130000,
    // above 1000000, and keeps its own direction; at exactly full length the D-pad wins.
    const double stickSquared = static_cast<double>(pad.x) * pad.x + static_cast<double>(pad.y) * pad.y;
    if (stickSquared > static_cast<double>(kFullStick) * kFullStick) return;
    // Up is negative y, hence the minus on the cosine: a hat of 9000 gives (1000, 0), one of 4500
    // gives (707, -707).
    const double radians = hat / 100.0 * std::numbers::pi / 180.0;
    pad.x = static_cast<int>(std::lround(std::sin(radians) * kFullStick));
    pad.y = static_cast<int>(std::lround(-std::cos(radians) * kFullStick));
}

// Fills the four direction entries only. A diagonal push past the threshold on both axes counts
// for two directions at once.
void CountStick(int (&counters)[kActionCount], const PadState& pad) {
    Count(counters[Up], pad.y < -kStickThreshold);
    Count(counters[Down], pad.y > kStickThreshold);
    Count(counters[Right], pad.x > kStickThreshold);
    Count(counters[Left], pad.x < -kStickThreshold);
}

constexpr bool IsDirection(int action) { return action >= Up && action <= Right; }

// Players count from 0 and pads from 1, so pad n is entry n - 1 in the arrays.
bool ValidPlayer(int player) { return player >= 0 && player < kPlayerCount; }
bool ValidPad(int pad) { return pad >= 1 && pad <= kPlayerCount; }
bool ValidAction(int action) { return action >= 0 && action < kActionCount; }
}  // namespace

int CInput::Init() {
    LoadBindings();
    for (auto& row : holdFrames)
        for (int& counter : row) counter = 0;
    for (int& counter : menuKeyHoldFrames) counter = 0;
    // Pads plugged in before the game started are no news.
    for (int i = 0; i < kPlayerCount; ++i) padConnected[i] = padWasConnected[i] = ::IsPadConnected(i + 1);
    return 0;
}

// The order matters: devices are read before they are counted, and the counts are complete before
// players and menus copy them.
void CInput::Update() {
    ReadKeyboardState(keyState);
    ReadPads();
    CountHeldKeysAndButtons();
    for (int p = 0; p < kPlayerCount; ++p) {
        if (devices[p] == Pad) UpdatePadPlayer(p);
        else UpdateKeyboardPlayer(p);
    }
    for (int a = 0; a < kActionCount; ++a) menuKeyHoldFrames[a] = keyHoldFrames[kMenuKeys[a]];
    UpdatePadMenuKeys();
    UpdatePauseAndLeave();
}

// Every action's counter is the count of the key, button or stick direction
// that does it now, so it goes on counting when the action changes hands.
void CInput::CountHeldKeysAndButtons() {
    for (int code = 0; code < 256; ++code) Count(keyHoldFrames[code], keyState[code] != 0);
    for (int i = 0; i < kPlayerCount; ++i) {
        for (int button = 0; button < kPadButtonCount; ++button)
            Count(padButtonHoldFrames[i][button], pads[i].buttons[button] != 0);
        CountStick(padStickHoldFrames[i], pads[i]);
    }
}

void CInput::ReadPads() {
    for (int i = 0; i < kPlayerCount; ++i) {
        // Kept before the new read overwrites it; the difference between the two flags is what
        // reports a pad as just connected or disconnected, for one Update.
        padWasConnected[i] = padConnected[i];
        padConnected[i] = ReadPadState(i + 1, &pads[i]) == 0;
        // Folded in before the counting, so the D-pad reaches hold counts, menus and angles by way
        // of the stick alone.
        FoldDpadIntoStick(pads[i]);
    }
}

void CInput::UpdateKeyboardPlayer(int p) {
    // The mask keeps the index inside the 256 key entries whatever number the binding holds.
    for (int a = 0; a < kActionCount; ++a) holdFrames[p][a] = keyHoldFrames[keyBindings[p][a] & 255];
    if (!IsDirectionActive(p)) {
        directionAngles[p] = -1.0;
        return;
    }
    // Opposite keys cancel out. Up and Right held as 1 give dy = -1 and dx = 1, so the angle is
    // 7pi/4.
    const double dy = keyState[keyBindings[p][Down] & 255] - keyState[keyBindings[p][Up] & 255];
    const double dx = keyState[keyBindings[p][Right] & 255] - keyState[keyBindings[p][Left] & 255];
    directionAngles[p] = ScreenAngle(dy, dx);
}

void CInput::UpdatePadPlayer(int p) {
    PadState& pad = padStates[p];
    // The copy must come before the angle is worked out, because IsDirectionActive reads padStates
    // and not pads.
    pad = pads[p];
    holdFrames[p][Accelerate] = padButtonHoldFrames[p][padButtonBindings[p][0] & 31];
    holdFrames[p][Brake] = padButtonHoldFrames[p][padButtonBindings[p][1] & 31];
    for (int a = Up; a <= Right; ++a) holdFrames[p][a] = padStickHoldFrames[p][a];
    directionAngles[p] = IsDirectionActive(p) ? ScreenAngle(pad.y, pad.x) : -1.0;
}

// The longest hold over the pads, as the menus take the longest over the players.
void CInput::UpdatePadMenuKeys() {
    for (int a = 0; a < kActionCount; ++a) {
        padMenuHoldFrames[a] = 0;
        for (int i = 0; i < kPlayerCount; ++i) {
            if (!padConnected[i]) continue;
            // Only Accelerate and Brake get to use this button; for directions the stick count is
            // taken instead.
            const int button = a == Accelerate ? PadSouth : PadEast;
            const int held = IsDirection(a) ? padStickHoldFrames[i][a]
                             : IsFreePadButtonDown(i, button) ? padButtonHoldFrames[i][button]
                                                              : 0;
            padMenuHoldFrames[a] = std::max(padMenuHoldFrames[a], held);
        }
    }
}

// All pads and keys feed one pause count, so pressing P while Start is already held is no second
// press.
void CInput::UpdatePauseAndLeave() {
    bool pause = false, leave = false;
    for (int i = 0; i < kPlayerCount; ++i) {
        if (!padConnected[i] || !HasStandardButtons(i + 1)) continue;
        pause |= IsFreePadButtonDown(i, PadStart);
        leave |= IsFreePadButtonDown(i, PadBack);
    }
    for (int key : kPauseKeys) pause |= keyState[key] != 0 && !IsBoundKey(key);
    Count(pauseHoldFrames, pause);
    Count(leaveButtonHoldFrames, leave);
}

// Down on pad i, and not bound by the player who plays on that pad.
bool CInput::IsFreePadButtonDown(int i, int button) const {
    if (!pads[i].buttons[button]) return false;
    // Only player i can have bound buttons on pad i; while that player is on the keyboard, every
    // button of the pad is free.
    return devices[i] != Pad || (padButtonBindings[i][0] != button && padButtonBindings[i][1] != button);
}

// Keys of players on a pad do not count as bound, as those players are not using them.
bool CInput::IsBoundKey(int scanCode) const {
    for (int p = 0; p < kPlayerCount; ++p) {
        if (devices[p] != Keyboard) continue;
        for (int key : keyBindings[p])
            if (key == scanCode) return true;
    }
    return false;
}

// Without a readable file the defaults are put in place and written out, so that a later start has
// a file to read.
int CInput::LoadBindings() {
    const std::optional<BindingTable> table = ReadKeyConfig(PlayerFilePath(kKeyConfigPath));
    if (!table) {
        ResetBindings();
        SaveBindings();
        return 0;
    }
    for (int p = 0; p < kPlayerCount; ++p) {
        const PlayerBindings& player = (*table)[p];
        devices[p] = player.device == 1 ? Pad : Keyboard;
        for (int a = 0; a < kActionCount; ++a) keyBindings[p][a] = player.keys[a];
        padButtonBindings[p][0] = player.padButtons[0];
        padButtonBindings[p][1] = player.padButtons[1];
    }
    return 0;
}

// Stores both the keys and the pad buttons of each player, whichever device is in use, so
// switching devices loses neither set.
int CInput::SaveBindings() {
    BindingTable table;
    for (int p = 0; p < kPlayerCount; ++p) {
        table[p].device = devices[p] == Pad ? 1 : 0;
        for (int a = 0; a < kActionCount; ++a) table[p].keys[a] = keyBindings[p][a];
        table[p].padButtons = {padButtonBindings[p][0], padButtonBindings[p][1]};
    }
    WriteKeyConfig(PlayerFilePath(kKeyConfigPath), table);
    return 0;
}

int CInput::ResetBindings() {
    for (int p = 0; p < kPlayerCount; ++p) ResetPlayerBindings(p);
    return 0;
}

// Also puts the player back on the keyboard. The defaults are copied because the table they come
// from is gone after this statement.
void CInput::ResetPlayerBindings(int p) {
    const PlayerBindings defaults = DefaultBindings()[p];
    devices[p] = Keyboard;
    for (int a = 0; a < kActionCount; ++a) keyBindings[p][a] = defaults.keys[a];
    padButtonBindings[p][0] = defaults.padButtons[0];
    padButtonBindings[p][1] = defaults.padButtons[1];
}

int CInput::GetDevice(int player) const { return ValidPlayer(player) ? devices[player] : Keyboard; }

void CInput::SetDevice(int player, int device) {
    if (ValidPlayer(player)) devices[player] = device != 0 ? Pad : Keyboard;
}

// The code is a scan code or a pad button depending on the player's device. Directions on a pad
// have no binding, as the stick does them, and give -1 like a bad player or action.
int CInput::GetBinding(int player, int action) const {
    if (!ValidPlayer(player) || !ValidAction(action)) return -1;
    if (devices[player] == Keyboard) return keyBindings[player][action];
    return action <= Brake ? padButtonBindings[player][action] : -1;
}

// Changes the set of the current device only; a code out of range leaves the old binding standing.
void CInput::SetBinding(int player, int action, int code) {
    if (!ValidPlayer(player) || !ValidAction(action)) return;
    if (devices[player] == Keyboard) {
        if (code >= 0 && code <= 255) keyBindings[player][action] = code;
    } else if (action <= Brake && code >= 0 && code < kPadButtonCount) {
        padButtonBindings[player][action] = code;
    }
}

int CInput::HoldFrames(int player, int action) const {
    return ValidPlayer(player) && ValidAction(action) ? holdFrames[player][action] : 0;
}

// The largest count wins, so a second press during a longer hold is not new: 30 frames on Enter
// and 1 on a player's key give 30.
int CInput::MenuHoldFrames(int action) const {
    if (!ValidAction(action)) return 0;
    int largest = std::max(menuKeyHoldFrames[action], padMenuHoldFrames[action]);
    for (int p = 0; p < kPlayerCount; ++p)
        if (holdFrames[p][action] > largest) largest = holdFrames[p][action];
    return largest;
}

// On a pad one axis past the threshold is enough: (250, 0) is active, (150, 150) is not. On the
// keyboard, opposite keys held together cancel out, though their hold counts go on.
bool CInput::IsDirectionActive(int player) const {
    if (!ValidPlayer(player)) return false;
    if (devices[player] == Pad) {
        const PadState& pad = padStates[player];
        return std::abs(pad.x) > kStickThreshold || std::abs(pad.y) > kStickThreshold;
    }
    const int* keys = keyBindings[player];
    return keyState[keys[Up] & 255] != keyState[keys[Down] & 255] ||
           keyState[keys[Left] & 255] != keyState[keys[Right] & 255];
}

double CInput::DirectionAngle(int player) const { return ValidPlayer(player) ? directionAngles[player] : -1.0; }

// A bad player number gets the record's resting values: nothing held and no direction.
SeatControls CInput::SeatControlsOf(int player) const {
    SeatControls controls;
    if (!ValidPlayer(player)) return controls;
    for (int action = 0; action < kActionCount; ++action) controls.holdFrames[action] = holdFrames[player][action];
    controls.directionActive = IsDirectionActive(player);
    controls.directionAngle = directionAngles[player];
    return controls;
}

bool CInput::IsPadConnected(int pad) const { return ValidPad(pad) && padConnected[pad - 1]; }
bool CInput::PadJustConnected(int pad) const {
    return ValidPad(pad) && padConnected[pad - 1] && !padWasConnected[pad - 1];
}
bool CInput::PadJustDisconnected(int pad) const {
    return ValidPad(pad) && !padConnected[pad - 1] && padWasConnected[pad - 1];
}

// Does nothing for a player on the keyboard, even with a pad plugged in.
void CInput::Rumble(int player, int strength, int ms) const {
    if (ValidPlayer(player) && devices[player] == Pad) RumblePad(player + 1, strength, ms);
}

bool CInput::IsKeyDown(int scanCode) const { return scanCode >= 0 && scanCode < 256 && keyState[scanCode] == 1; }

bool CInput::IsPadButtonDown(int player, int button) const {
    return ValidPlayer(player) && button >= 0 && button < kPadButtonCount && padStates[player].buttons[button] != 0;
}
