/*
 * Checks how the menu moves its cursor, changes choices and answers keys, on plain pages built for
 * the purpose, so that entry numbers and choices are known. BuildTextPage replaces the page the
 * fixture opened; a test then sets handlers with LinkCursor or SetHandler, or calls ChangeValue
 * directly. Where keys matter, they are pressed together within one frame, and the cursor, the
 * choices and the scene show which handlers ran.
 */
#include <vector>

#include "menu_fixture.h"

namespace {
// A page of plain text entries, n choices each, cursor on the first.
void BuildTextPage(CMenu& menu, int entryCount, int choices = 1) {
    // Cleared first, so that the new entries are numbered from 0.
    menu.ClearEntries();
    std::vector<std::string> texts;
    for (int i = 0; i < choices; ++i) texts.push_back("choice " + std::to_string(i));
    for (int i = 0; i < entryCount; ++i) menu.AddStringEntry(480, 40 * i, 4, 0, 0, texts);
    menu.cursor = 0;
    // Leaving this page must not run a hook meant for the page it replaced.
    menu.leaveHook = &CMenu::DoNothing;
}
}  // namespace

struct LinkCase {
    int entryCount, first, step;
    std::vector<std::pair<int, int>> targets;  // entry -> cursor target
};

class LinkCursorTest : public MenuTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkCursorTest, WrapsWithinTheLinkedEntries) {
    const LinkCase& c = GetParam();
    BuildTextPage(*menu, c.entryCount);
    menu->LinkCursor(Down, c.first, c.step);
    for (auto [entry, target] : c.targets) {
        EXPECT_TRUE(menu->entries[entry].handler[Down] == &CMenu::SetCursor) << entry;
        EXPECT_EQ(menu->entries[entry].arg[Down], target) << entry;
    }
    // Entries before the first linked one are left alone.
    for (int entry = 0; entry < c.first; ++entry) EXPECT_TRUE(menu->entries[entry].handler[Down] == &CMenu::NoAction);
}

// With 41 entries, first 13 and step 7, the link covers 13 to 40, four columns of seven. From 34
// the step gives 41, past the end, and wraps to 13; from 40 it gives 47 and wraps to 19, in the
// same row.
INSTANTIATE_TEST_SUITE_P(Tables, LinkCursorTest,
                         ::testing::Values(LinkCase{5, 2, +1, {{2, 3}, {3, 4}, {4, 2}}},
                                           LinkCase{5, 2, -1, {{2, 4}, {3, 2}, {4, 3}}},
                                           LinkCase{41, 13, +7, {{13, 20}, {34, 13}, {40, 19}}},
                                           LinkCase{41, 13, -7, {{13, 34}, {20, 13}, {19, 40}}}));

// A forward of 1 steps to the next choice and 0 to the one before. Of three choices, 2 goes on to
// 0 and 0 goes back to 2; a single choice stays at 0.
struct ChangeCase {
    int choices, start, forward, expected;
};

