// The game's texts in both languages: which locale gives which, the compiled
// catalogue as the game reads it, and every text drawn by the font that
// draws it and fitting where it stands on the 960 x 600 screen.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "media/font.h"
#include "platform/text/catalogue.h"
#include "platform/text/text.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {
// One translated text with the limits its comments give. An empty font or a width of -1 means no
// "fits:" comment was read, which the test of the places reports. The keys of fills keep their
// braces, as in "{1}".
struct CatalogueEntry {
    std::string id, text;
    std::string font;  // the slot's name, as the catalogue writes it
    int width = -1;
    std::map<std::string, std::string> fills;
};

// Takes what stands between the first and the last quote, so the line must hold a quoted string.
// An escaped n becomes a newline; after any other backslash the next character is taken as it is,
// so \" gives a quote.
std::string Unquote(const std::string& line) {
    const std::size_t first = line.find('"'), last = line.rfind('"');
    std::string text;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (line[i] == '\\' && i + 1 < last) {
            ++i;
            text += line[i] == 'n' ? '\n' : line[i];
        } else {
            text += line[i];
        }
    }
    return text;
}

// The entries of a .po file as the game's catalogue writes them: one line a
// msgid and a msgstr, the place in comments above.
std::vector<CatalogueEntry> ReadPoFile(const fs::path& path) {
    // The comments stand above their msgid, so entry gathers font, width and fills first and is
    // complete at the msgstr line.
    std::ifstream in(path);
    std::vector<CatalogueEntry> entries;
    CatalogueEntry entry;
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (std::regex_match(line, match, std::regex(R"(#\. fits: (\w+) (\d+))"))) {
            entry.font = match[1];
            entry.width = std::stoi(match[2]);
        } else if (line.starts_with("#. fills:")) {
            // A value may hold single spaces and ends before the next " {" or at the line's end:
            // "{1}=Pad 2 {2}=7" gives "Pad 2" and "7".
            const std::regex fill(R"((\{\d\})=(\S+( \S+)*?)(?= \{|$))");
            const std::string list = line.substr(9);
            for (auto it = std::sregex_iterator(list.begin(), list.end(), fill); it != std::sregex_iterator(); ++it)
                entry.fills[(*it)[1]] = (*it)[2];
        } else if (line.starts_with("msgid ")) {
            entry.id = Unquote(line);
        } else if (line.starts_with("msgstr ")) {
            entry.text = Unquote(line);
            // The entry with an empty msgid is the file's header, not a text.
            if (!entry.id.empty()) entries.push_back(entry);
            // Starts afresh, so that a text without comments does not take over the font or fills
            // of the one before.
            entry = CatalogueEntry{};
        }
    }
    return entries;
}

std::vector<CatalogueEntry> EnglishCatalogue() { return ReadPoFile(RepoPath("po/en.po")); }

// Puts sample values in the places, so the text can be measured as if shown; a place without one
// gets "00", so "パッド{1}" becomes "パッド00". A sample must not contain its own place, or the
// replacing would not end.
std::string Filled(std::string text, const std::map<std::string, std::string>& fills) {
    for (int place = 1; place <= 9; ++place) {
        const std::string name = "{" + std::to_string(place) + "}";
        const auto fill = fills.find(name);
        for (std::size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), fill != fills.end() ? fill->second : "00");
    }
    return text;
}

// Decodes well-formed UTF-8. For "あ", the bytes E3 81 82: length 3, E3 & 0F = 3, then (3 << 6) | 1
// = C1 and (C1 << 6) | 2 = U+3042. The size check in the inner loop keeps a text cut short from
// being read past its end.
std::u32string CodePoints(const std::string& text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k) point = (point << 6) | (text[i + k] & 0x3F);
        points += point;
        i += length;
    }
    return points;
}

// Gives -1 for a name not listed, which the caller must check before using it as an index. Another
// font named in the .po file needs its line here.
int SlotNamed(const std::string& name) {
    const std::map<std::string, int> slots = {{"LabelFont", LabelFont}, {"PanelSmallFont", PanelSmallFont},
                                              {"MenuFont", MenuFont}, {"TitleFont", TitleFont}};
    const auto slot = slots.find(name);
    return slot != slots.end() ? slot->second : -1;
}

