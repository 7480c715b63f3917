#pragma once
// What the font store shares with the text renderer. Not for game code.
typedef struct _TTF_Font TTF_Font;

// The SDL_ttf font of a live font handle, or null.
TTF_Font* FontFromHandle(int font);
// True when the font was created anti-aliased (type 2).
bool FontIsAntialiased(int font);

// ---- For the font handles of text.cpp ----
// Takes the font. Returns the new handle.
int AddFontHandle(TTF_Font* font, bool antialiased);
// Closes every font; their handles become invalid.
void CloseAllFonts();
