// The name players give their machine: read back exactly as written, any
// damage gives the account name, and the file is replaced whole.
#include <gtest/gtest.h>

#include <string>

#include "net/machine_name_file.h"
#include "platform/system.h"
#include "support/sandbox.h"

// The limit counts bytes without the line end: thirty-two letters plus "\n" pass, thirty-three do
// not, and 台所のPC takes eleven in UTF-8 (three each for 台, 所 and の, one each for P and C).
TEST(MachineNameFile, ReadsOneLineOfANameAndNothingElse) {
    const struct {
        const char* what;
        std::string text;
        // An empty string and nullopt are different answers: the first is a sound file with no
        // name chosen, the second a damaged one.
        std::optional<std::string> name;
    } cases[] = {
        {"a name", "kitchen-pc\n", "kitchen-pc"},
        {"a name without its line end", "kitchen-pc", "kitchen-pc"},
        {"a Windows line end", "kitchen-pc\r\n", "kitchen-pc"},
        {"Japanese", "台所のPC\n", "台所のPC"},
        {"empty: no name chosen", "", ""},
        {"thirty-two bytes", std::string(32, 'a') + "\n", std::string(32, 'a')},
        {"thirty-three bytes", std::string(33, 'a') + "\n", std::nullopt},
        {"two lines", "one\ntwo\n", std::nullopt},
        {"a control character", "bad\x07name\n", std::nullopt},
        {"a broken character", "bad\xE3\x81name\n", std::nullopt},
        {"spaces at the ends", " padded \n", std::nullopt},
        {"a long file", std::string(4000, 'x'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseMachineName(c.text), c.name);
    }
}

// The steps share one file, so their order matters: each load or save meets what the step before
// left there.
TEST(MachineNameFile, TheAccountNameStandsInForAMissingEmptyOrDamagedFile) {
    Sandbox sandbox(false);
    const std::string account = SystemUserName();
    EXPECT_EQ(LoadMachineName(), account) << "no file";
    ASSERT_TRUE(SaveMachineName("屋台の PC"));
    EXPECT_EQ(sandbox.ReadFile(kMachineNamePath), "屋台の PC\n");
    EXPECT_EQ(LoadMachineName(), "屋台の PC");
    // Written past SaveMachineName, so the damage does not depend on a save accepting it.
    sandbox.WriteFile(kMachineNamePath, "two\nlines\n");
    EXPECT_EQ(LoadMachineName(), account) << "damaged";
    EXPECT_FALSE(SaveMachineName("bell\x07")) << "a name the game would not read back is not kept";
    // The old damaged text still being there shows that the refused save neither wrote nor emptied
    // the file.
    EXPECT_EQ(sandbox.ReadFile(kMachineNamePath), "two\nlines\n");
    ASSERT_TRUE(SaveMachineName(""));
    EXPECT_EQ(LoadMachineName(), account) << "an empty name goes back to the account name";
}
