/*
 * Chooses a one-line key hint for the current scene and draws it centred on a dark band. The
 * choice rests on the global scene state and, in the countdown, on the race's own state. An empty
 * string means no hint, and the drawing step then leaves the screen alone.
 */
#include "app/hints.h"

#include "app/network_race.h"
#include "app/replay_session.h"
#include "input/input.h"
#include "input/key_names.h"
#include "media/font.h"
#include "media/game_options.h"
#include "menu/scene_state.h"
#include "platform/devices/input_devices.h"
#include "platform/render/graphics.h"
#include "platform/text/catalogue.h"
#include "platform/text/text.h"
#include "race/course.h"

namespace {
constexpr int kScreenWidth = 960;
constexpr int kKeyF11 = 0x57;
// On the menus, below the last choice and above the gold frame's foot; in
// the race, at the top, clear of the countdown's plate.
constexpr int kMenuHintY = 549;
constexpr int kRaceHintY = 6;
constexpr int kLineHeight = 22;
constexpr int kBandOpacity = 120;

bool BoundByAKeyboardPlayer(const CInput& input, int scanCode) {
    // A binding counts only while its player's device is the keyboard, so a player on a pad does
    // not take the key away.
    for (int player = 0; player < kPlayerCount; ++player)
        for (int action = 0; action < kActionCount; ++action)
            if (input.GetDevice(player) == Keyboard && input.GetBinding(player, action) == scanCode) return true;
    return false;
}
}  // namespace

// P pauses unless a player drives with it; Pause always does.
std::string PauseKeyName(const CInput& input) {
    // Only the first player's device decides this, even when another player is on the keyboard.
    if (input.GetDevice(0) == Pad) return PadButtonName(PadStart);
    return KeyName(BoundByAKeyboardPlayer(input, kKeyP) ? kKeyPause : kKeyP);
}

std::string HintOfTheScene(const CInput* input, const CCourse* course, bool racePaused) {
    if (!HintsShown() || !input) return {};
    switch (sceneState) {
        case Title: return Tr("{1} / {2}：フルスクリーン", {KeyName(kKeyF11), "Alt+Enter"});
        case Result: return ResultsReplayAvailable() ? Tr("{1}：リプレイを見る", {ResultsReplayKeyName()}) : std::string();
        // The pause hint belongs to the countdown alone: once the state moves on to Racing, the
        // default case returns nothing.
        case RaceCountdown: {
            // A network race cannot pause; a replay says its own keys.
            const bool pausable = course && course->race.phase == RacePhase::Countdown && !course->LeaveUnderWay() &&
                                  !racePaused && !NetworkRaceUnderWay() && !WatchingReplay();
            return pausable ? Tr("{1}：ポーズ", {PauseKeyName(*input)}) : std::string();
        }
        default: return {};
    }
}

void DrawHint(const CFont* font, const std::string& hint, int scene) {
    if (hint.empty()) return;
    const int handle = font ? font->fontHandles[PanelSmallFont] : -1;
    const int width = MeasureTextWidthWithFont(hint, static_cast<int>(hint.size()), handle);
    // A text 200 wide starts at 480 - 100 = 380, and its band runs from 372 to 588.
    const int x = kScreenWidth / 2 - width / 2;
    const int y = IsRaceRunning(scene) ? kRaceHintY : kMenuHintY;
    SetBlendMode(1, kBandOpacity);
    DrawRectangle(x - 8, y - 2, x + width + 8, y + kLineHeight - 3, PackColor(0, 0, 0), 1);
    // The blend mode stays set until changed, so without this the text and later drawing would be
    // see-through too.
    SetBlendMode(0, 0);
    DrawTextWithFont(x, y, hint, PackColor(210, 210, 210), handle, 0, 0);
}
