// "ネット対戦" on the title page: its page, and the invite code's page, typed
// on the keyboard or picked from the grid with the menu's directions (which
// every pad gives too). Without a lobby service a code leads back to the
// title page, saying what is missing. A game on this network is listed with
// its name and joined from its line.
#include "menu_fixture.h"

#include "app/network_play.h"
#include "net/invite_link.h"
#include "platform/network/net_endpoint.h"

namespace {
constexpr int kTitleNetworkEntry = 6;
constexpr int kCodeLine = 2;
constexpr int kJoinCodeEntry = 35;
constexpr int kTitleNoticeEntry = 5;
// Scan codes of the keys of "7K3QXZ".
constexpr int kTypedCode[] = {0x08, 0x25, 0x04, 0x10, 0x2D, 0x2C};

class NetworkMenuTest : public MenuTest {
protected:
    void OpenCodePage() {
        TapTimes(kKeyUp, 2);
        ASSERT_EQ(menu->cursor, kTitleNetworkEntry);
        EXPECT_EQ(menu->EntryText(kTitleNetworkEntry), "ネット対戦");
        Tap(kKeyEnter);
        ASSERT_EQ(sceneState, NetworkMenu);
        EXPECT_EQ(menu->EntryText(2), "ゲームを開く");
        Tap(kKeyDown);
        Tap(kKeyEnter);
        ASSERT_EQ(sceneState, CodeEntry);
        ASSERT_EQ(menu->cursor, kCodeLine);
    }
};
}  // namespace

TEST_F(NetworkMenuTest, ACodeTypedOnTheKeyboardIsReadAsACodeAndAsksForTheLobbyService) {
    OpenCodePage();
    EXPECT_EQ(menu->EntryText(kCodeLine), "コード：___ ___");
    Tap(kKeyEnter);  // typing
    for (const int key : kTypedCode) Tap(key);
    EXPECT_EQ(menu->EntryText(kCodeLine), "コード：7K3 QXZ <");
    Tap(kKeyBackSpace);
    Tap(0x18);  // o, read as 0
    EXPECT_EQ(menu->EntryText(kCodeLine), "コード：7K3 QX0 <");
    Tap(0x18);  // a seventh character does not go in
    EXPECT_EQ(menu->enteredCode, "7K3QX0");
    Tap(kKeyEnter);
    // No lobby service is set in the test's folder.
    EXPECT_EQ(sceneState, Title);
    EXPECT_NE(menu->EntryText(kTitleNoticeEntry).find("ロビーサービス"), std::string::npos);
}

TEST_F(NetworkMenuTest, ThePadsPickACodeFromTheGridAndGoBackWithBrake) {
    OpenCodePage();
    Tap(kKeyDown);  // the grid's first character, 0
    Tap(kKeyRight);
    Tap(kKeyEnter);  // 1
    Tap(kKeyDown);
    Tap(kKeyLeft);
    Tap(kKeyEnter);  // the second row's first: 8
    TapTimes(kKeyEnter, 3);
    EXPECT_EQ(menu->EntryText(kCodeLine), "コード：188 88_");
    Tap(kKeyBackSpace);  // Brake on the grid takes one off
    EXPECT_EQ(menu->enteredCode, "1888");
    TapTimes(kKeyEnter, 2);
    // The last character moves on to joining.
    EXPECT_EQ(menu->enteredCode, "188888");
    EXPECT_EQ(menu->cursor, kJoinCodeEntry);
    Tap(kKeyBackSpace);  // off the grid, Brake goes back
    EXPECT_EQ(sceneState, NetworkMenu);
    Tap(kKeyBackSpace);
    EXPECT_EQ(sceneState, Title);
}

TEST_F(NetworkMenuTest, AGameOnThisNetworkIsListedAndJoinedFromItsLine) {
    ASSERT_TRUE(StartNetwork());
    std::string error;
    std::unique_ptr<NetEndpoint> host;
    int port = 0;
    const std::span<const std::uint8_t> prefix(kInviteMagic, sizeof kInviteMagic);
    for (int candidate = 39671; candidate < 39691 && !host; ++candidate)
        if (auto door = OpenDoorHostEndpoint(port = candidate, 8, prefix, error))
            host = std::make_unique<InviteHostEndpoint>(std::move(door), NetAddress{}, "den", [] { return 0; });
    ASSERT_TRUE(host) << error;
    // The test's search asks the host's port on the loopback address.
    menu->lanTarget = NetAddress{kLoopbackIp, static_cast<std::uint16_t>(port)};
    TapTimes(kKeyUp, 2);
    Tap(kKeyEnter);
    TapTimes(kKeyDown, 2);
    Tap(kKeyEnter);
    ASSERT_EQ(sceneState, LanGames);
    NetEvent event;
    for (int frame = 0; frame < 300 && menu->EntryText(2).empty(); ++frame) {
        game.Frame();
        while (host->Poll(event)) {
        }
    }
    EXPECT_EQ(menu->EntryText(2), "den　1台");
    Tap(kKeyDown);  // from back round to the first game
    EXPECT_EQ(menu->cursor, 2);
    Tap(kKeyEnter);
    EXPECT_TRUE(InNetworkGame());
    EXPECT_EQ(sceneState, SushiSelect);
    StopNetworkGame();
    StopNetwork();
}
