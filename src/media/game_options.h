#pragma once
// The player's options: language, music and effects volume, on-screen hints.
// Kept in Data/Config/Options.cfg (in the players' folder when installed);
// without that file the game plays exactly as it always has. The window or
// fullscreen choice stays in Display.cfg, where the window keeps its size.
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/catalogue.h"

inline constexpr const char* kOptionsPath = "Data/Config/Options.cfg";
inline constexpr int kFullVolumePercent = 100;  // the game's own mix
inline constexpr int kVolumeStepPercent = 10;

struct GameOptions {
    // Nothing: the system's locale decides.
    std::optional<Language> language;
    int musicPercent = kFullVolumePercent;
    int effectsPercent = kFullVolumePercent;
    // Nothing: shown to English players, not on the Japanese screens, which
    // stay as they always were until the player asks for hints.
    std::optional<bool> hints;
    bool operator==(const GameOptions&) const = default;
};

// Lines of "name value": language ja|en|system, music 0..100, effects
// 0..100, hints on|off|auto. Every line is optional; nothing unless each line
// is one of these, once.
std::string FormatGameOptions(const GameOptions& options);
std::optional<GameOptions> ParseGameOptions(std::string_view text);

// The player's options; the defaults when there is no file. A damaged file is
// replaced with the defaults at once.
GameOptions LoadGameOptions();
bool SaveGameOptions(const GameOptions& options);

// The options the game runs with now.
GameOptions& CurrentGameOptions();
// The language the options give on this system.
Language OptionsLanguage(const GameOptions& options);
// Whether hints are shown with the options and language now in use.
bool HintsShown();
