/*
 * Reads media through ReadMediaFile while an archive and a loose folder of the same name lie side
 * by side. The fixture packs the archive, adds loose files beside it and starts the library, and
 * the tests then ask for files found in one place, in both or in neither. The archive setting
 * outlasts a test, so it is switched off again afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/system.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {
std::string AsText(const std::optional<std::vector<std::uint8_t>>& bytes) {
    // The marker keeps a refused read apart from an empty file, which gives an empty text.
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<nothing>";
}

// A Data/Graphic.zarnettodata packed by the tool from a folder kept outside
// Data/, then the library started headless with archives on, as the game does.
class MediaArchive : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed";
        sandbox.WriteFile("staging/Data/Graphic/x.txt", "from the archive");
        sandbox.WriteFile("staging/Data/Graphic/both.txt", "archived copy");
        fs::copy_file(RepoPath("Data/Graphic/Blank.png"), sandbox.Path("staging/Data/Graphic/Blank.png"));
        // The cd happens in the shell that system starts, so the test's own working folder stays
        // put. The single quotes keep paths with spaces whole.
        const std::string pack = "cd '" + sandbox.Path("staging").string() + "' && '" +
                                 RepoPath("tools/pack-archive.sh").string() + "' Graphic >/dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0);
        // Only the archive moves to Data/. The staged x.txt and Blank.png stay behind, so reading
        // them can succeed only through the archive.
        fs::rename(sandbox.Path("staging/Data/Graphic.zarnettodata"), sandbox.Path("Data/Graphic.zarnettodata"));
        sandbox.WriteFile("Data/Graphic/both.txt", "loose copy");
        sandbox.WriteFile("Data/Graphic/loose-only.txt", "loose only");

        SetBackend(Backend::Headless);
        SetUseArchives(1);
        SetArchiveExtension("zarnettodata");
        ASSERT_EQ(StartLibrary(), 0);
        started = true;
    }
    void TearDown() override {
        // TearDown also runs when SetUp skipped or failed, and then there is no started library to
        // end.
        if (started) EndLibrary();
        SetUseArchives(0);
    }

    Sandbox sandbox{false};
    bool started = false;
};

TEST_F(MediaArchive, ArchivedAndLooseFilesShareTheFolderAndLooseFilesWin) {
    EXPECT_EQ(AsText(ReadMediaFile("Data/Graphic/x.txt")), "from the archive");
    EXPECT_EQ(AsText(ReadMediaFile("Data/Graphic/loose-only.txt")), "loose only");
    EXPECT_EQ(AsText(ReadMediaFile("Data/Graphic/both.txt")), "loose copy");
}

TEST_F(MediaArchive, ImagesComeOutOfTheArchiveByteForByte) {
    const auto png = ReadMediaFile("Data/Graphic/Blank.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size(), fs::file_size(RepoPath("Data/Graphic/Blank.png")));
    // A PNG file starts with one byte that is not text, followed by these three letters, hence the
    // offsets 1 to 4.
    EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
}

TEST_F(MediaArchive, PathsOutsideTheWorkingFolderAndMissingFilesGiveNothing) {
    const std::string sandboxName = sandbox.Root().filename().string();
    // The first three paths lead to loose-only.txt, which does exist, so they are refused for
    // their form: two contain \"..\" and one is absolute. The last three name a missing file, a
    // folder and nothing.
    const std::string refused[] = {
        "../" + sandboxName + "/Data/Graphic/loose-only.txt",
        "Data/Graphic/../Graphic/loose-only.txt",
        sandbox.Path("Data/Graphic/loose-only.txt").string(),
        "/Data/Graphic/loose-only.txt",
        "Data/Graphic/none.txt",
        "Data/Graphic",
        "",
    };
    for (const std::string& path : refused) EXPECT_FALSE(ReadMediaFile(path)) << path;
}

TEST(MediaFiles, ADamagedArchiveIsIgnoredAndLooseFilesStillRead) {
    Sandbox sandbox(false);
    // The first four bytes are those of a real zip entry, so the damage shows only when the rest
    // is read.
    sandbox.WriteFile("Data/Music.zarnettodata", "PK\x03\x04 this is no zip file");
    sandbox.WriteFile("Data/Music/loose.txt", "still here");
    SetBackend(Backend::Headless);
    SetUseArchives(1);
    SetArchiveExtension("zarnettodata");
    // The start must still succeed: a damaged archive does not count as a failure of the library.
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(AsText(ReadMediaFile("Data/Music/loose.txt")), "still here");
    EndLibrary();
    SetUseArchives(0);
}
}  // namespace
