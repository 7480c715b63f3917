// The font handles: each an SDL_ttf font with how it should be drawn, and a
// second copy at the size the window's scale asks for.
#include "platform/text/font_store.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct FontEntry {
    TTF_Font* font = nullptr;
    FontRecipe recipe;
    TTF_Font* scaled = nullptr;  // opened when first drawn at another scale
    int scaledSize = 0;
};

// Index = handle; handles are never given out twice.
std::vector<FontEntry>& Fonts() {
    static std::vector<FontEntry> fonts;
    return fonts;
}

FontEntry* Find(int font) {
    auto& fonts = Fonts();
    if (font < 0 || static_cast<std::size_t>(font) >= fonts.size()) return nullptr;
    FontEntry& entry = fonts[static_cast<std::size_t>(font)];
    return entry.font ? &entry : nullptr;
}

// A font of size n is n pixels from the top of its tallest glyph to the
// bottom of its lowest, so the em is scaled until the line height fits.
void FitLineHeight(TTF_Font* font, int size) {
    const int height = TTF_FontHeight(font);
    if (height <= 0 || height == size) return;
    const int pointSize = std::max(1, (size * size + height / 2) / height);
    TTF_SetFontSize(font, pointSize);
}

TTF_Font* Open(const FontRecipe& recipe, int size) {
    TTF_Font* font = TTF_OpenFontIndex(recipe.file.c_str(), size, recipe.index);
    if (!font) return nullptr;
    FitLineHeight(font, size);
    if (recipe.bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return font;
}

void Close(FontEntry& entry) {
    if (entry.scaled) TTF_CloseFont(entry.scaled);
    if (entry.font) TTF_CloseFont(entry.font);
    entry = FontEntry{};
}

}  // namespace

TTF_Font* FontFromHandle(int font) {
    const FontEntry* entry = Find(font);
    return entry ? entry->font : nullptr;
}

TTF_Font* FontAtScale(int font, double scale) {
    FontEntry* entry = Find(font);
    if (!entry) return nullptr;
    const int size = std::max(1, static_cast<int>(std::lround(entry->recipe.size * scale)));
    if (size == entry->recipe.size) return entry->font;
    if (size != entry->scaledSize) {
        if (entry->scaled) TTF_CloseFont(entry->scaled);
        entry->scaled = Open(entry->recipe, size);
        entry->scaledSize = size;
    }
    // A size the font cannot take still draws, blown up from its own size.
    return entry->scaled ? entry->scaled : entry->font;
}

bool FontIsAntialiased(int font) {
    const FontEntry* entry = Find(font);
    return entry && entry->recipe.antialiased;
}

int AddFontHandle(const FontRecipe& recipe) {
    TTF_Font* font = Open(recipe, recipe.size);
    if (!font) return -1;
    auto& fonts = Fonts();
    fonts.push_back({font, recipe});
    return static_cast<int>(fonts.size() - 1);
}

void CloseAllFonts() {
    for (FontEntry& entry : Fonts()) Close(entry);
}
