// The folders under src/ include one another in one order only, so no circle
// of includes can come back: app, then menu, then net and replay, the race,
// racers and computer drivers, the course, input and media, and the platform at the
// bottom, which includes no game code. Above the race, no files include each
// other in a circle either.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "include_graph.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {
// Includes against the order that are still allowed while code moves to its
// place: each goes once its file stops naming the header.
const std::vector<SourceInclude> kStillAllowed = {};

// The folders above the race, where no files may include each other in a circle.
bool AboveTheRace(std::string_view unit) {
    const std::string_view folder = FolderOf(unit);
    return folder == "app" || folder == "menu" || folder == "net" || folder == "replay";
}

bool StillAllowed(const SourceInclude& include) {
    return std::find(std::begin(kStillAllowed), std::end(kStillAllowed), include) != std::end(kStillAllowed);
}

std::vector<SourceInclude> GameIncludes() { return ReadIncludes(fs::path(ZARNETTO_SOURCE_DIR) / "src"); }

std::string Listed(const std::vector<std::string>& units) {
    std::string text;
    for (const std::string& unit : units) text += (text.empty() ? "" : " <-> ") + unit;
    return text;
}
}  // namespace

TEST(FolderOrder, AFolderIncludesItselfAndTheFoldersBelowIt) {
    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"app", "menu", true},      {"app", "platform", true},   {"menu", "net", true},
        {"net", "race", true},      {"replay", "race", true},    {"race", "racer", true},
        {"race", "cpu", true},      {"racer", "media", true},    {"cpu", "input", true},
        {"racer", "course", true},  {"cpu", "course", true},     {"course", "platform", true},
        {"course", "race", false},  {"course", "input", false},
        {"input", "platform", true}, {"race", "race", true},     {"platform", "platform", true},
        // Upwards.
        {"menu", "app", false},     {"net", "app", false},       {"replay", "app", false},
        {"net", "menu", false},     {"race", "menu", false},     {"racer", "race", false},
        {"cpu", "race", false},     {"media", "net", false},     {"platform", "input", false},
        {"platform", "app", false},
        // Beside.
        {"net", "replay", false},   {"replay", "net", false},    {"racer", "cpu", false},
        {"cpu", "racer", false},    {"input", "media", false},   {"media", "input", false},
        // A folder that has no place yet, either way.
        {"spectate", "platform", false}, {"app", "spectate", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MayInclude(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST(IncludeReading, QuotedIncludesOfHeadersAndSourcesOnly) {
    TemporaryFolder folder;
    const fs::path src = folder.path / "src";
    fs::create_directories(src / "race");
    fs::create_directories(src / "app");
    std::ofstream(src / "race/course.cpp") << "#include \"race/course.h\"\n"
                                              "  #  include \"racer/car.h\"  // the racers\n"
                                              "#include <vector>\n"
                                              "// #include \"app/game.h\" once\n"
                                              "const char* kText = \"#include \\\"menu/menu.h\\\"\";\n";
    std::ofstream(src / "app/game.h") << "#pragma once\n#include \"race/course.h\"\n";
    std::ofstream(src / "app/notes.txt") << "#include \"menu/menu.h\"\n";
    const std::vector<SourceInclude> expected = {
        {"app/game.h", "race/course.h"}, {"race/course.cpp", "race/course.h"}, {"race/course.cpp", "racer/car.h"}};
    EXPECT_EQ(ReadIncludes(src), expected);
}

TEST(IncludeCircles, HeaderAndSourceCountAsOneUnit) {
    // game -> network_race -> replay_session -> game, through their sources.
    const std::vector<SourceInclude> circle = {
        {"app/game.cpp", "app/network_race.h"},         {"app/network_race.cpp", "app/replay_session.h"},
        {"app/replay_session.cpp", "app/game.h"},       {"app/game.cpp", "app/game.h"},
        {"app/main.cpp", "app/game.h"},                 {"app/replay_session.h", "race/course.h"},
    };
    const std::vector<std::vector<std::string>> expected = {{"app/game", "app/network_race", "app/replay_session"}};
    EXPECT_EQ(IncludeCircles(circle), expected);

    std::vector<SourceInclude> chain = circle;
    chain.erase(chain.begin() + 2);  // replay_session no longer includes game
    EXPECT_TRUE(IncludeCircles(chain).empty());
}

TEST(GameSources, NoFolderIncludesOneBesideOrAboveIt) {
    const std::vector<SourceInclude> includes = GameIncludes();
    ASSERT_GT(includes.size(), 100u) << "the sources were not found under " << ZARNETTO_SOURCE_DIR;
    for (const SourceInclude& include : includes) {
        if (MayInclude(FolderOf(include.file), FolderOf(include.header)) || StillAllowed(include)) continue;
        ADD_FAILURE() << "src/" << include.file << " includes " << include.header;
    }
}

TEST(GameSources, EveryStillAllowedIncludeIsStillThere) {
    const std::vector<SourceInclude> includes = GameIncludes();
    for (const SourceInclude& allowed : kStillAllowed)
        EXPECT_NE(std::find(includes.begin(), includes.end(), allowed), includes.end())
            << "src/" << allowed.file << " no longer includes " << allowed.header << ": take it off the list";
}

TEST(GameSources, NoFilesAboveTheRaceIncludeEachOtherInACircle) {
    for (const std::vector<std::string>& circle : IncludeCircles(GameIncludes()))
        EXPECT_FALSE(std::any_of(circle.begin(), circle.end(), AboveTheRace)) << Listed(circle);
}
