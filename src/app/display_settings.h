#pragma once
// How the game's window is shown: fullscreen, or a window of the player's
// size. The player's choice is kept in Data/Config/Display.cfg between runs;
// without that file the game opens its 960 x 600 window as it always has.
#include <optional>
#include <string>
#include <string_view>

struct DisplaySettings {
    bool fullscreen = false;
    // The window's size when it is not fullscreen.
    int windowWidth = 960;
    int windowHeight = 600;
    bool operator==(const DisplaySettings&) const = default;
};

inline constexpr const char* kDisplaySettingsPath = "Data/Config/Display.cfg";
// Anything smaller is no use to play in (the window never gets smaller);
// anything larger is no real screen.
inline constexpr int kSmallestWindowWidth = 320, kSmallestWindowHeight = 200, kLargestWindowSide = 16384;

// One line: "window" or "fullscreen", then the window's width and height.
std::string FormatDisplaySettings(const DisplaySettings& settings);
// Nothing unless the text is exactly such a line with a sensible size.
std::optional<DisplaySettings> ParseDisplaySettings(std::string_view text);

// The player's choice; the sound values when there is no file. A damaged or
// unknown file is replaced with the sound values at once.
DisplaySettings LoadDisplaySettings();
bool SaveDisplaySettings(const DisplaySettings& settings);

// Hands the settings to the library (before it starts, or while it runs).
void ApplyDisplaySettings(const DisplaySettings& settings);
// The window as it is now.
DisplaySettings CurrentDisplay();
// At the end of a run: saves the window as the player left it, if the player
// changed it since it opened (give CurrentDisplay() as it was then: options
// alone are never saved).
void KeepDisplayChoice(const DisplaySettings& atStart);
