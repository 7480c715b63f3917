/*
 * Draws what a menu entry shows: a text, a block of lines, a box or a picture. Text and picture
 * entries copy their source list and pick from it by index, which is public and therefore checked
 * at each use. Copies of such an entry share one list. Text needs the CFont instance and pictures
 * the CComputerGraphic one; without it Draw returns -1.
 */
#include "menu/draw_content.h"

#include <algorithm>

#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/text_lines.h"
#include "platform/render/graphics.h"
#include "platform/text/text.h"

const int highlightColor = PackColor(255, 255, 0);

SDC_String::SDC_String(const SMenuData_Strings& source, int initialIndex)
    : data(std::make_shared<SMenuData_Strings>(source)) {
    index = initialIndex;
    // An empty list gives -1 here, and Text then returns the empty string.
    maxIndex = data->Count() - 1;
}

const std::string& SDC_String::Text() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string kNothing;
    if (index < 0 || index >= data->Count()) return kNothing;
    return data->strings[index];
}

int SDC_String::Draw(int x, int y, bool selected) const {
    const CFont* fonts = CFont::GetInstance();
    if (!fonts || data->font < 0 || data->font >= kFontSlotCount) return -1;
    const std::string& text = Text();
    const int font = fonts->fontHandles[data->font];
    const int colour = selected ? highlightColor : data->color;
    const int width = MeasureTextWidthWithFont(text, static_cast<int>(text.size()), font);
    // x is the middle: a text 101 wide at x 480 starts at 430.
    DrawTextWithFont(x - width / 2, y, text, colour, font, 0, 0);
    return 0;
}

SDC_TextBlock::SDC_TextBlock(const SMenuData_Strings& source, int maxWidth, int maxLines)
    : SDC_String(source, 0), maxWidth(maxWidth), maxLines(maxLines) {}

const std::vector<std::string>& SDC_TextBlock::Lines() const {
    // Wrapping is done on the first call and kept, so later changes to the text, index, maxWidth
    // or maxLines do not alter the lines.
    if (!measured_) {
        const CFont* fonts = CFont::GetInstance();
        const bool known = fonts && data->font >= 0 && data->font < kFontSlotCount;
        lines_ = TextLines(Text(), known ? fonts->fontHandles[data->font] : -1, maxWidth, maxLines);
        measured_ = true;
    }
    return lines_;
}

int SDC_TextBlock::Draw(int x, int y, bool selected) const {
    const CFont* fonts = CFont::GetInstance();
    if (!fonts || data->font < 0 || data->font >= kFontSlotCount) return -1;
    const std::vector<std::string>& lines = Lines();
    if (lines.empty()) return 0;
    const int font = fonts->fontHandles[data->font];
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, MeasureTextWidthWithFont(line, static_cast<int>(line.size()), font));
    constexpr int kBandOpacity = 150;
    SetBlendMode(1, kBandOpacity);
    DrawRectangle(x - widest / 2 - 10, y - 4, x + widest / 2 + 10, y + lineHeight * static_cast<int>(lines.size()) + 2,
                  PackColor(0, 0, 0), 1);
    // Blending is reset before the text, which would otherwise be drawn see-through like the band.
    SetBlendMode(0, 0);
    const int colour = selected ? highlightColor : data->color;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int width = MeasureTextWidthWithFont(lines[i], static_cast<int>(lines[i].size()), font);
        DrawTextWithFont(x - width / 2, y + lineHeight * static_cast<int>(i), lines[i], colour, font, 0, 0);
    }
    return 0;
}

int SDC_Box::Draw(int x, int y, bool) const {
    // The right edge is counted from the left one, so odd widths stay exact: 101 at x 480 spans
    // 430 to 531, where x + width / 2 would give 530.
    DrawRectangle(x - width / 2, y, x - width / 2 + width, y + height, color, 1);
    return 0;
}

SDC_Graphic::SDC_Graphic(const SMenuData_Graphic& source, int initialIndex)
    : data(std::make_shared<SMenuData_Graphic>(source)) {
    index = initialIndex;
    maxIndex = data->Count() - 1;
}

int SDC_Graphic::Image() const {
    if (index < 0 || index >= data->Count()) return -1;
    return data->images[index];
}

int SDC_Graphic::Draw(int x, int y, bool) const {
    const CComputerGraphic* graphic = CComputerGraphic::GetInstance();
    if (!graphic) return -1;
    // The same list holds either image handles or image slots, and this flag alone tells which. A
    // bad index arrives as -1, which draws nothing either way.
    if (data->handles) return graphic->DrawPictureCentred(Image(), x, y, data->scale);
    return graphic->DrawImageCentred(Image(), x, y, data->scale);
}
