#include "menu/typed_text.h"

#include "input/input.h"

namespace {
// DirectInput scan codes of the keyboard's rows.
constexpr int kDigitRow = 0x02;   // 1 2 3 4 5 6 7 8 9 0
constexpr int kTopRow = 0x10;     // q w e r t y u i o p
constexpr int kMiddleRow = 0x1E;  // a s d f g h j k l
constexpr int kBottomRow = 0x2C;  // z x c v b n m
constexpr int kMinusKey = 0x0C;
constexpr int kPeriodKey = 0x34;
constexpr int kSpaceKey = 0x39;
constexpr int kLeftShift = 0x2A;
constexpr int kRightShift = 0x36;

char CharacterOf(int code, bool shift) {
    const auto letter = [shift](const char* row, int at) {
        const char c = row[at];
        return shift ? static_cast<char>(c - 'a' + 'A') : c;
    };
    if (code >= kDigitRow && code < kDigitRow + 10) return "1234567890"[code - kDigitRow];
    if (code >= kTopRow && code < kTopRow + 10) return letter("qwertyuiop", code - kTopRow);
    if (code >= kMiddleRow && code < kMiddleRow + 9) return letter("asdfghjkl", code - kMiddleRow);
    if (code >= kBottomRow && code < kBottomRow + 7) return letter("zxcvbnm", code - kBottomRow);
    if (code == kMinusKey) return shift ? '_' : '-';
    if (code == kPeriodKey) return '.';
    if (code == kSpaceKey) return ' ';
    return 0;
}
}  // namespace

std::string TypedCharacters(const CInput& input) {
    const bool shift = input.IsKeyDown(kLeftShift) || input.IsKeyDown(kRightShift);
    std::string typed;
    for (int code = 0; code < 256; ++code) {
        if (input.keyHoldFrames[code] != 1) continue;
        if (const char c = CharacterOf(code, shift)) typed += c;
    }
    return typed;
}

void EraseLastCharacter(std::string& text) {
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Continuation bytes go with the character's first byte.
        if ((last & 0xC0) != 0x80) return;
    }
}
