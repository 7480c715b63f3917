/*
 * Turns the window choice into one line of text and back, and carries it between the player's file
 * and the library's window. Loading goes through the strict parser, and text it refuses is
 * overwritten with the defaults. At the end of a run the live window is compared with a snapshot
 * taken earlier, and only a difference is written.
 */
#include "app/display_settings.h"

#include <fstream>
#include <sstream>

#include "platform/files/files.h"
#include "platform/system.h"

namespace {
// The file is one short line; a longer one is not ours.
constexpr std::size_t kLongestFile = 256;

bool SensibleSize(int width, int height) {
    return width >= kSmallestWindowWidth && height >= kSmallestWindowHeight && width <= kLargestWindowSide &&
           height <= kLargestWindowSide;
}
}  // namespace

std::string FormatDisplaySettings(const DisplaySettings& settings) {
    return std::string(settings.fullscreen ? "fullscreen " : "window ") + std::to_string(settings.windowWidth) + " " +
           std::to_string(settings.windowHeight) + "\n";
}

std::optional<DisplaySettings> ParseDisplaySettings(std::string_view text) {
    if (text.size() > kLongestFile) return std::nullopt;
    std::istringstream in{std::string(text)};
    std::string mode, width, height, rest;
    // The last read has to fail: "window 960 600" passes, a fourth word refuses the whole text.
    if (!(in >> mode >> width >> height) || (in >> rest)) return std::nullopt;
    DisplaySettings settings;
    if (mode == "fullscreen")
        settings.fullscreen = true;
    else if (mode != "window")
        return std::nullopt;
    // Whole decimal numbers only: no signs, exponents or trailing letters.
    for (const std::string* number : {&width, &height})
        if (number->size() > 5 || number->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // At most five digits get here, so stoi cannot overflow; 99999 is left for the size check to
    // refuse.
    settings.windowWidth = std::stoi(width);
    settings.windowHeight = std::stoi(height);
    if (!SensibleSize(settings.windowWidth, settings.windowHeight)) return std::nullopt;
    return settings;
}

DisplaySettings LoadDisplaySettings() {
    const std::string path = PlayerFilePath(kDisplaySettingsPath);
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    // One byte over the limit is asked for, so an overlong file reaches the parser as 257 bytes
    // and is refused, not cut to a valid-looking start.
    std::string text(kLongestFile + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (auto settings = ParseDisplaySettings(text)) return *settings;
    file.close();
    SaveDisplaySettings({});
    return {};
}

bool SaveDisplaySettings(const DisplaySettings& settings) {
    return WriteFileAtomically(PlayerFilePath(kDisplaySettingsPath), FormatDisplaySettings(settings));
}

void ApplyDisplaySettings(const DisplaySettings& settings) {
    SetWindowClientSize(settings.windowWidth, settings.windowHeight);
    // The library counts the other way round: 0 is fullscreen, 1 a window.
    ChangeWindowMode(settings.fullscreen ? 0 : 1);
}

DisplaySettings CurrentDisplay() {
    DisplaySettings settings;
    settings.fullscreen = GetWindowMode() == 0;
    GetWindowClientSize(&settings.windowWidth, &settings.windowHeight);
    return settings;
}

void KeepDisplayChoice(const DisplaySettings& atStart) {
    const DisplaySettings now = CurrentDisplay();
    if (now != atStart) SaveDisplaySettings(now);
}
