// The game as a player gets it: installed into a prefix with cmake --install,
// or packaged with cpack, then started from somewhere else.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// This id is the stem of the desktop entry, metainfo and icon file names checked below, so they
// all have to change together.
const std::string kAppId = "org.zarnetto.Zarnetto";
// It ends in a newline because it is matched against the raw output of --version; the package test
// compares that output whole.
const std::string kVersion = "zarnetto 1.1.0\n";
// Both font paths are compared with the text of symbolic links through read_symlink, which doesn't
// follow a link, so those checks pass whether or not the font itself is installed.
const fs::path kTextFont = "/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf";
const fs::path kDisplayFont = "/usr/share/fonts/truetype/aoyagi-soseki/aoyagi-soseki.ttf";

// "command -v" is built into the shell, hence the detour through sh -c. The name is pasted in
// unquoted, so pass plain program names only.
bool HaveTool(const std::string& tool) { return RunProcess({"sh", "-c", "command -v " + tool}).status == 0; }

// A file that can't be opened reads as an empty string, so a comparison with the expected text
// fails instead of throwing.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything below a folder, each entry with what would show a change to it.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Keyed by relative path, the map makes two snapshots comparable whatever order the folder
    // iterator returns its entries in.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string state = "folder";
        // Links must be tested first: is_regular_file follows them, so a font link would otherwise
        // be recorded with its target's size and time, and a new target path could go unnoticed.
        if (entry.is_symlink())
            state = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            state = std::to_string(entry.file_size()) + " bytes, " +
                    std::to_string(entry.last_write_time().time_since_epoch().count());
        entries[entry.path().lexically_relative(folder).string()] = state;
    }
    return entries;
}

// Polls until all the files exist at the same moment. Only their names are looked for, not their
// contents, so a file still being written counts as present.
bool WaitForFiles(const std::vector<fs::path>& files, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool all = true;
        for (const fs::path& file : files) all = all && fs::exists(file);
        // Success is tested before the time limit, so files that are already there pass even with
        // a limit of zero.
        if (all) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// Starts the game of an installed tree from an empty folder of its own with
// XDG_DATA_HOME and HOME as given (no window system: SDL's offscreen video),
// waits for its start-up saves, lets it play a moment and asks it to end.
// Checks that the player's files appear in playerFolder and nowhere else.
void PlayInstalledGame(const fs::path& root, const fs::path& executable, const std::string& xdgDataHome,
                       const fs::path& home, const fs::path& playerFolder) {
    // This folder becomes the game's current one, so anything the game writes to a relative path
    // is found by the is_empty check at the end.
    TemporaryFolder working;
    const auto before = Snapshot(root);
    ProcessOptions options;
    options.folder = working.path.string();
    options.environment = {"HOME=" + home.string(), "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    // An empty argument passes the bare name without "=", not a variable with an empty value.
    options.environment.push_back(xdgDataHome.empty() ? "XDG_DATA_HOME" : "XDG_DATA_HOME=" + xdgDataHome);
    ChildProcess game({executable.string()}, options);
    // ASSERT_TRUE returns from this helper only; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(game.Started());
    const fs::path bestLaps = playerFolder / "Data/Course/BestLap.dat";
    const fs::path keys = playerFolder / "Data/Config/KeyConfig.cfg";
    // The result is kept and asserted only after the game has ended, so a run that saved nothing
    // is still stopped, and its exit status and error output are reported too.
    const bool saved = WaitForFiles({bestLaps, keys}, 30s);
    std::this_thread::sleep_for(500ms);
    game.Terminate();
    EXPECT_EQ(game.Wait(30s), 0) << game.Errors();
    ASSERT_TRUE(saved) << "no player's files in " << playerFolder << "\n" << game.Errors();
    // The contents are read only once the game has ended, when no write can be half done.
    EXPECT_EQ(ReadWhole(bestLaps), "5999999\n5999999\n5999999\n");
    // The 24 characters are exactly the first line with its newline; later lines are left
    // unchecked.
    EXPECT_EQ(ReadWhole(keys).substr(0, 24), "0 44 45 17 31 30 32 1 2\n");
    EXPECT_TRUE(fs::is_empty(working.path)) << "nothing in the working folder";
    // The snapshots hold write times as well as sizes, so rewriting a file with the same bytes
    // also counts as a change.
    EXPECT_EQ(Snapshot(root), before) << "nothing changed in the installed tree";
}

// One installation per test program run, into a temporary prefix.
class InstalledGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new TemporaryFolder;
        // The result is only stored here. SetUp asserts it before each test, so a failed
        // installation fails every test of the suite with its output, and none runs against a
        // partial tree.
        install_ = RunProcess({ZARNETTO_CMAKE, "--install", ZARNETTO_BUILD_DIR, "--prefix", prefix_->path.string()});
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(install_.status, 0) << install_.output << install_.errors; }
    // Valid only between SetUpTestSuite and TearDownTestSuite, while prefix_ is set.
    static fs::path Prefix() { return prefix_->path; }
    static fs::path Game() { return Prefix() / "bin/zarnetto"; }

    // GoogleTest makes a new fixture object for each test, so what the tests share has to be
    // static.
    static inline TemporaryFolder* prefix_ = nullptr;
    static inline ProcessResult install_;
};

