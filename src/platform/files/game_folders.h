#pragma once
// How an installed game finds its folders: the pieces of FindInstalledGame,
// each on plain values.
#include <filesystem>

// The media folder of a game whose executable lies in executableFolder: the
// share folder beside it (../share/zarnetto) when that holds a Data/ folder;
// empty otherwise.
std::filesystem::path InstalledMediaFolder(const std::filesystem::path& executableFolder);
// The players' folder: $XDG_DATA_HOME/zarnetto, else <home>/.local/share/zarnetto.
// A value that is not an absolute path counts as unset, as the XDG rules say.
// Empty when neither gives a folder.
std::filesystem::path PlayerDataFolder(const char* xdgDataHome, const char* home);
