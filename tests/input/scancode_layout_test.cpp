// Keys of a Japanese (106/109) and a US (104) keyboard in the scan codes the
// bindings file holds: every player's default keys must be on both, and every
// key must stay bindable with a name of its own.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "input/key_config_file.h"
#include "input/key_names.h"
#include "platform/devices/scancode_table.h"

namespace {
// A key position and the character the layout puts on it unshifted (0 for
// keys without one: only punctuation follows the layout).
using Layout = std::map<SDL_Scancode, int>;

// Builds the 93 keys that both keyboards share, all with character 0. The 11 punctuation keys of
// the US layout make 104, the 16 entries of the Japanese one 109.
Layout KeysOfBoth() {
    Layout keys;
    // Both ends are included, and the ranges rely on SDL's numbering: 0 comes right after 9, and
    // the keys from Print Screen to Up are consecutive.
    const SDL_Scancode ranges[][2] = {
        {SDL_SCANCODE_A, SDL_SCANCODE_Z},        {SDL_SCANCODE_1, SDL_SCANCODE_0},
        {SDL_SCANCODE_F1, SDL_SCANCODE_F12},     {SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_PERIOD},
        {SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_UP}, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RGUI},
    };
    for (const auto& range : ranges)
        for (int key = range[0]; key <= range[1]; ++key) keys[static_cast<SDL_Scancode>(key)] = 0;
    for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB, SDL_SCANCODE_CAPSLOCK,
                             SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE, SDL_SCANCODE_APPLICATION,
                             SDL_SCANCODE_NUMLOCKCLEAR})
        keys[key] = 0;
    return keys;
}

Layout WithPunctuation(const std::map<SDL_Scancode, int>& punctuation) {
    Layout keys = KeysOfBoth();
    for (const auto& [key, character] : punctuation) keys[key] = character;
    return keys;
}

// Built on first use and kept until the program ends, so references to it stay valid. The cases
// below also tell the layouts apart by this address.
const Layout& Us104() {
    static const Layout keys = WithPunctuation({
        {SDL_SCANCODE_GRAVE, '`'}, {SDL_SCANCODE_MINUS, '-'}, {SDL_SCANCODE_EQUALS, '='},
        {SDL_SCANCODE_LEFTBRACKET, '['}, {SDL_SCANCODE_RIGHTBRACKET, ']'}, {SDL_SCANCODE_BACKSLASH, '\\'},
        {SDL_SCANCODE_SEMICOLON, ';'}, {SDL_SCANCODE_APOSTROPHE, '\''}, {SDL_SCANCODE_COMMA, ','},
        {SDL_SCANCODE_PERIOD, '.'}, {SDL_SCANCODE_SLASH, '/'},
    });
    return keys;
}

// Two keys here carry a backslash, the yen key and the ろ key, so the character alone cannot decide
// a code; the key's position is needed as well.
const Layout& Jis109() {
    static const Layout keys = WithPunctuation({
        {SDL_SCANCODE_GRAVE, 0},  // 半角/全角
        {SDL_SCANCODE_MINUS, '-'}, {SDL_SCANCODE_EQUALS, '^'}, {SDL_SCANCODE_INTERNATIONAL3, '\\'},  // yen
        {SDL_SCANCODE_LEFTBRACKET, '@'}, {SDL_SCANCODE_RIGHTBRACKET, '['}, {SDL_SCANCODE_SEMICOLON, ';'},
        {SDL_SCANCODE_APOSTROPHE, ':'}, {SDL_SCANCODE_BACKSLASH, ']'}, {SDL_SCANCODE_COMMA, ','},
        {SDL_SCANCODE_PERIOD, '.'}, {SDL_SCANCODE_SLASH, '/'}, {SDL_SCANCODE_INTERNATIONAL1, '\\'},  // ろ
        {SDL_SCANCODE_INTERNATIONAL5, 0}, {SDL_SCANCODE_INTERNATIONAL4, 0}, {SDL_SCANCODE_INTERNATIONAL2, 0},
    });
    return keys;
}

KeyboardLayoutCodes Codes(const Layout& layout) {
    // Gives 0 both for a key the layout lacks and for one without a character. The layout is
    // captured by reference, so it must outlive the codes object.
    return KeyboardLayoutCodes([&layout](int scancode) {
        const auto key = layout.find(static_cast<SDL_Scancode>(scancode));
        return key == layout.end() ? 0 : key->second;
    });
}

struct NamedLayout {
    const char* name;
    const Layout& keys;
};
const NamedLayout kLayouts[] = {{"JIS 109", Jis109()}, {"US 104", Us104()}};

class ScanCodes : public ::testing::Test {
protected:
    // KeyName is used in the first test, so the names have to be built beforehand.
    void SetUp() override { BuildKeyNames(); }
};
}  // namespace