TEST_F(InstalledGame, PutsEveryPartInItsUsualFolder) {
    const fs::path share = Prefix() / "share";
    for (const fs::path& file :
         {Prefix() / "bin/zarnetto", share / "zarnetto/Data/Graphic/tuna.png", share / "zarnetto/Data/Model/sushi5.mqo",
          share / "zarnetto/Data/Music/se-02.wav", share / "zarnetto/Data/Course/O-lane.scsd",
          share / "zarnetto/Data/Font/ume-tmo3-LICENSE.txt", share / "zarnetto/Data/Locale/en.mo",
          share / "zarnetto/Data/Graphic/titleZZZZZ-en.png", share / ("applications/" + kAppId + ".desktop"),
          share / ("metainfo/" + kAppId + ".metainfo.xml"), share / ("icons/hicolor/scalable/apps/" + kAppId + ".svg"),
          share / ("icons/hicolor/64x64/apps/" + kAppId + ".png"),
          share / ("icons/hicolor/128x128/apps/" + kAppId + ".png"),
          share / ("icons/hicolor/256x256/apps/" + kAppId + ".png")})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    // The fonts are the Debian packages' own files.
    EXPECT_EQ(fs::read_symlink(share / "zarnetto/Data/Font/ume-tmo3.ttf"), kTextFont);
    // The link's name and its target differ: the file called dejima-mincho-r227.ttf leads to
    // aoyagi-soseki.ttf.
    EXPECT_EQ(fs::read_symlink(share / "zarnetto/Data/Font/dejima-mincho-r227.ttf"), kDisplayFont);
    // No player's file goes with the game.
    EXPECT_FALSE(fs::exists(share / "zarnetto/Data/Config"));
    // Data/Course itself is installed, with the lanes, so here only the one file must be absent,
    // whereas Data/Config must be missing as a folder.
    EXPECT_FALSE(fs::exists(share / "zarnetto/Data/Course/BestLap.dat"));
}