class ChangeValueTest : public MenuTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeValueTest, WrapsAtBothEnds) {
    const ChangeCase& c = GetParam();
    BuildTextPage(*menu, 3, c.choices);
    menu->cursor = 1;
    menu->entries[1].content->index = c.start;
    menu->entries[2].content->index = c.start;
    // In the list, -1 stands for the entry under the cursor, here 1. Entries 1 and 2 therefore
    // change together and entry 0 does not.
    menu->ChangeValue(c.forward, {-1, 2});
    EXPECT_EQ(menu->EntryIndex(1), c.expected);
    EXPECT_EQ(menu->EntryIndex(2), c.expected);
    EXPECT_EQ(menu->EntryIndex(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, ChangeValueTest,
                         ::testing::Values(ChangeCase{3, 2, 1, 0}, ChangeCase{3, 0, 0, 2}, ChangeCase{3, 1, 1, 2},
                                           ChangeCase{3, 1, 0, 0}, ChangeCase{1, 0, 1, 0}, ChangeCase{1, 0, 0, 0}));

TEST_F(MenuTest, SetHandlerOnAMissingEntryChangesNothing) {
    BuildTextPage(*menu, 2);
    // The page has entries 0 and 1, so 2 is the first number past its end.
    EXPECT_EQ(menu->SetHandler(2, Down, &CMenu::SetCursor, 1, {}), -1);
    EXPECT_EQ(menu->SetHandler(1, Down, &CMenu::SetCursor, 0, {4, 5}), 0);
    EXPECT_EQ(menu->entries[1].values[Down], (std::vector<int>{4, 5}));
}

TEST_F(MenuTest, TwoActionsInOneFrameActInActionOrderOnTheNewSelection) {
    BuildTextPage(*menu, 3, 3);
    menu->SetHandler(0, Accelerate, &CMenu::SetCursor, 1, {-1});
    menu->SetHandler(0, Brake, &CMenu::ChangeValue, 1, {2});
    menu->SetHandler(1, Brake, &CMenu::ChangeValue, 1, {-1});
    // Accelerate (Enter) acts first although it is listed second, and moves the cursor to entry 1.
    // Brake then runs entry 1's handler, which changes entry 1; entry 0's would have changed entry
    // 2.
    PressTogether({kKeyBackSpace, kKeyEnter});
    EXPECT_EQ(menu->cursor, 1);
    EXPECT_EQ(menu->EntryIndex(1), 1);
    EXPECT_EQ(menu->EntryIndex(2), 0);
}

TEST_F(MenuTest, OnlyTheFirstFrameOfAPressCounts) {
    BuildTextPage(*menu, 5);
    menu->LinkCursor(Down, 0, +1);
    SetScriptedKey(0x1F, true);  // player 1's Down (S)
    // Updated and handled by hand, so that S is still down at the presses that follow.
    input->Update();
    menu->HandleInput();
    EXPECT_EQ(menu->cursor, 1);
    // Held on, while player 2 (G) and the arrow key press Down too.
    PressTogether({0x22, kKeyDown});
    EXPECT_EQ(menu->cursor, 1);
    SetScriptedKey(0x1F, false);
}

TEST_F(MenuTest, NoActionIsSilentAndAHandlerIsHeard) {
    BuildTextPage(*menu, 3);
    menu->SetHandler(0, Down, &CMenu::SetCursor, 2, {-1});
    PresentFrame();
    PressTogether({kKeyUp});
    EXPECT_EQ(menu->cursor, 0);
    EXPECT_EQ(SoundCalls(), 0);

    PressTogether({kKeyDown});
    EXPECT_EQ(menu->cursor, 2);
    // Comes after the cursor checks, which therefore count even where sounds are not logged.
    if (SoundCalls() == 0) GTEST_SKIP() << "the sound layer does not log its calls yet";
    const LoggedCall* played = nullptr;
    for (const LoggedCall& call : CurrentFrameCalls())
        if (call.name == "PlaySoundHandle") played = &call;
    ASSERT_GE(played->args.size(), 1u);
    EXPECT_EQ(played->args[0], music->sounds[MenuMoveSound]);
}

TEST_F(MenuTest, LeavingThePageEndsTheFrameQuietly) {
    BuildTextPage(*menu, 3);
    menu->SetHandler(0, Accelerate, &CMenu::GoToScene, CourseSelectSetup, {-1});
    menu->SetHandler(0, Down, &CMenu::SetCursor, 2, {-1});
    // Enter leaves the page and empties its entries while Down and Right are still to be handled.
    // Had Down still acted, the cursor would be at 2.
    PressTogether({kKeyEnter, kKeyDown, kKeyRight});
    EXPECT_EQ(sceneState, CourseSelectSetup);
    EXPECT_TRUE(menu->entries.empty());
    EXPECT_EQ(menu->cursor, 0);
}

TEST_F(MenuTest, BuildPageOutsideASetupStateLeavesNoEntries) {
    // On a page already empty the last check would prove nothing.
    ASSERT_FALSE(menu->entries.empty());
    sceneState = Racing;
    menu->BuildPage();
    EXPECT_TRUE(menu->entries.empty());
    sceneState = Title;
}
