/*
 * Reads the quoted includes out of a source tree and judges them in two independent ways.
 * MayInclude compares the levels of two folders in a fixed table, while IncludeCircles turns the
 * list from ReadIncludes into a graph of units and finds the groups that reach each other. Nothing
 * is kept between calls, and results are sorted so that they don't depend on the order in which
 * folders are read.
 */
#include "include_graph.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {
// Folders that share a number, such as net and replay at 4, may not include each other. A new
// folder needs an entry here before it may include or be included.
constexpr std::pair<std::string_view, int> kFolderLevels[] = {
    {"app", 6},   {"menu", 5},  {"net", 4},   {"replay", 4}, {"race", 3},
    {"racer", 2}, {"cpu", 2},   {"course", 1}, {"input", 1}, {"media", 1}, {"platform", 0},
};

int LevelOf(std::string_view folder) {
    for (const auto& [name, level] : kFolderLevels)
        if (name == folder) return level;
    return -1;
}

std::string UnitOf(const std::string& path) { return fs::path(path).replace_extension().generic_string(); }
}  // namespace

std::vector<SourceInclude> ReadIncludes(const fs::path& sourceRoot) {
    // The line has to begin with the # apart from white space, so an include inside a // comment
    // or a string literal doesn't match.
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<SourceInclude> includes;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sourceRoot)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
        const std::string file = path.lexically_relative(sourceRoot).generic_string();
        std::ifstream in(path);
        std::string line;
        std::smatch match;
        while (std::getline(in, line))
            if (std::regex_search(line, match, kInclude)) includes.push_back({file, match[1].str()});
    }
    std::sort(includes.begin(), includes.end(), [](const SourceInclude& a, const SourceInclude& b) {
        return std::tie(a.file, a.header) < std::tie(b.file, b.header);
    });
    return includes;
}

// A path without a slash comes back whole, since find then gives npos. The view points into the
// caller's text and must not outlive it.
std::string_view FolderOf(std::string_view path) { return path.substr(0, path.find('/')); }

bool MayInclude(std::string_view fromFolder, std::string_view toFolder) {
    const int from = LevelOf(fromFolder), to = LevelOf(toFolder);
    if (from < 0 || to < 0) return false;
    return fromFolder == toFolder || from > to;
}

std::vector<std::vector<std::string>> IncludeCircles(const std::vector<SourceInclude>& includes) {
    std::map<std::string, std::set<std::string>> edges;
    for (const SourceInclude& include : includes) {
        const std::string from = UnitOf(include.file), to = UnitOf(include.header);
        // Gives a unit that is only ever included a node of its own, so visit adds no keys while
        // edges is being walked.
        edges[to];
        if (from != to) edges[from].insert(to);
    }
    // Tarjan's strongly connected components.
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::vector<std::string>> circles;
    int next = 0;
    // For a -> b -> c -> a the indexes are 0, 1 and 2. At c, a is still on the stack, so low
    // becomes 0 and is passed back through b; a then closes the group and pops all three.
    std::function<void(const std::string&)> visit = [&](const std::string& unit) {
        index[unit] = low[unit] = next++;
        stack.push_back(unit);
        onStack.insert(unit);
        for (const std::string& other : edges[unit]) {
            if (!index.contains(other)) {
                visit(other);
                low[unit] = std::min(low[unit], low[other]);
            } else if (onStack.contains(other)) {
                // A visited unit that has left the stack belongs to a finished group and must not
                // lower this one.
                low[unit] = std::min(low[unit], index[other]);
            }
        }
        if (low[unit] != index[unit]) return;
        std::vector<std::string> group;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            group.push_back(member);
        } while (member != unit);
        // A unit alone is no circle; a source including its own header was already left out of the
        // edges.
        if (group.size() < 2) return;
        std::sort(group.begin(), group.end());
        circles.push_back(std::move(group));
    };
    for (const auto& [unit, targets] : edges)
        if (!index.contains(unit)) visit(unit);
    std::sort(circles.begin(), circles.end());
    return circles;
}