TEST_F(ScanCodes, KeysGiveTheirCodesAndShowTheirNames) {
    ASSERT_EQ(Jis109().size(), 109u);
    ASSERT_EQ(Us104().size(), 104u);
    const struct {
        const Layout& layout;
        SDL_Scancode key;
        int code;     // its own
        int standIn;  // the second code it sets, 0 for none
        const char* name;
    } cases[] = {
        {Jis109(), SDL_SCANCODE_LEFTBRACKET, 0x91, 0, "@"},
        {Jis109(), SDL_SCANCODE_APOSTROPHE, 0x92, 0, ":"},
        {Jis109(), SDL_SCANCODE_INTERNATIONAL1, 0x2B, 0, "＼"},
        {Jis109(), SDL_SCANCODE_INTERNATIONAL3, 0x7D, 0, "¥"},
        {Jis109(), SDL_SCANCODE_EQUALS, 0x90, 0, "^"},
        {Jis109(), SDL_SCANCODE_RIGHTBRACKET, 0x1A, 0, "["},
        {Jis109(), SDL_SCANCODE_BACKSLASH, 0x1B, 0, "]"},
        {Jis109(), SDL_SCANCODE_SEMICOLON, 0x27, 0, ";"},
        {Jis109(), SDL_SCANCODE_SLASH, 0x35, 0, "/"},
        {Jis109(), SDL_SCANCODE_GRAVE, 0x29, 0, ""},
        {Jis109(), SDL_SCANCODE_INTERNATIONAL5, 0x7B, 0, ""},
        {Us104(), SDL_SCANCODE_LEFTBRACKET, 0x1A, 0x91, "["},
        {Us104(), SDL_SCANCODE_APOSTROPHE, 0x28, 0x92, ""},
        {Us104(), SDL_SCANCODE_BACKSLASH, 0x2B, 0, "＼"},
        {Us104(), SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0, "]"},
        {Us104(), SDL_SCANCODE_SEMICOLON, 0x27, 0, ";"},
        {Us104(), SDL_SCANCODE_EQUALS, 0x0D, 0, ""},
        {Us104(), SDL_SCANCODE_SLASH, 0x35, 0, "/"},
        {Us104(), SDL_SCANCODE_Z, 0x2C, 0, "Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(&c.layout == &Jis109() ? "JIS " : "US ") + SDL_GetScancodeName(c.key));
        // The first code follows the character, not the position: "[" gives 0x1A on both
        // keyboards, though it sits on SDL's right bracket key on the Japanese one and on the left
        // bracket key on the US one. The second code lets a US key also answer for one that only
        // the Japanese layout has: US "[" sets 0x91 too, the code of "@".
        const std::array<int, 2> codes = Codes(c.layout).CodesOf(c.key);
        EXPECT_EQ(codes[0], c.code);
        EXPECT_EQ(codes[1], c.standIn);
        EXPECT_EQ(KeyName(codes[0]), c.name);
    }
}

TEST_F(ScanCodes, EveryKeyOfBothLayoutsHasACodeOfItsOwn) {
    for (const NamedLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const KeyboardLayoutCodes codes = Codes(layout.keys);
        std::map<int, SDL_Scancode> owners;
        std::vector<int> standIns;
        for (const auto& [key, character] : layout.keys) {
            const std::array<int, 2> got = codes.CodesOf(key);
            // 0 means no code, and the bindings file refuses keys above 255.
            EXPECT_TRUE(got[0] > 0 && got[0] < 256) << SDL_GetScancodeName(key);
            // emplace leaves an existing entry alone and returns it, so the message can name both
            // keys that share a code.
            const auto [owner, fresh] = owners.emplace(got[0], key);
            EXPECT_TRUE(fresh) << SDL_GetScancodeName(key) << " and " << SDL_GetScancodeName(owner->second);
            // The capture takes the lowest code down: the key's own.
            if (got[1] != 0) {
                EXPECT_GT(got[1], got[0]) << SDL_GetScancodeName(key);
                standIns.push_back(got[1]);
            }
        }
        // Checked only after all keys are in, because the owner of a code may come later in the
        // map than the key that sets it as its second.
        for (int code : standIns) EXPECT_EQ(owners.count(code), 0u) << "code " << code << " is also a key's own";
    }
}

TEST_F(ScanCodes, EveryDefaultBindingIsOneKeyOnBothLayouts) {
    const BindingTable defaults = DefaultBindings();
    for (const NamedLayout& layout : kLayouts) {
        const KeyboardLayoutCodes codes = Codes(layout.keys);
        for (int p = 0; p < 4; ++p) {
            for (int a = 0; a < 6; ++a) {
                const int wanted = defaults[p].keys[a];
                int keys = 0;
                // Counts the keys that set the wanted code either way. None would leave the action
                // out of reach, two would make different keys do the same. Player 4's Up, 145
                // (0x91), is "@" by its own code on the Japanese keyboard and "[" by its second
                // code on the US one: one key each time.
                for (const auto& entry : layout.keys) {
                    const std::array<int, 2> got = codes.CodesOf(entry.first);
                    if (got[0] == wanted || got[1] == wanted) ++keys;
                }
                EXPECT_EQ(keys, 1) << layout.name << ", player " << p + 1 << ", action " << a << ", code " << wanted;
            }
        }
    }
    // Pins the default codes as text, so a changed default shows here even if it is still one key
    // on both layouts.
    EXPECT_EQ(FormatKeyConfig(defaults),
              "0 44 45 17 31 30 32 1 2\n0 47 48 20 34 33 35 1 2\n0 50 51 23 37 36 38 1 2\n0 53 43 145 146 39 27 1 2");
}
