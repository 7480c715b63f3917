#pragma once
// A sentence broken into lines that each fit a width on the screen, for
// notices longer than the screen is wide.
#include <string>
#include <vector>

// The lines of `text` in the font, none wider than maxWidth pixels: broken
// after a space or a Japanese comma or full stop where one falls in the
// line's second half, else between two characters. At most maxLines; a text
// that needs more ends its last line with "…". A font that cannot measure
// (width 0) keeps the text on one line.
std::vector<std::string> TextLines(const std::string& text, int fontHandle, int maxWidth, int maxLines);
