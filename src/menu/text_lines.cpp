#include "menu/text_lines.h"

#include <algorithm>

#include "platform/text/text.h"

namespace {
int Width(const std::string& text, int font) {
    return MeasureTextWidthWithFont(text, static_cast<int>(text.size()), font);
}

std::size_t CharacterLength(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, text.size() - at);
}

// A space, or the Japanese comma and full stop (written as code points: they
// are marks to break at, not texts shown).
bool BreaksAfter(const std::string& character) {
    return character == " " || character == "\u3001" || character == "\u3002";
}

// The end of the longest start of `text` from `from` that fits; at least one character.
std::size_t FittingEnd(const std::string& text, std::size_t from, int font, int maxWidth) {
    std::size_t end = from;
    std::size_t lastBreak = std::string::npos;
    while (end < text.size()) {
        const std::size_t next = end + CharacterLength(text, end);
        if (end > from && Width(text.substr(from, next - from), font) > maxWidth) {
            // A break in the line's second half reads better than a cut word.
            if (lastBreak != std::string::npos && lastBreak - from > (end - from) / 2) return lastBreak;
            return end;
        }
        if (BreaksAfter(text.substr(end, next - end))) lastBreak = next;
        end = next;
    }
    return end;
}
}  // namespace

std::vector<std::string> TextLines(const std::string& text, int fontHandle, int maxWidth, int maxLines) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size() && static_cast<int>(lines.size()) < maxLines) {
        std::size_t end = FittingEnd(text, at, fontHandle, maxWidth);
        if (static_cast<int>(lines.size()) + 1 == maxLines && end < text.size()) {
            // The last line there is room for: as much as fits with the mark that more was said.
            while (end > at && Width(text.substr(at, end - at) + "…", fontHandle) > maxWidth) {
                do --end;
                while (end > at && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
            }
            lines.push_back(text.substr(at, end - at) + "…");
            return lines;
        }
        std::string line = text.substr(at, end - at);
        while (line.ends_with(' ')) line.pop_back();
        lines.push_back(line);
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    return lines;
}
