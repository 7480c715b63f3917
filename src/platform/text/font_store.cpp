// The font handles: each an SDL_ttf font with how it should be drawn.
#include "platform/text/font_store.h"

#include <SDL_ttf.h>

#include <vector>

namespace {

struct FontEntry {
    TTF_Font* font = nullptr;
    bool antialiased = false;
};

// Index = handle; handles are never given out twice.
std::vector<FontEntry>& Fonts() {
    static std::vector<FontEntry> fonts;
    return fonts;
}

const FontEntry* Find(int font) {
    const auto& fonts = Fonts();
    if (font < 0 || static_cast<std::size_t>(font) >= fonts.size()) return nullptr;
    const FontEntry& entry = fonts[static_cast<std::size_t>(font)];
    return entry.font ? &entry : nullptr;
}

}  // namespace

TTF_Font* FontFromHandle(int font) {
    const FontEntry* entry = Find(font);
    return entry ? entry->font : nullptr;
}

bool FontIsAntialiased(int font) {
    const FontEntry* entry = Find(font);
    return entry && entry->antialiased;
}

int AddFontHandle(TTF_Font* font, bool antialiased) {
    if (!font) return -1;
    auto& fonts = Fonts();
    fonts.push_back({font, antialiased});
    return static_cast<int>(fonts.size() - 1);
}

void CloseAllFonts() {
    for (FontEntry& entry : Fonts()) {
        if (entry.font) TTF_CloseFont(entry.font);
        entry = FontEntry{};
    }
}
