// The command line: what each option sets, and the one-line refusals.
#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"

namespace {
// Puts a program name first, since ParseCommandLine takes the words in the shape of main's argc
// and argv.
CommandLine Parse(std::vector<const char*> words) {
    words.insert(words.begin(), "zarnetto");
    return ParseCommandLine(static_cast<int>(words.size()), words.data());
}
}  // namespace

TEST(CommandLine, NoOptionsPlaysAsAlways) {
    const CommandLine line = Parse({});
    EXPECT_EQ(line.action, CommandLine::Action::Play);
    EXPECT_FALSE(line.fullscreen);
    // A width of 0 stands for no size given.
    EXPECT_EQ(line.windowWidth, 0);
    EXPECT_TRUE(line.replayFile.empty());
    EXPECT_FALSE(line.host);
}

TEST(CommandLine, OptionsSetWhatTheySay) {
    const CommandLine window = Parse({"--window", "1280x800", "--fullscreen"});
    EXPECT_EQ(window.action, CommandLine::Action::Play);
    EXPECT_EQ(window.windowWidth, 1280);
    EXPECT_EQ(window.windowHeight, 800);
    EXPECT_TRUE(window.fullscreen);
    // The smallest size accepted; the refusals below try 319 wide and 199 high, one less each way.
    const CommandLine smallest = Parse({"--window", "320x200"});
    EXPECT_EQ(smallest.action, CommandLine::Action::Play);
    EXPECT_EQ(smallest.windowWidth, 320);
    EXPECT_EQ(smallest.windowHeight, 200);

    const CommandLine replay = Parse({"--replay", "Data/Replay/last.zrp", "--verify"});
    EXPECT_EQ(replay.replayFile, "Data/Replay/last.zrp");
    // --verify goes with a replay; alone it is refused below.
    EXPECT_TRUE(replay.verify);

    const CommandLine host = Parse({"--host", "4000"});
    EXPECT_TRUE(host.host);
    EXPECT_EQ(host.port, 4000);
    // Without a number the port stays 0, which is how a missing port reads; an explicit 0 is
    // refused below.
    EXPECT_EQ(Parse({"--host"}).port, 0);

    const CommandLine join = Parse({"--join", "127.0.0.1:4000"});
    EXPECT_EQ(join.joinAddress, "127.0.0.1");
    EXPECT_EQ(join.port, 4000);
    EXPECT_EQ(Parse({"--join", "friend.example"}).joinAddress, "friend.example");
    // IPv6: alone, or in brackets with a port.
    const struct {
        const char* text;
        const char* address;
        int port;
    } ipv6[] = {{"::1", "::1", 0}, {"[::1]:4000", "::1", 4000}, {"[::1]", "::1", 0}, {"fe80::1", "fe80::1", 0}};
    for (const auto& c : ipv6) {
        const CommandLine line = Parse({"--join", c.text});
        EXPECT_EQ(line.action, CommandLine::Action::Play) << c.text;
        EXPECT_EQ(line.joinAddress, c.address) << c.text;
        EXPECT_EQ(line.port, c.port) << c.text;
    }

    const CommandLine check = Parse({"--check-course", "my.scsd"});
    EXPECT_EQ(check.action, CommandLine::Action::CheckCourse);
    EXPECT_EQ(check.courseFile, "my.scsd");
    EXPECT_FALSE(check.profileStartup);
    EXPECT_TRUE(Parse({"--profile-startup"}).profileStartup);

    EXPECT_EQ(Parse({"--help"}).action, CommandLine::Action::Help);
    // A valid option before --version does not keep it from setting the action.
    EXPECT_EQ(Parse({"--window", "640x400", "--version"}).action, CommandLine::Action::Version);
}

TEST(CommandLine, BadOptionsAreRefusedWithOneLine) {
    // Each inner list is one whole command line. Some fail for a missing or extra word, others for
    // a number out of range, such as port 70000, above the 65535 a port can hold.
    const std::vector<std::vector<const char*>> refused = {
        {"--bogus"},          {"--window"},        {"--window", "1280"},   {"--window", "0x600"},
        {"--window", "1280x800x2"}, {"--window", "99999x600"}, {"--replay"}, {"--verify"},
        {"--host", "0"},      {"--host", "70000"}, {"--host", "port"},    {"--join"},
        {"--join", ":4000"},  {"--join", "a:b"},   {"--host", "--join", "x"}, {"extra"},
        {"--join", "[::1"},   {"--join", "[::1]:"}, {"--join", "[::1]4000"}, {"--join", "[]:4000"},
        {"--check-course"},
        // Smaller than the window can be made.
        {"--window", "100x100"}, {"--window", "319x600"}, {"--window", "960x199"},
    };
    for (const auto& words : refused) {
        const CommandLine line = Parse(words);
        EXPECT_EQ(line.action, CommandLine::Action::Error) << words[0];
        EXPECT_EQ(line.error.find('\n'), std::string::npos);
        // rfind with position 0 can match only at the very start, so this tests for the prefix.
        EXPECT_EQ(line.error.rfind("zarnetto: ", 0), 0u);
    }
}
