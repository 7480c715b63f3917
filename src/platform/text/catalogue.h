#pragma once
// The game's texts in the player's language. The game is written in
// Japanese: every text it shows is written in the code as its Japanese
// words, which are also the key into the message catalogue of each other
// language (Data/Locale/<language>.mo, compiled by msgfmt from po/).
// Japanese needs no catalogue, so Japanese texts are always the code's own.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class Language { Japanese, English };

// The language a locale setting asks for: a Japanese locale, the plain C or
// POSIX locale, or none at all give Japanese; any other gives English. The
// variables are taken in POSIX order (LC_ALL, then LC_MESSAGES, then LANG);
// null or empty ones are skipped.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The same from this process's environment.
Language SystemLanguage();

// "ja" or "en": the names options files and catalogues use.
const char* LanguageCode(Language language);
std::optional<Language> LanguageFromCode(std::string_view code);

// A compiled gettext catalogue (.mo, either byte order): msgid -> msgstr.
// Nothing when the bytes are not a whole catalogue. The header entry (empty
// msgid) and untranslated entries are left out.
std::optional<std::unordered_map<std::string, std::string>> ReadMessageCatalogue(const std::vector<std::uint8_t>& bytes);

// Switches the game's texts to a language, loading its catalogue from the
// media folder. False (and Japanese texts from then on) when the catalogue
// cannot be read.
bool UseLanguage(Language language);
Language CurrentLanguage();

// The text in the current language: the catalogue's translation of the
// Japanese text, or the Japanese text itself.
std::string Tr(std::string_view japanese);
// The same with its places {1}, {2}... filled in, after translation (so each
// language puts them where its words need them).
std::string Tr(std::string_view japanese, std::initializer_list<std::string_view> values);
// Fills {1}, {2}... of a text with values; places without a value stay.
std::string FillPlaces(std::string_view text, std::initializer_list<std::string_view> values);
