#include "app/replay_watch_line.h"

#include "input/input.h"
#include "input/key_names.h"
#include "media/font.h"
#include "platform/render/graphics.h"
#include "platform/text/text.h"
#include "platform/text/catalogue.h"

namespace {
constexpr int kScreenWidth = 960;
constexpr int kTop = 6;
constexpr int kLineHeight = 22;
constexpr int kBoxOpacity = 120;
}  // namespace

// Any player's Accelerate speeds the replay up and any Brake (BackSpace, a
// pad's east button) goes back; player 1's own key or button is the one named.
std::string ReplayWatchLine(const CInput* input, bool paused) {
    const bool pad = input && input->GetDevice(0) == Pad;
    std::string faster = input ? BindingName(0, Accelerate) : std::string();
    if (faster.empty()) faster = KeyName(kKeyEnter);
    const std::string back = pad ? PadButtonName(PadEast) : KeyName(kKeyBackSpace);
    if (paused) return Tr("リプレイ 一時停止中　{1}で戻る", {back});
    return Tr("リプレイ　{1}長押しで早送り　{2}で戻る", {faster, back});
}

void DrawReplayWatchLine(const CFont* font, const std::string& line) {
    const int handle = font ? font->fontHandles[PanelSmallFont] : -1;
    const int width = MeasureTextWidthWithFont(line, static_cast<int>(line.size()), handle);
    const int x = kScreenWidth / 2 - width / 2;
    SetBlendMode(1, kBoxOpacity);
    DrawRectangle(x - 8, kTop - 2, x + width + 8, kTop + kLineHeight, PackColor(0, 0, 0), 1);
    SetBlendMode(0, 0);
    DrawTextWithFont(x, kTop, line, PackColor(230, 230, 230), handle, 0, 0);
}
