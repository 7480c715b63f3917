/*
 * Chooses between Japanese and English from locale settings and swaps Japanese texts for their
 * translations, using the Japanese text itself as the key. UseLanguage reads a .mo file, has
 * ReadMessageCatalogue parse it, and keeps the language and its table in two file-wide variables
 * that Tr consults on each call. Until English has been loaded, Tr hands its argument back
 * unchanged. The variables carry no lock, so a switch of language must not overlap a Tr call on
 * another thread.
 */
#include "platform/text/catalogue.h"

#include <cstdlib>
#include <cstring>

#include "platform/files/files.h"

namespace {
Language current = Language::Japanese;
std::unordered_map<std::string, std::string> translations;

bool IsJapaneseOrPlain(std::string_view locale) {
    // "ja_JP.UTF-8", "ja", "C", "C.UTF-8", "POSIX"
    const std::string_view name = locale.substr(0, locale.find_first_of("_.@"));
    return name == "ja" || name == "C" || name == "POSIX";
}

// A 32-bit word of the catalogue in the byte order its magic number shows.
struct MoReader {
    const std::vector<std::uint8_t>& bytes;
    bool swapped = false;

    std::optional<std::uint32_t> Word(std::size_t offset) const {
        // Testing offset first keeps the unsigned subtraction from wrapping; offset + 4 could
        // itself overflow.
        if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // Takes the most significant byte first: index 3 down to 0 in a little-endian file, 0
            // up to 3 in a swapped one. Bytes de 12 04 95 give 0x950412de unswapped.
            const std::uint32_t byte = bytes[offset + (swapped ? i : 3 - i)];
            value = (value << 8) | byte;
        }
        return value;
    }
    // The string of a table entry (length, offset); nothing when it leaves the file.
    std::optional<std::string> String(std::size_t tableOffset, std::uint32_t index) const {
        // Each entry takes 8 bytes, so entry 2 of a table at 28 starts at 44.
        const std::size_t at = tableOffset + 8 * static_cast<std::size_t>(index);
        const std::optional<std::uint32_t> length = Word(at), offset = Word(at + 4);
        if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset < *length) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(bytes.data()) + *offset, *length);
    }
};
}  // namespace

Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    // The first non-empty setting decides alone: an empty LC_ALL, then en_US.UTF-8, gives English
    // even when LANG is ja_JP.
    for (const char* setting : {lcAll, lcMessages, lang})
        if (setting && *setting) return IsJapaneseOrPlain(setting) ? Language::Japanese : Language::English;
    return Language::Japanese;
}

Language SystemLanguage() {
    return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

const char* LanguageCode(Language language) { return language == Language::English ? "en" : "ja"; }

std::optional<Language> LanguageFromCode(std::string_view code) {
    if (code == "ja") return Language::Japanese;
    if (code == "en") return Language::English;
    return std::nullopt;
}

std::optional<std::unordered_map<std::string, std::string>> ReadMessageCatalogue(const std::vector<std::uint8_t>& bytes) {
    constexpr std::uint32_t kMagic = 0x950412de, kMagicSwapped = 0xde120495;
    MoReader reader{bytes};
    const std::optional<std::uint32_t> magic = reader.Word(0);
    if (!magic || (*magic != kMagic && *magic != kMagicSwapped)) return std::nullopt;
    // Must be set before any further Word call, since the first read assumed little-endian.
    reader.swapped = *magic == kMagicSwapped;
    const std::optional<std::uint32_t> count = reader.Word(8), originals = reader.Word(12), translated = reader.Word(16);
    if (!count || !originals || !translated) return std::nullopt;
    std::unordered_map<std::string, std::string> catalogue;
    for (std::uint32_t i = 0; i < *count; ++i) {
        std::optional<std::string> id = reader.String(*originals, i), text = reader.String(*translated, i);
        // A count larger than the tables ends here too, at the first entry that leaves the file.
        if (!id || !text) return std::nullopt;
        // Plural forms hold a NUL between their forms; the game has none.
        if (id->empty() || text->empty() || id->find('\0') != std::string::npos) continue;
        // With a duplicate id, emplace keeps the first text.
        catalogue.emplace(std::move(*id), std::move(*text));
    }
    return catalogue;
}

bool UseLanguage(Language language) {
    // Resetting first means each failure return below leaves Japanese in force; current changes
    // only once the table is filled.
    translations.clear();
    current = Language::Japanese;
    if (language == Language::Japanese) return true;
    const std::optional<std::vector<std::uint8_t>> bytes =
        ReadMediaFile(std::string("Data/Locale/") + LanguageCode(language) + ".mo");
    if (!bytes) return false;
    std::optional<std::unordered_map<std::string, std::string>> catalogue = ReadMessageCatalogue(*bytes);
    if (!catalogue) return false;
    translations = std::move(*catalogue);
    current = language;
    return true;
}

Language CurrentLanguage() { return current; }

std::string Tr(std::string_view japanese) {
    if (current == Language::Japanese) return std::string(japanese);
    const auto found = translations.find(std::string(japanese));
    return found != translations.end() ? found->second : std::string(japanese);
}

std::string Tr(std::string_view japanese, std::initializer_list<std::string_view> values) {
    return FillPlaces(Tr(japanese), values);
}

std::string FillPlaces(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string filled;
    filled.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // {1} .. {9}
        if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}') {
            const std::size_t place = static_cast<std::size_t>(text[i + 1] - '1');
            if (place < values.size()) {
                // Inserted values are not scanned again, so a value containing {1} appears
                // literally. "{2}/{1}" with a and b gives "b/a".
                filled += *(values.begin() + place);
                // Together with the loop's own step this passes the three characters of the place.
                i += 2;
                continue;
            }
        }
        filled += text[i];
    }
    return filled;
}