// A compiled catalogue of the given pairs, in either byte order.
std::vector<std::uint8_t> CompiledCatalogue(const std::vector<std::pair<std::string, std::string>>& pairs, bool bigEndian) {
    // Lays out a gettext .mo file: a header of 7 words (28 bytes), a table of ids, a table of
    // translations, then the strings. A table entry takes 8 bytes, a length and an offset. With 3
    // pairs the translations start at 28 + 24 = 52 and the strings at 76.
    std::vector<std::uint8_t> bytes;
    auto word = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
    };
    const auto count = static_cast<std::uint32_t>(pairs.size());
    const std::uint32_t originals = 28, translations = originals + 8 * count;
    std::uint32_t stringsAt = translations + 8 * count;
    word(0x950412de);
    word(0);
    word(count);
    word(originals);
    word(translations);
    word(0);
    word(0);
    std::string strings;
    // The first pass writes the ids, the second the translations. strings grows through both, so
    // its size places the next string; the length leaves out the closing NUL, though it is
    // written.
    for (int table = 0; table < 2; ++table)
        for (const auto& [id, text] : pairs) {
            const std::string& s = table == 0 ? id : text;
            word(static_cast<std::uint32_t>(s.size()));
            word(stringsAt + static_cast<std::uint32_t>(strings.size()));
            strings += s + '\0';
        }
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    return bytes;
}
}  // namespace

TEST(LocaleRule, JapaneseForAJapanesePlainOrMissingLocaleEnglishForAnyOther) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
        {nullptr, nullptr, "ja_JP.eucJP", Language::Japanese},
        {nullptr, nullptr, "ja", Language::Japanese},
        {nullptr, nullptr, "C", Language::Japanese},
        {nullptr, nullptr, "C.UTF-8", Language::Japanese},
        {nullptr, nullptr, "POSIX", Language::Japanese},
        {nullptr, nullptr, nullptr, Language::Japanese},
        {"", "", "", Language::Japanese},
        {nullptr, nullptr, "en_US.UTF-8", Language::English},
        {nullptr, nullptr, "de_DE.UTF-8", Language::English},
        {nullptr, nullptr, "jv_ID", Language::English},  // Javanese, not Japanese
        // LC_ALL over LC_MESSAGES over LANG; empty ones do not count.
        {"en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English},
        {"C", nullptr, "de_DE.UTF-8", Language::Japanese},
        {"", "ja_JP.UTF-8", "en_US.UTF-8", Language::Japanese},
        {nullptr, "fr_FR.UTF-8", "ja_JP.UTF-8", Language::English},
    };
    for (const auto& c : cases) {
        // An unset variable shows as "-", since a std::string cannot be made from a null pointer.
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                     (c.lang ? c.lang : "-"));
        EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.expected);
    }
}

TEST(MessageCatalogue, ReadsEitherByteOrderAndRefusesADamagedFile) {
    const std::vector<std::pair<std::string, std::string>> pairs = {{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                                                     {"つづける", "Continue"},
                                                                     {"ポーズ", "Paused"}};
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto catalogue = ReadMessageCatalogue(CompiledCatalogue(pairs, bigEndian));
        ASSERT_TRUE(catalogue);
        // The header entry, whose id is empty, must not come out as a text.
        EXPECT_EQ(*catalogue, (std::unordered_map<std::string, std::string>{{"つづける", "Continue"}, {"ポーズ", "Paused"}}));
    }
    const std::vector<std::uint8_t> whole = CompiledCatalogue(pairs, false);
    std::vector<std::uint8_t> wrongMagic = whole, entryOutside = whole;
    // Turns the low byte DE into 21, so the word fits neither byte order.
    wrongMagic[0] ^= 0xFF;
    // 28 + 8 + 4 = 40: past the header, the first entry and the second's length. The offset goes
    // from 77 to 240, while the whole file has 157 bytes.
    entryOutside[28 + 8 + 4] = 0xF0;  // the second msgid's offset, far past the end
    const std::vector<std::uint8_t> cases[] = {
        {},
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20),  // cut inside the header
        std::vector<std::uint8_t>(whole.begin(), whole.end() - 10),    // cut inside the strings
        wrongMagic,
        entryOutside,
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_FALSE(ReadMessageCatalogue(cases[i])) << "case " << i;
}

TEST(MessageCatalogue, FillsPlacesAfterTranslationAndLeavesUnknownOnes) {
    EXPECT_EQ(FillPlaces("パッド{1} 切断", {"2"}), "パッド2 切断");
    EXPECT_EQ(FillPlaces("{2} then {1}", {"a", "b"}), "b then a");
    // One value is given, so {2} stays as it is; so do {0}, as places count from 1, and the
    // unclosed {x.
    EXPECT_EQ(FillPlaces("{1} {2} {0} {x", {"a"}), "a {2} {0} {x");
}

