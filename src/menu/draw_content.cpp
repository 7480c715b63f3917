#include "menu/draw_content.h"

#include "media/computer_graphic.h"
#include "media/font.h"
#include "platform/render/graphics.h"
#include "platform/text/text.h"

const int highlightColor = PackColor(255, 255, 0);

SDC_String::SDC_String(const SMenuData_Strings& source, int initialIndex)
    : data(std::make_shared<SMenuData_Strings>(source)) {
    index = initialIndex;
    maxIndex = data->Count() - 1;
}

const std::string& SDC_String::Text() const {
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
    DrawTextWithFont(x - width / 2, y, text, colour, font, 0, 0);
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
    return graphic->DrawImageCentred(Image(), x, y, data->scale);
}
