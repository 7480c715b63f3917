#pragma once
#include <string>
#include <vector>

#include "platform/singleton_template.h"
#include "platform/math.h"

enum FontSlot {
    LabelFont = 0,       // racer labels over the course
    DisplayFont = 1,     // not used by any screen
    PanelSmallFont = 2,  // "ラスト!!" in the player panels
    PanelThinFont = 3,   // not used by any screen
    MenuFont = 4,        // menu texts and panel texts
    TitleFont = 5,       // page titles
    kFontSlotCount = 6,
};

class CFont : public SingletonTemplate<CFont> {
public:
    int Init() override;
    // Makes a font file usable by its face names; shows the failure box when not.
    int RegisterFontFile(const std::string& path);
    int Release();
    // Writes a label at the screen point of a course position (y ignored).
    int DrawWorldText(const VectorD& point, int colour, const std::string& text) const;

    std::vector<std::string> fontFiles;
    int fontHandles[kFontSlotCount] = {-1, -1, -1, -1, -1, -1};
};
