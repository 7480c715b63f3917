/*
 * Registers two font files, then creates one font handle per slot for other code to draw with.
 * Files whose registration succeeded are remembered in fontFiles, and Release withdraws those.
 */
#include "media/font.h"

#include "platform/system.h"
#include "platform/text/text.h"
#include "platform/text/catalogue.h"

namespace {
struct FontRequest {
    const char* face;
    int size;
    int thickness;
    int type;
};

// The position of a row is its FontSlot number, so rows and enum must keep the same order.
constexpr FontRequest kFonts[kFontSlotCount] = {
    {"", -1, -1, -1},    {"Dejima", 35, -1, 2}, {"梅明朝", 18, -1, 2},
    {"梅明朝", 18, 2, 2}, {"梅明朝", 25, -1, 2}, {"梅明朝", 30, -1, 2},
};
}  // namespace

int CFont::Init() {
    // Registered before the loop, because the table asks for fonts by face name.
    RegisterFontFile("Data/Font/dejima-mincho-r227.ttf");
    RegisterFontFile("Data/Font/ume-tmo3.ttf");
    for (int slot = 0; slot < kFontSlotCount; ++slot) {
        const FontRequest& font = kFonts[slot];
        fontHandles[slot] = CreateFontToHandle(font.face, font.size, font.thickness, font.type);
    }
    return 0;
}

int CFont::RegisterFontFile(const std::string& path) {
    if (AddPrivateFontFile(path) == 0) {
        fontFiles.push_back(path);
        return 0;
    }
    ShowMessageBox(Tr("フォント読込失敗"), "");
    return -1;
}

int CFont::Release() {
    for (const std::string& path : fontFiles)
        if (RemovePrivateFontFile(path) == -1) return -1;
    return 0;
}

// Course point (0, z 0) lands at screen (480, 300). Screen y grows downward, so z is subtracted: x
// 20, z 50 is written at (500, 250).
int CFont::DrawWorldText(const VectorD& point, int colour, const std::string& text) const {
    return DrawTextWithFont(static_cast<int>(point.x + 480.0), static_cast<int>(300.0 - point.z), text, colour,
                            fontHandles[LabelFont], 0, 0);
}