TEST_F(InstalledGame, DesktopEntryAndMetainfoValidate) {
    // GTEST_SKIP leaves the whole test, so if either tool is missing neither file is validated.
    for (const char* tool : {"desktop-file-validate", "appstreamcli"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    const ProcessResult desktop =
        RunProcess({"desktop-file-validate", (Prefix() / ("share/applications/" + kAppId + ".desktop")).string()});
    EXPECT_EQ(desktop.status, 0) << desktop.output << desktop.errors;
    EXPECT_EQ(desktop.output + desktop.errors, "") << "hints count too";
    // --no-net keeps the result from depending on whether the linked pages can be reached.
    const ProcessResult metainfo = RunProcess({"appstreamcli", "validate", "--no-net", "--strict",
                                               (Prefix() / ("share/metainfo/" + kAppId + ".metainfo.xml")).string()});
    EXPECT_EQ(metainfo.status, 0) << metainfo.output << metainfo.errors;
}

TEST_F(InstalledGame, CommandLineAnswersAndExits) {
    // outputStart is only a prefix of standard output, which lets the help text grow; errors must
    // match in full.
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string outputStart;
        std::string errors;
    };
    const Case cases[] = {
        {{"--version"}, 0, kVersion, ""},
        {{"--help"}, 0, "Usage: zarnetto [OPTION]...\n", ""},
        {{"-h"}, 0, "Usage: zarnetto [OPTION]...\n", ""},
        {{"--frobnicate"}, 2, "", "zarnetto: unknown option '--frobnicate' (try --help)\n"},
        {{"--window", "huge"}, 2, "", "zarnetto: --window takes WIDTHxHEIGHT from 320x200 to 16384x16384, for example 1280x800 (try --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front());
        std::vector<std::string> arguments{Game().string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // Started from "/" rather than the prefix, so the answers can't depend on the current
        // folder.
        const ProcessResult result = RunProcess(arguments, {"/", {"SDL_VIDEODRIVER=offscreen"}}, 20s);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output.substr(0, c.outputStart.size()), c.outputStart);
        // An empty prefix matches any output, as substr(0, 0) is always empty. The cases that
        // expect an error therefore need this separate check that nothing was printed.
        if (c.outputStart.empty()) {
            EXPECT_EQ(result.output, "");
        }
        EXPECT_EQ(result.errors, c.errors);
    }
    EXPECT_NE(RunProcess({Game().string(), "--help"}).output.find("--version"), std::string::npos);
}

TEST_F(InstalledGame, KeepsThePlayersFilesInTheirDataFolder) {
    TemporaryFolder user;
    // Only the home folder is made beforehand, so that is_empty has a folder to look at
    // afterwards. The data folder is left for the game to create.
    fs::create_directories(user.path / "home");
    SCOPED_TRACE("XDG_DATA_HOME set");
    PlayInstalledGame(Prefix(), Game(), (user.path / "data").string(), user.path / "home", user.path / "data/zarnetto");
    EXPECT_TRUE(fs::is_empty(user.path / "home"));
}

// A relative value has to be ignored like an unset one. If the game used "relative/data", the
// files would land in its working folder, and PlayInstalledGame would miss them in the home folder
// and find the working folder not empty.
TEST_F(InstalledGame, WithoutAnAbsoluteXdgDataHomeUsesTheHomeFolder) {
    for (const std::string xdgDataHome : {"", "relative/data"}) {
        SCOPED_TRACE("XDG_DATA_HOME '" + xdgDataHome + "'");
        TemporaryFolder user;
        PlayInstalledGame(Prefix(), Game(), xdgDataHome, user.path, user.path / ".local/share/zarnetto");
    }
}

// The Debian package, built as a release would be, looked into and unpacked
// into a folder (installing it would change the machine running the tests).
TEST(DebianPackage, BuildsWithTheLibrariesItNeedsAndPlaysUnpacked) {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    TemporaryFolder output;
    // -B puts the package into the temporary folder, not the build tree. The path to
    // CPackConfig.cmake is joined by literal concatenation, so ZARNETTO_BUILD_DIR must be a string
    // literal.
    const ProcessResult cpack = RunProcess(
        {ZARNETTO_CPACK, "-G", "DEB", "-B", output.path.string(), "--config", ZARNETTO_BUILD_DIR "/CPackConfig.cmake"},
        {}, 300s);
    ASSERT_EQ(cpack.status, 0) << cpack.output << cpack.errors;
    std::string architecture = RunProcess({"dpkg", "--print-architecture"}).output;
    // Drops the newline after the architecture: "amd64\n" gives zarnetto_1.1.0_amd64.deb. The
    // version in that name is written out here and has to change along with kVersion.
    architecture.pop_back();
    const fs::path package = output.path / ("zarnetto_1.1.0_" + architecture + ".deb");
    ASSERT_TRUE(fs::is_regular_file(package)) << cpack.output;

    const std::string depends = RunProcess({"dpkg-deb", "--field", package.string(), "Depends"}).output;
    for (const char* library : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-ttf-2.0-0",
                                "libsdl2-mixer-2.0-0", "libepoxy0", "libphysfs1", "libfreetype6", "libfontconfig1",
                                "zlib1g", "fonts-horai-umefont", "fonts-aoyagi-soseki"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from: " << depends;
    // The router's libraries are opened when a game is hosted, and a host
    // plays on without them: recommended, not needed.
    const std::string recommends = RunProcess({"dpkg-deb", "--field", package.string(), "Recommends"}).output;
    for (const char* library : {"libminiupnpc", "libnatpmp"}) {
        EXPECT_NE(recommends.find(library), std::string::npos) << library << " missing from: " << recommends;
        EXPECT_EQ(depends.find(library), std::string::npos) << library << " needed by: " << depends;
    }
    EXPECT_EQ(RunProcess({"dpkg-deb", "--field", package.string(), "Section"}).output, "games\n");

    const fs::path root = output.path / "root";
    // -x only unpacks the files: no package scripts run and no dependencies are checked. The tree
    // starts at usr, unlike the prefix used by InstalledGame.
    ASSERT_EQ(RunProcess({"dpkg-deb", "-x", package.string(), root.string()}).status, 0);
    const fs::path game = root / "usr/bin/zarnetto";
    EXPECT_EQ(RunProcess({game.string(), "--version"}).output, kVersion);
    EXPECT_TRUE(fs::is_regular_file(root / ("usr/share/applications/" + kAppId + ".desktop")));
    // The target is absolute, so even in the unpacked tree the link leads to the machine's own
    // font folder, not to one below root.
    EXPECT_EQ(fs::read_symlink(root / "usr/share/zarnetto/Data/Font/ume-tmo3.ttf"), kTextFont);
    TemporaryFolder user;
    PlayInstalledGame(root, game, (user.path / "data").string(), user.path, user.path / "data/zarnetto");
}

}  // namespace
