#pragma once
// Who includes whom under src/: the folders' order and the circles of files.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One `#include "..."` line: the file it stands in and the header it names,
// both as paths below src/ (e.g. "race/course.cpp" includes "racer/car.h").
struct SourceInclude {
    std::string file;
    std::string header;
    bool operator==(const SourceInclude&) const = default;
};

// Every quoted include of the .h and .cpp files below the folder, sorted.
std::vector<SourceInclude> ReadIncludes(const std::filesystem::path& sourceRoot);

// The folder below src/ a path is in: its first part.
std::string_view FolderOf(std::string_view path);

// Whether code of one folder may include the headers of another. From the
// top: app; menu; net and replay; race; racer and cpu; input and media; the
// platform. A folder includes itself and the folders below it, never one
// beside or above it; a folder not in that order may include nothing.
bool MayInclude(std::string_view fromFolder, std::string_view toFolder);

// The groups of units that include each other in a circle, a unit being a
// header and its source file together (path without extension), each group
// sorted, the groups sorted.
std::vector<std::vector<std::string>> IncludeCircles(const std::vector<SourceInclude>& includes);
