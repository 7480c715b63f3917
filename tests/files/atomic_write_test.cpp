/*
 * Runs WriteFileAtomically on real folders in a sandbox and checks how each write ends. After a
 * success the file holds exactly the new text; after a failure whatever stood in its place is
 * still there. Paths go to the writer relative to the working folder and are read back through the
 * sandbox, so both must name the same files. Each test ends by counting the folder's entries,
 * which shows up leftovers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {
// Nothing but the named files may be left in the folder: no temporary file.
void ExpectFolderHoldsOnly(const fs::path& folder, std::size_t count) {
    std::size_t found = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
        ++found;
    }
    EXPECT_EQ(found, count);
}

class AtomicWrite : public ::testing::Test {
protected:
    Sandbox sandbox{false};
};

TEST_F(AtomicWrite, WritesTheWholeTextAndReplacesAnOlderFile) {
    std::string big(300000, 'k');
    // A zero byte inside the text: a writer that took it for the end would leave 1234 bytes
    // instead of 300000.
    big[1234] = '\0';
    ASSERT_TRUE(WriteFileAtomically("Data/Config/KeyConfig.cfg", big));
    EXPECT_EQ(sandbox.ReadFile("Data/Config/KeyConfig.cfg"), big);
    ASSERT_TRUE(WriteFileAtomically("Data/Config/KeyConfig.cfg", "short"));
    EXPECT_EQ(sandbox.ReadFile("Data/Config/KeyConfig.cfg"), "short");
    ExpectFolderHoldsOnly(sandbox.Path("Data/Config"), 1);
}

TEST_F(AtomicWrite, FailsWithoutTraceWhenTheFileCannotBePlaced) {
    EXPECT_FALSE(WriteFileAtomically("Data/Missing/BestLap.dat", "x"));
    EXPECT_FALSE(fs::exists(sandbox.Path("Data/Missing")));
    // A folder in the way of the file: the write fails and the folder stays.
    fs::create_directories(sandbox.Path("Data/Course/BestLap.dat/inside"));
    EXPECT_FALSE(WriteFileAtomically("Data/Course/BestLap.dat", "x"));
    EXPECT_TRUE(fs::is_directory(sandbox.Path("Data/Course/BestLap.dat/inside")));
    // The one entry is the folder named BestLap.dat itself.
    ExpectFolderHoldsOnly(sandbox.Path("Data/Course"), 1);
}

TEST_F(AtomicWrite, AReadOnlyFolderKeepsThePlayersFile) {
    // Permission bits do not hold root back, so the write would succeed and the test would fail
    // for no reason.
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, who may write anywhere";
    sandbox.WriteFile("Data/Course/BestLap.dat", "best laps");
    ::chmod(sandbox.Path("Data/Course").c_str(), 0555);
    const bool written = WriteFileAtomically("Data/Course/BestLap.dat", "lost?");
    ::chmod(sandbox.Path("Data/Course").c_str(), 0755);
    EXPECT_FALSE(written);
    EXPECT_EQ(sandbox.ReadFile("Data/Course/BestLap.dat"), "best laps");
    ExpectFolderHoldsOnly(sandbox.Path("Data/Course"), 1);
}
ino_t Inode(const fs::path& path) {
    struct stat info {};
    // 0 stands for a path that cannot be looked up.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The replaced file is moved aside, never copied: the kept file is the old
// one itself, whole, and it moves only once the new text is whole on disk.
TEST_F(AtomicWrite, KeepsTheReplacedFileByRenamingItOnceTheNewOneIsWhole) {
    const std::string last = "Data/Replay/last.zrp", kept = "Data/Replay/last-1.zrp";
    fs::create_directories(sandbox.Path("Data/Replay"));
    ASSERT_TRUE(WriteFileAtomically(last, "first", kept));
    EXPECT_FALSE(sandbox.Exists(kept));  // nothing was replaced
    ASSERT_TRUE(WriteFileAtomically(last, "second", kept));
    // Taken before the third write, to be compared with the kept file afterwards: a copy would
    // have an inode of its own.
    const ino_t second = Inode(sandbox.Path(last));

    for (const SaveStage stage : {SaveStage::TemporaryOpened, SaveStage::TemporaryWritten, SaveStage::BeforeReplace}) {
        // The hook returns false at the chosen stage only, which makes the write give up there.
        // All three stages come before anything is moved, so both files must read the same after
        // each round.
        SetSaveFaultHook([stage](SaveStage reached) { return reached != stage; });
        EXPECT_FALSE(WriteFileAtomically(last, "cut short", kept));
        SetSaveFaultHook({});
        EXPECT_EQ(sandbox.ReadFile(last), "second");
        EXPECT_EQ(sandbox.ReadFile(kept), "first");
        // A write cut short may leave its temporary file. It is removed here so that the count at
        // the end sees only what the third write leaves; remove accepts a missing file.
        fs::remove(sandbox.Path(last + ".tmp"));
    }

    ASSERT_TRUE(WriteFileAtomically(last, "third", kept));
    EXPECT_EQ(sandbox.ReadFile(last), "third");
    EXPECT_EQ(sandbox.ReadFile(kept), "second");
    EXPECT_EQ(Inode(sandbox.Path(kept)), second);
    ExpectFolderHoldsOnly(sandbox.Path("Data/Replay"), 2);
}
}  // namespace
