#pragma once
// Fonts and text. Text is UTF-8.
#include <string>

// Makes a font file usable by this process under every family name in its
// name table (localised names included). 0, or -1 when it cannot be read.
int AddPrivateFontFile(const std::string& path);
int RemovePrivateFontFile(const std::string& path);
// face "" or size/thickness/type -1 take the defaults (16, 6, 0). Type 2 is
// anti-aliased. The face is looked up among the registered files, then the
// system's fonts, then a default Japanese-capable face. Returns a handle or -1.
int CreateFontToHandle(const std::string& face, int size, int thickness, int type);
// Top-left anchored. Returns 0, or -1 for an invalid font.
int DrawTextWithFont(int x, int y, const std::string& text, int colour, int font, int edgeColour = 0,
                     int vertical = 0);
// Width in pixels of the first `length` bytes of text.
int MeasureTextWidthWithFont(const std::string& text, int length, int font);
