/*
 * Checks where the game looks for its media and where it puts the players' files, first rule by
 * rule and then with a whole installed game. Two roots steer this: PlayerFilePath builds on the
 * player-file root and MediaFilePath on the media root, and UseGameFolders takes a folder for
 * each. The roots last beyond a single test, so the tests that change them use a fixture that
 * resets them. The last test lists the folders after a run to show that files were written in the
 * players' folder and nowhere else.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "media/font.h"
#include "platform/call_log.h"
#include "platform/files/files.h"
#include "platform/files/game_folders.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// Every file and folder below a folder (links not followed).
std::set<std::string> Contents(const fs::path& folder) {
    // Paths are kept relative to the folder, so listings can be compared with each other or with
    // plain names. Folders count as entries too.
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.insert(entry.path().lexically_relative(folder).string());
    return found;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned Permissions(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    // The mask drops the file type and keeps the nine permission bits. A failed stat leaves the
    // zeroed struct, giving 0, which cannot pass for the 0700 expected below.
    return status.st_mode & 0777;
}

// Puts the player-file and media roots back as a checkout has them.
class GameFolderRoots : public ::testing::Test {
protected:
    // TearDown runs after a failed ASSERT as well, so a root set by one test cannot send a later
    // test's files elsewhere.
    void TearDown() override {
        SetPlayerFileRoot("");
        SetMediaRoot("");
    }
};

TEST(PlayerDataFolder, FollowsTheXdgRules) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    // An absolute data folder wins, even without a home. Otherwise an absolute home gets
    // .local/share added, and with neither the answer is empty, meaning that there is no folder
    // for the player. A relative path counts as unset in both places.
    const Case cases[] = {
        {"/data/ann", "/home/ann", "/data/ann/zarnetto"},
        {nullptr, "/home/ann", "/home/ann/.local/share/zarnetto"},
        {"", "/home/ann", "/home/ann/.local/share/zarnetto"},            // empty: unset
        {"relative/data", "/home/ann", "/home/ann/.local/share/zarnetto"},  // relative: unset
        {nullptr, "", ""},
        {nullptr, "home/ann", ""},
        {nullptr, nullptr, ""},
        {"/data/ann", nullptr, "/data/ann/zarnetto"},
    };
    for (const Case& c : cases) {
        // Null must be replaced before it reaches std::string, which may not be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(PlayerDataFolder(c.xdgDataHome, c.home).string(), c.expected);
    }
}

TEST(InstalledMediaFolder, IsTheShareFolderBesideTheExecutableWhenItHoldsData) {
    // The folders are added one at a time, so each check lacks just one thing: first the share
    // folder, then Data/ inside it, then nothing.
    TemporaryFolder prefix;
    fs::create_directories(prefix.path / "bin");
    EXPECT_TRUE(InstalledMediaFolder(prefix.path / "bin").empty()) << "no share folder: not installed";
    fs::create_directories(prefix.path / "share/zarnetto");
    EXPECT_TRUE(InstalledMediaFolder(prefix.path / "bin").empty()) << "a share folder without Data/";
    fs::create_directories(prefix.path / "share/zarnetto/Data");
    EXPECT_EQ(InstalledMediaFolder(prefix.path / "bin"), prefix.path / "share/zarnetto");
    EXPECT_TRUE(InstalledMediaFolder("").empty());
}

TEST(InstalledMediaFolder, TheTestsThemselvesAreNotInstalled) { EXPECT_FALSE(FindInstalledGame()); }

TEST_F(GameFolderRoots, APlayersFileBelowTheirFolderGetsItsMissingFoldersForThemAlone) {
    TemporaryFolder data;
    // Neither xdg nor zarnetto exists yet, so the write has to create the root itself and its
    // parent as well as Data/Config.
    const fs::path player = data.path / "xdg/zarnetto";
    SetPlayerFileRoot(player.string());
    const std::string path = PlayerFilePath("Data/Config/KeyConfig.cfg");
    EXPECT_EQ(path, (player / "Data/Config/KeyConfig.cfg").string());
    ASSERT_TRUE(WriteFileAtomically(path, "keys"));
    EXPECT_EQ(ReadWhole(path), "keys");
    for (const char* folder : {"xdg", "xdg/zarnetto", "xdg/zarnetto/Data", "xdg/zarnetto/Data/Config"})
        EXPECT_EQ(Permissions(data.path / folder), 0700u) << folder;
    // Elsewhere the folder must exist, as in a checkout.
    EXPECT_FALSE(WriteFileAtomically((data.path / "elsewhere/file").string(), "x"));
    EXPECT_FALSE(fs::exists(data.path / "elsewhere"));
    // This path begins with the text of the player's root, yet its \"..\" leads to xdg/outside.
    // Comparing the beginnings alone would take it for a player's file and create the folder.
    EXPECT_FALSE(WriteFileAtomically((player / "../outside/file").string(), "x"));
    EXPECT_FALSE(fs::exists(data.path / "xdg/outside"));
}

TEST_F(GameFolderRoots, WithoutAFolderForThemNoPlayersFileIsReadOrWritten) {
    Sandbox sandbox(false);
    // An empty second folder means that the players have no place at all, so their paths come out
    // empty and writing fails. That differs from the empty root set further down, which leaves
    // paths relative to the working folder.
    UseGameFolders({sandbox.Path("share").string(), ""});
    EXPECT_EQ(PlayerFilePath("Data/Config/KeyConfig.cfg"), "");
    EXPECT_FALSE(WriteFileAtomically(PlayerFilePath("Data/Config/KeyConfig.cfg"), "keys"));
    EXPECT_EQ(Contents(sandbox.Root()), (std::set<std::string>{"Data", "Data/Config", "Data/Course"}));
    SetPlayerFileRoot("");
    EXPECT_EQ(PlayerFilePath("Data/Config/KeyConfig.cfg"), "Data/Config/KeyConfig.cfg");
}

TEST_F(GameFolderRoots, MediaComeFromTheMediaFolder) {
    TemporaryFolder share;
    fs::create_directories(share.path / "Data/Graphic");
    // The unnamed stream closes at the end of the statement, so the text is on disk before it is
    // read back.
    std::ofstream(share.path / "Data/Graphic/x.txt") << "installed";
    SetMediaRoot(share.path.string());
    // This course file does not exist in the share folder: the path is only joined, not looked up.
    EXPECT_EQ(MediaFilePath("Data/Course/O-lane.scsd"), (share.path / "Data/Course/O-lane.scsd").string());
    ASSERT_TRUE(StartMediaFiles(false, ""));
    const auto bytes = ReadMediaFile("Data/Graphic/x.txt");
    StopMediaFiles();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "installed");
}

// The whole game as installed: media from a share folder, the players' files
// in their data folder, started from a folder of its own.
TEST_F(GameFolderRoots, AnInstalledGameKeepsThePlayersFilesInTheirFolderOnly) {
    if (!fs::exists(RepoPath("Data/Font/ume-tmo3.ttf"))) GTEST_SKIP() << "run scripts/prepare-data.sh for the fonts";
    TemporaryFolder share, data;
    Sandbox workingFolder(false);
    // Emptied so that the game cannot find its media here, and so that any entry at the end must
    // come from the run.
    fs::remove_all(workingFolder.Path("Data"));
    // The share folder as installed: Data/ with the media (course files as
    // files of their own, so anything written beside them shows).
    const fs::path media = share.path;
    fs::create_directories(media / "Data/Course");
    for (const char* folder : {"Graphic", "Model", "Music", "Font"})
        fs::create_directory_symlink(RepoPath("Data") / folder, media / "Data" / folder);
    for (const ShippedCourse& shipped : kShippedCourses) fs::create_symlink(RepoPath(shipped.file), media / shipped.file);
    const std::set<std::string> mediaBefore = Contents(media);
    // A player's own course, with no picture: drawn, and the drawing kept among their files.
    fs::create_directories(data.path / "zarnetto/Courses");
    // Cuts the 13 characters of the picture's name off the front and keeps the rest of the course
    // as it was.
    std::ofstream(data.path / "zarnetto/Courses/mine.scsd") << ReadWhole(RepoPath("Data/Course/O-lane.scsd")).substr(std::string("bg_o_lane.png").size());

    UseGameFolders({media.string(), (data.path / "zarnetto").string()});
    EXPECT_EQ(PlayerCourseFolder(), (data.path / "zarnetto/Courses").string());
    {
        // The inner block ends the game before its files are read, so the checks below see them as
        // a finished game leaves them.
        HeadlessGame game;
        ASSERT_TRUE(game.Start());
        const auto& calls = CurrentFrameCalls();
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const LoggedCall& call) { return call.name == "ShowMessageBox"; }),
                  0)
            << "both fonts found";
        EXPECT_EQ(CFont::GetInstance()->fontFiles.size(), 2u);
        EXPECT_GT(CCourse::GetInstance()->courses[0].gateCount, 0) << "course files read";
        const CCourse* course = CCourse::GetInstance();
        // The player's course comes after the shipped ones, so its index is kShippedCourseCount.
        // The count is asserted first because the lines below rely on that course being there.
        ASSERT_EQ(course->CourseCount(), kShippedCourseCount + 1);
        EXPECT_EQ(course->courses.back().name, "mine");
        EXPECT_TRUE(course->CanRace(kShippedCourseCount));
        game.RunFrames(5);
    }
    EXPECT_EQ(ReadWhole(data.path / "zarnetto/Data/Course/BestLap.dat"), "5999999\n5999999\n5999999\n");
    EXPECT_EQ(Contents(data.path / "zarnetto/Data/Course/Pictures").size(), 2u) << "the drawn course, kept";
    // The 24 characters are the first line with its line end; the rest of the file is not
    // compared.
    EXPECT_EQ(ReadWhole(data.path / "zarnetto/Data/Config/KeyConfig.cfg").substr(0, 24), "0 44 45 17 31 30 32 1 2\n");
    EXPECT_TRUE(Contents(workingFolder.Root()).empty()) << "nothing in the working folder";
    EXPECT_EQ(Contents(media), mediaBefore) << "nothing in the media folder";
}

}  // namespace
