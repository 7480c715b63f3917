// Every input the fuzzers once found troublesome is replayed here, so a fixed
// reader stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_entries.h"
#include "support/sandbox.h"

TEST(FuzzReplay, KeptInputsReadCleanly) {
    int replayed = 0;
    for (const char* target : {"course", "courseload", "model", "keyconfig", "bestlap", "netmessage", "invite", "replay", "coursepackage"}) {
        // The inputs they found troublesome, and the seeds they start from.
        const std::string name = target;
        for (const auto& folder : {FixturePath("fuzz/" + name), RepoPath("fuzz/seeds/" + name)}) {
            if (!std::filesystem::exists(folder)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                std::ifstream in(entry.path(), std::ios::binary);
                const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
                SCOPED_TRACE(entry.path().string());
                ASSERT_TRUE(RunFuzzEntry(target, bytes.data(), bytes.size()));
                ++replayed;
            }
        }
    }
    // The real game files are inputs too.
    for (const char* file : {"Data/Course/O-lane.scsd", "Data/Course/Fuji-Lane.scsd", "Data/Course/hakoniwa.scsd"}) {
        std::ifstream in(RepoPath(file), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        for (const char* target : {"course", "courseload"}) RunFuzzEntry(target, bytes.data(), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}
