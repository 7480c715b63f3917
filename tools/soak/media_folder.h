#pragma once
// A throw-away working folder for running the game away from the player's
// files: the repository's media are linked in, while Data/Config and
// Data/Course are real folders, so bindings and best laps written there stay
// there. Used by the tests, the benchmarks and the soak tool.
#include <filesystem>
#include <string>

// Makes the folder under the system's temporary folder, named from `prefix`.
// withMedia links Data/Graphic, Model, Music, Font, Locale and the course files of
// `repo`. Returns the new folder, or an empty path when it cannot be made.
std::filesystem::path MakeMediaFolder(const std::filesystem::path& repo, const std::string& prefix,
                                      bool withMedia = true);
