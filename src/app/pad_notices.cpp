#include "app/pad_notices.h"

#include <algorithm>

#include "input/input.h"
#include "media/font.h"
#include "menu/text_lines.h"
#include "platform/render/graphics.h"
#include "platform/text/text.h"
#include "platform/text/catalogue.h"

namespace {
constexpr int kShownFrames = 3 * 60;
constexpr int kNewsFrames = 6 * 60;  // long enough to read a sentence
constexpr int kLineHeight = 26;
// Above the gold frame's foot (its inner line at y = 570), on every screen.
constexpr int kBottom = 566;
constexpr int kScreenWidth = 960;
// Within the frame's sides (x = 18..942) with the box around the text.
constexpr int kWidestLine = 860;
constexpr int kMostLines = 3;
constexpr int kBoxOpacity = 170;

std::string TextOf(int pad, bool connected) {
    return Tr(connected ? "パッド{1} 接続" : "パッド{1} 切断", {std::to_string(pad)});
}
}  // namespace

void PadNotices::Update(const CInput& input) {
    for (Notice& notice : notices_) notice.framesLeft -= 1;
    std::erase_if(notices_, [](const Notice& notice) { return notice.framesLeft <= 0; });
    for (int pad = 1; pad <= kPlayerCount; ++pad) {
        const bool connected = input.PadJustConnected(pad);
        if (!connected && !input.PadJustDisconnected(pad)) continue;
        // The newest news of a pad replaces the older.
        std::erase_if(notices_, [pad](const Notice& notice) { return notice.pad == pad; });
        notices_.push_back({pad, connected, kShownFrames, TextOf(pad, connected), {}});
    }
}

void PadNotices::Show(const std::string& text) { notices_.push_back({0, false, kNewsFrames, text, {}}); }

std::vector<std::string> PadNotices::Texts() const {
    std::vector<std::string> texts;
    for (const Notice& notice : notices_) texts.push_back(notice.text);
    return texts;
}

void PadNotices::Draw(const CFont* font) const {
    if (notices_.empty()) return;
    const int handle = font ? font->fontHandles[PanelSmallFont] : -1;
    int lineCount = 0;
    for (const Notice& notice : notices_) {
        // A sentence wider than the frame goes on more lines, measured once.
        if (notice.lines.empty()) notice.lines = TextLines(notice.text, handle, kWidestLine, kMostLines);
        lineCount += static_cast<int>(notice.lines.size());
    }
    int y = kBottom - kLineHeight * lineCount;
    for (const Notice& notice : notices_) {
        for (const std::string& text : notice.lines) {
            const int width = MeasureTextWidthWithFont(text, static_cast<int>(text.size()), handle);
            const int x = kScreenWidth / 2 - width / 2;
            SetBlendMode(1, kBoxOpacity);
            DrawRectangle(x - 8, y - 2, x + width + 8, y + kLineHeight - 4, PackColor(0, 0, 0), 1);
            SetBlendMode(0, 0);
            DrawTextWithFont(x, y, text, PackColor(255, 255, 255), handle, 0, 0);
            y += kLineHeight;
        }
    }
}
