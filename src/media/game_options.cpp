/*
 * Converts the player's options to a short text and back, and stores that text in the options
 * file. Parsing is all or nothing: one bad line refuses the whole text, and loading then falls
 * back on the defaults. LoadGameOptions only returns what it read; the options in use are a
 * separate object that the caller has to fill. Language and hints may stay unset and are worked
 * out when asked for.
 */
#include "media/game_options.h"

#include <fstream>
#include <sstream>

#include "platform/files/files.h"

namespace {
// A few short lines; a longer file is not ours.
constexpr std::size_t kLongestFile = 512;

// At most three digits get through, so std::stoi can neither throw nor overflow. "100" is
// accepted; "101", "-5" and "1000" give nothing.
std::optional<int> Percent(const std::string& text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int value = std::stoi(text);
    if (value > kFullVolumePercent) return std::nullopt;
    return value;
}
}  // namespace

std::string FormatGameOptions(const GameOptions& options) {
    std::string text = "language ";
    text += options.language ? LanguageCode(*options.language) : "system";
    text += "\nmusic " + std::to_string(options.musicPercent);
    text += "\neffects " + std::to_string(options.effectsPercent);
    text += "\nhints ";
    // The unset case is tested first, because *options.hints may be read only when it holds a
    // value.
    text += !options.hints ? "auto" : *options.hints ? "on" : "off";
    return text + "\n";
}

std::optional<GameOptions> ParseGameOptions(std::string_view text) {
    if (text.size() > kLongestFile) return std::nullopt;
    GameOptions options;
    std::istringstream in{std::string(text)};
    std::string line;
    // One bit per option name already met: "music" is bit 1, value 2, so a second music line finds
    // it set and the text is refused.
    unsigned seen = 0;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream words(line);
        std::string name, value, rest;
        // Exactly two words are wanted. A trailing carriage return counts as white space here, so
        // files with Windows line ends parse too.
        if (!(words >> name >> value) || (words >> rest)) return std::nullopt;
        const char* const names[] = {"language", "music", "effects", "hints"};
        unsigned bit = 0;
        for (unsigned i = 0; i < std::size(names); ++i)
            if (name == names[i]) bit = 1u << i;
        if (bit == 0 || (seen & bit)) return std::nullopt;
        seen |= bit;
        if (name == "language") {
            if (value != "system") {
                options.language = LanguageFromCode(value);
                if (!options.language) return std::nullopt;
            }
        } else if (name == "hints") {
            if (value == "on") options.hints = true;
            else if (value == "off") options.hints = false;
            else if (value != "auto") return std::nullopt;
        } else {
            const std::optional<int> percent = Percent(value);
            if (!percent) return std::nullopt;
            (name == "music" ? options.musicPercent : options.effectsPercent) = *percent;
        }
    }
    return options;
}

GameOptions LoadGameOptions() {
    std::ifstream file(PlayerFilePath(kOptionsPath), std::ios::binary);
    if (!file) return {};
    // Room for one byte over the limit: a longer file yields 513 bytes and is refused, instead of
    // being cut to a beginning that might parse.
    std::string text(kLongestFile + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (std::optional<GameOptions> options = ParseGameOptions(text)) return *options;
    file.close();
    SaveGameOptions({});
    return {};
}

bool SaveGameOptions(const GameOptions& options) {
    return WriteFileAtomically(PlayerFilePath(kOptionsPath), FormatGameOptions(options));
}

GameOptions& CurrentGameOptions() {
    // Created on the first call and shared by reference, so a change made by one caller is seen by
    // the next.
    static GameOptions options;
    return options;
}

Language OptionsLanguage(const GameOptions& options) { return options.language.value_or(SystemLanguage()); }

bool HintsShown() {
    const GameOptions& options = CurrentGameOptions();
    // An unset choice is decided anew at each call, so it follows a change of language.
    return options.hints.value_or(CurrentLanguage() != Language::Japanese);
}
