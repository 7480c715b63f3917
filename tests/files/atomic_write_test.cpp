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
    ExpectFolderHoldsOnly(sandbox.Path("Data/Course"), 1);
}

TEST_F(AtomicWrite, AReadOnlyFolderKeepsThePlayersFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, who may write anywhere";
    sandbox.WriteFile("Data/Course/BestLap.dat", "best laps");
    ::chmod(sandbox.Path("Data/Course").c_str(), 0555);
    const bool written = WriteFileAtomically("Data/Course/BestLap.dat", "lost?");
    ::chmod(sandbox.Path("Data/Course").c_str(), 0755);
    EXPECT_FALSE(written);
    EXPECT_EQ(sandbox.ReadFile("Data/Course/BestLap.dat"), "best laps");
    ExpectFolderHoldsOnly(sandbox.Path("Data/Course"), 1);
}
}  // namespace
