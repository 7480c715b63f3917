#pragma once
// What the font store shares with the text renderer. Not for game code.
#include <string>

typedef struct _TTF_Font TTF_Font;

// How a font handle's font is made, so it can be made again at another size.
struct FontRecipe {
    std::string file;
    long index = 0;  // the face within the file
    int size = 16;   // pixels from the top of the tallest glyph to the bottom of the lowest
    bool bold = false;
    bool antialiased = false;
};

// The SDL_ttf font of a live font handle, or null: the font at its own size,
// which measures text in screen pixels.
TTF_Font* FontFromHandle(int font);
// The same font for drawing on a screen shown `scale` times its size: the
// size scaled, so the glyphs are rasterised at the window's own pixels.
TTF_Font* FontAtScale(int font, double scale);
// True when the font was created anti-aliased (type 2).
bool FontIsAntialiased(int font);

// ---- For the font handles of text.cpp ----
// Opens the font. Returns the new handle, or -1 when it cannot be opened.
int AddFontHandle(const FontRecipe& recipe);
// Closes every font; their handles become invalid.
void CloseAllFonts();