// Started in English, the game reads the catalogue msgfmt compiled; in
// Japanese every text is the code's own, byte for byte.
TEST(MessageCatalogue, TheGameReadsTheCompiledCatalogueAndJapaneseIsTheCodesOwn) {
    // Made before the game, so destroyed after it: the game shuts down while its folder is still
    // there.
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(UseLanguage(Language::English)) << "the build compiles po/en.po into Data/Locale/en.mo";
    // Compares the .po source with what the game loaded, so a compiled file that lags behind the
    // source fails here.
    for (const CatalogueEntry& entry : EnglishCatalogue()) EXPECT_EQ(Tr(entry.id), entry.text) << entry.id;
    EXPECT_EQ(Tr("パッド{1} 切断", {"3"}), "Pad 3 disconnected");
    EXPECT_EQ(Tr("この文はカタログにない"), "この文はカタログにない");
    ASSERT_TRUE(UseLanguage(Language::Japanese));
    for (const CatalogueEntry& entry : EnglishCatalogue()) EXPECT_EQ(Tr(entry.id), entry.id);
    EXPECT_EQ(Tr("パッド{1} 切断", {"3"}), "パッド3 切断");
}

// Each text of both languages: every character has a glyph in the Ume font
// that draws the game's texts, and the text is no wider than its place.
TEST(CatalogueTexts, EveryTextHasItsGlyphsAndFitsItsPlace) {
    const fs::path fontFile = RepoPath("Data/Font/ume-tmo3.ttf");
    if (!fs::exists(fontFile)) GTEST_SKIP() << "run scripts/prepare-data.sh to copy the game's fonts";
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, fontFile.c_str(), 0, &face), 0);
    Sandbox sandbox;
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    const CFont* fonts = CFont::GetInstance();

    const std::vector<CatalogueEntry> entries = EnglishCatalogue();
    // Without this, a .po file that was missing or misread would let the loop below pass with
    // nothing checked.
    ASSERT_GT(entries.size(), 50u);
    for (const CatalogueEntry& entry : entries) {
        SCOPED_TRACE(entry.id);
        const int slot = SlotNamed(entry.font);
        ASSERT_GE(slot, 0) << "no \"fits:\" comment naming the font";
        ASSERT_GT(entry.width, 0);
        // The id is the Japanese text, so both languages are held to the same width, with their
        // places filled.
        for (const std::string& text : {Filled(entry.id, entry.fills), Filled(entry.text, entry.fills)}) {
            // FreeType gives index 0 for a character the font lacks.
            for (const char32_t point : CodePoints(text))
                EXPECT_NE(FT_Get_Char_Index(face, point), 0u) << text << ": no glyph for U+" << std::hex << static_cast<std::uint32_t>(point);
            // The length passed is in bytes, not characters.
            const int width = MeasureTextWidthWithFont(text, static_cast<int>(text.size()), fonts->fontHandles[slot]);
            EXPECT_LE(width, entry.width) << text;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// A text written in the code in Japanese and missing from the catalogue would
// show in Japanese to an English player.
TEST(CatalogueTexts, EveryJapaneseTextOfTheCodeIsInTheCatalogue) {
    std::map<std::string, bool> catalogued;
    for (const CatalogueEntry& entry : EnglishCatalogue()) catalogued[entry.id] = true;
    // Not shown: the face the fonts are asked for; the keypad's word, shown
    // through "テンキー{1}".
    for (const char* notShown : {"梅明朝", "テンキー"}) catalogued[notShown] = true;
    // Matches a quoted literal with at least one byte from 80 up, which in UTF-8 means a character
    // outside ASCII. A backslash is taken with the character after it, so \" does not end the
    // literal; group 1 is the text without its quotes.
    const std::regex literal(R"re("((?:[^"\\]|\\.)*[\x80-\xff](?:[^"\\]|\\.)*)")re");
    for (const auto& file : fs::recursive_directory_iterator(RepoPath("src"))) {
        if (file.path().extension() != ".cpp") continue;
        std::ifstream in(file.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            // Cuts the line at the first //, so Japanese in a comment is not taken for a text.
            const std::string code = line.substr(0, line.find("//"));
            for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it) {
                const std::string text = (*it)[1];
                // Names of keys that are the same in every language.
                // Arrows, stars and signs read the same in every language.
                std::string letters = text;
                // Takes out the signs, which span several bytes in UTF-8, hence strlen. "★ A"
                // leaves ASCII and needs no entry; "←もどる" leaves "もどる" and does.
                for (const char* sign : {"←", "→", "↑", "↓", "★", "　", "…", "¥", "＼"})
                    for (std::size_t at; (at = letters.find(sign)) != std::string::npos;) letters.erase(at, std::strlen(sign));
                const bool sameInEveryLanguage =
                    std::all_of(letters.begin(), letters.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ||
                    text.starts_with("テンキー");
                if (sameInEveryLanguage) continue;
                EXPECT_TRUE(catalogued.count(text)) << file.path().filename().string() << ":" << number << " \"" << text << "\"";
            }
        }
    }
}
