// The game in a network game, headless, with the other machine played by the
// test over a simulated network: the host's course page and the network sushi
// page show and change the lobby, the start sets the race up on both sides,
// and a refusal or a host that leaves brings a guest back to its title page.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "app/command_line.h"
#include "app/game.h"
#include "app/network_play.h"
#include "app/network_race.h"
#include "app/pad_notices.h"
#include "menu_fixture.h"
#include "net/course_package.h"
#include "net/invite_link.h"
#include "net/lobby_guest.h"
#include "net/lobby_host.h"
#include "net/local_hello.h"
#include "net/machine_name_file.h"
#include "net/network_lobby.h"
#include "platform/network/port_mapping.h"
#include "platform/network/simulated_network.h"
#include "race/course_file_reader.h"
#include "platform/text/text.h"
#include "media/font.h"

namespace {
// Entries of the network sushi page.
constexpr int kCourseLine = 2;
constexpr int kPingLine = 8;
constexpr int kMachineLine = 16;
constexpr int kStatusLine = 20;
constexpr int kSeatEntry = 21;
constexpr int kSushiEntry = 25;
constexpr int kSteeringEntry = 29;
constexpr int kActionEntry = 33;
constexpr int kNameEntry = 34;
constexpr int kRouterLine = 35;
constexpr int kTitleNotice = 5;
// Default accelerate keys of players 1 and 2.
constexpr int kPlayer1Accelerate = 44;
constexpr int kPlayer2Accelerate = 47;

using Kind = SeatRequestMessage::Kind;

// The host's home router as the test has it answer, at any moment.
class TestRouter final : public PortMapping {
public:
    explicit TestRouter(std::shared_ptr<PortMappingState> state) : state_(std::move(state)) {}
    NetAddress Public() const override { return *state_ == PortMappingState::Mapped ? kOpened : NetAddress{}; }
    PortMappingState State() const override { return *state_; }
    std::string Note() const override { return *state_ == PortMappingState::Mapped ? "NAT-PMP" : ""; }
    static constexpr NetAddress kOpened{0xCB00710Bu, 27961};  // 203.0.113.11:27961

private:
    std::shared_ptr<PortMappingState> state_;
};
}  // namespace

class NetworkPagesTest : public MenuTest {
protected:
    // The game is network machine 0, the test's machine 1.
    void Connect(bool gameHosts, HelloMessage testHello, bool connected = true) {
        std::unique_ptr<NetEndpoint> gameEnd = Network().AddMachine();
        otherEnd = network->AddMachine();
        if (connected) network->Connect(0, 1);
        StartNetworkGameOn(std::move(gameEnd), gameHosts, "the game", NowMilliseconds());
        if (gameHosts) guest = std::make_unique<LobbyGuest>(*otherEnd, testHello, NowMilliseconds());
        else host = std::make_unique<LobbyHost>(*otherEnd, testHello);
        // A host names its course from the start: the game's first.
        if (host) host->SetCourse(CCourse::GetInstance()->courses[0].fileHash, "回転", 7);
        Frames(3);
    }
    // A new network each time, after whatever used the last one.
    SimulatedNetwork& Network() {
        StopNetworkGame();
        guest.reset();
        host.reset();
        otherEnd.reset();
        network = std::make_unique<SimulatedNetwork>();
        return *network;
    }
    void Connect(bool gameHosts) { Connect(gameHosts, LocalHello(GameVersion(), "test machine", ShippedCourseFiles())); }

    // Game frames, each followed by the test's machine.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            game.Frame();
            if (!otherEnd) continue;
            const std::int64_t now = NowMilliseconds();
            NetEvent event;
            while (otherEnd->Poll(event)) {
                if (guest) guest->Handle(event, now);
                else host->Handle(event, now);
            }
            if (guest) guest->Update(now);
            else host->Update(now);
        }
    }
    void Press(int scanCode) {
        game.Hold(scanCode);
        Frames(1);
        game.Release(scanCode);
        Frames(2);
    }
    void PressTimes(int scanCode, int times) {
        for (int i = 0; i < times; ++i) Press(scanCode);
    }
    // Right walks the seats of a row, Down the rows of a seat and then the line below.
    void MoveCursorTo(int entry) {
        auto column = [](int e) { return e == kActionEntry ? -1 : (e - kSeatEntry) % 4; };
        for (int i = 0; i < 20 && menu->cursor != entry; ++i) {
            const bool turn = column(entry) != -1 && column(menu->cursor) != column(entry) && menu->cursor != kActionEntry;
            Press(turn ? kKeyRight : kKeyDown);
        }
        ASSERT_EQ(menu->cursor, entry);
    }
    void TearDown() override {
        StopNetworkGame();
        MenuTest::TearDown();
    }

    std::unique_ptr<SimulatedNetwork> network;
    std::unique_ptr<NetEndpoint> otherEnd;
    std::unique_ptr<LobbyGuest> guest;
    std::unique_ptr<LobbyHost> host;
};

TEST_F(NetworkPagesTest, TheHostChoosesTheCourseAndSeatsAndStartsForEveryone) {
    Connect(true);
    ASSERT_EQ(sceneState, CourseSelect) << "the host starts on its course page";
    ASSERT_EQ(guest->GetState(), LobbyGuest::State::InLobby);
    EXPECT_EQ(guest->Machine(), 1);
    EXPECT_EQ(guest->Lobby().machines[0].name, "the game");
    // Cups are one machine's own: the line offers the courses alone.
    EXPECT_EQ(menu->entries[6].content->maxIndex + 1, course->ListedCourseCount());

    // The course and laps reach the guest as they are chosen.
    Press(kKeyRight);
    Press(kKeyDown);
    Press(kKeyLeft);
    EXPECT_EQ(guest->Lobby().courseHash, course->courses[1].fileHash);
    EXPECT_EQ(guest->Lobby().laps, static_cast<int>(course->race.lapCount) - 1);
    const int laps = guest->Lobby().laps;
    Press(kKeyDown);
    Press(kKeyEnter);
    ASSERT_EQ(sceneState, SushiSelect);
    ASSERT_EQ(menu->entries.size(), 36u);
    EXPECT_EQ(menu->EntryText(kCourseLine), "コース　富士　　周回数　" + std::to_string(laps));

    // Player 2 takes seat 0 with their own key, then moves to seat 1 and
    // picks squid, handle steering; Enter gives seat 0 to player 1.
    Press(kPlayer2Accelerate);
    EXPECT_EQ(CurrentNetworkLobby()->SeatPlayer(0), 1);
    MoveCursorTo(kSeatEntry + 1);
    Press(kPlayer2Accelerate);
    EXPECT_EQ(CurrentNetworkLobby()->SeatPlayer(1), 1);
    EXPECT_EQ(CurrentNetworkLobby()->SeatPlayer(0), -1);
    EXPECT_EQ(menu->EntryText(kSeatEntry), "参加する");
    EXPECT_EQ(menu->EntryText(kSeatEntry + 1), "プレイヤー2");
    MoveCursorTo(kSeatEntry);
    Press(kKeyEnter);
    EXPECT_EQ(menu->EntryText(kSeatEntry), "プレイヤー1");
    MoveCursorTo(kSushiEntry + 1);
    Press(kKeyEnter);
    EXPECT_EQ(menu->EntryText(kSushiEntry + 1), "イカ");
    MoveCursorTo(kSteeringEntry + 1);
    Press(kKeyEnter);
    EXPECT_EQ(menu->EntryText(kSteeringEntry + 1), "ハンドル");

    // The guest's seat and readiness show live.
    guest->Request({Kind::Claim, 2, 3, true});
    Frames(3);
    EXPECT_EQ(menu->EntryText(kSeatEntry + 2), "test machine");
    EXPECT_EQ(menu->EntryText(kPingLine + 2), "0ms");
    EXPECT_EQ(menu->EntryText(kSushiEntry + 2), "タコ");
    EXPECT_EQ(menu->EntryText(kMachineLine + 1), "test machine　準備中");
    MoveCursorTo(kActionEntry);
    Press(kKeyEnter);
    EXPECT_EQ(sceneState, SushiSelect) << "the guest is not ready";
    guest->SetReady(true);
    Frames(3);
    EXPECT_EQ(menu->EntryText(kMachineLine + 1), "test machine　準備OK");
    EXPECT_EQ(menu->EntryText(kStatusLine), "全員の準備ができました");

    // A computer in seat 3, stepped from weak to medium.
    MoveCursorTo(kSteeringEntry + 3);
    PressTimes(kKeyEnter, 2);
    EXPECT_EQ(menu->EntryText(kSeatEntry + 3), "COM中");
    // The guest may not touch it, nor the host's seat.
    guest->Request({Kind::Choose, 3, 0, false});
    guest->Request({Kind::Release, 1, 0, true});
    Frames(3);
    EXPECT_EQ(menu->EntryText(kSeatEntry + 1), "プレイヤー2");

    MoveCursorTo(kActionEntry);
    game.Hold(kKeyEnter);
    Frames(1);
    game.Release(kKeyEnter);
    ASSERT_EQ(sceneState, RaceSetup);
    std::optional<NetworkRaceStart> start = TakeNetworkRaceStart();
    ASSERT_TRUE(start);
    EXPECT_FALSE(TakeNetworkRaceStart()) << "taken once";
    EXPECT_EQ(start->localMachine, 0);
    EXPECT_EQ(start->peerOfMachine, (std::array<int, kMaxMachines>{-1, 1, -1, -1}));
    EXPECT_EQ(start->localPlayerOfSeat, (std::array<int, kSeatCount>{0, 1, -1, -1}));
    EXPECT_EQ(start->start.courseHash, course->courses[1].fileHash);
    EXPECT_EQ(start->start.laps, laps);
    EXPECT_EQ(start->start.seats[0], (LobbySeat{0, SeatDriver::Player, 0, true}));
    EXPECT_EQ(start->start.seats[1], (LobbySeat{0, SeatDriver::Player, 2, false}));
    EXPECT_EQ(start->start.seats[2], (LobbySeat{1, SeatDriver::Player, 3, true}));
    EXPECT_EQ(start->start.seats[3].driver, SeatDriver::ComMedium);
    EXPECT_TRUE(NetworkRaceRunning());

    // The race is set up as the local sushi page sets one up.
    EXPECT_EQ(course->race.courseIndex, 1);
    EXPECT_EQ(static_cast<int>(course->race.lapCount), laps);
    EXPECT_EQ(course->race.raceSeed, static_cast<std::uint32_t>(start->start.seed));
    const int sushi[kSeatCount] = {0, 2, 3, start->start.seats[3].sushi};
    const SeatDriver drivers[kSeatCount] = {SeatDriver::Player, SeatDriver::Player, SeatDriver::Player, SeatDriver::ComMedium};
    for (int seat = 0; seat < kSeatCount; ++seat) {
        EXPECT_EQ(course->race.sushiType[seat], sushi[seat]) << seat;
        EXPECT_EQ(course->race.seatDriver[seat], drivers[seat]) << seat;
    }
    EXPECT_FALSE(course->IsSeatFreeSteering(1));
    EXPECT_TRUE(course->IsSeatFreeSteering(2));
    EXPECT_TRUE(course->IsSeatFreeSteering(3));

    Frames(2);
    const std::optional<StartMessage> arrived = guest->TakeStart();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(*arrived, start->start);

    // After the results the host is back on its course page, and the lobby open again.
    sceneState = ResultSetup;
    Frames(2);
    EXPECT_EQ(menu->EntryText(22), "ロビーへ戻る");
    Press(kKeyEnter);
    EXPECT_EQ(sceneState, CourseSelect);
    EXPECT_FALSE(NetworkRaceRunning());
}

// A start asked for between frames (as a tool driving the game does) takes
// the game to the race before the lobby is read again, so it stays closed.
TEST_F(NetworkPagesTest, AStartBetweenFramesKeepsTheLobbyClosed) {
    Connect(true);
    guest->Request({Kind::Claim, 1, 0, true});
    guest->SetReady(true);
    Frames(3);
    ASSERT_TRUE(CurrentNetworkLobby()->CanStart());
    ASSERT_TRUE(CurrentNetworkLobby()->StartRace());
    Frames(1);
    EXPECT_EQ(sceneState, RaceCountdown);
    EXPECT_TRUE(NetworkRaceRunning());
    EXPECT_TRUE(NetworkRaceUnderWay());
}

TEST_F(NetworkPagesTest, AGuestFollowsTheLobbyOnItsSushiPage) {
    Connect(false, LocalHello(GameVersion(), "host machine", ShippedCourseFiles()), false);
    ASSERT_EQ(sceneState, SushiSelect);
    EXPECT_EQ(menu->EntryText(kStatusLine).rfind("ホストに接続しています", 0), 0u) << menu->EntryText(kStatusLine);
    EXPECT_EQ(menu->EntryText(kSeatEntry), "");
    network->Connect(0, 1);
    Frames(3);
    // Readiness is not offered before a seat is taken, nor given.
    EXPECT_EQ(menu->EntryText(kStatusLine), "参加する席を選んでください");
    EXPECT_EQ(menu->EntryText(kActionEntry), "");
    EXPECT_EQ(menu->EntryText(kMachineLine + 1), "the game　見学");
    MoveCursorTo(kActionEntry);
    Press(kKeyEnter);
    EXPECT_FALSE(host->Lobby().machines[1].ready);
    CurrentNetworkLobby()->SetReady(true);
    Frames(3);
    EXPECT_FALSE(host->Lobby().machines[1].ready);
    MoveCursorTo(kSeatEntry);

    host->SetCourse(CCourse::GetInstance()->courses[2].fileHash, "箱庭", 3);
    host->Request({Kind::Claim, 0, 0, true});
    Frames(3);
    EXPECT_EQ(menu->EntryText(kCourseLine), "コース　箱庭　　周回数　3");
    EXPECT_EQ(menu->EntryText(kSeatEntry), "host machine");
    EXPECT_EQ(menu->EntryText(kPingLine), "ホスト");

    // Player 1 takes seat 1; the host's seat and a free seat's steering are not the guest's.
    MoveCursorTo(kSeatEntry + 1);
    Press(kPlayer1Accelerate);
    EXPECT_EQ(host->Lobby().seats[1].owner, 1);
    EXPECT_EQ(menu->EntryText(kStatusLine), "準備ができたら「準備OK」を押してください");
    EXPECT_EQ(menu->EntryText(kActionEntry), "準備OK");
    EXPECT_EQ(menu->EntryText(kMachineLine + 1), "the game　準備中");
    MoveCursorTo(kSeatEntry + 2);
    MoveCursorTo(kSteeringEntry + 2);
    Press(kKeyEnter);
    EXPECT_FALSE(host->Lobby().seats[2].Taken());
    MoveCursorTo(kSteeringEntry + 3);
    MoveCursorTo(kSeatEntry + 3);
    MoveCursorTo(kSeatEntry);
    Press(kKeyEnter);
    EXPECT_EQ(host->Lobby().seats[0].owner, 0);

    MoveCursorTo(kActionEntry);
    Press(kKeyEnter);
    EXPECT_TRUE(host->Lobby().machines[1].ready);
    EXPECT_EQ(menu->EntryText(kActionEntry), "準備を取り消す");
    ASSERT_TRUE(host->Start(77));
    Frames(1);
    // The start arrives before the scene runs: the race is set up and begun in the same frame.
    ASSERT_EQ(sceneState, RaceCountdown);
    EXPECT_TRUE(NetworkRaceUnderWay());
    const NetworkRaceStart* start = CurrentNetworkRaceStart();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->localMachine, 1);
    EXPECT_EQ(start->peerOfMachine, (std::array<int, kMaxMachines>{1, -1, -1, -1}));
    EXPECT_EQ(start->localPlayerOfSeat, (std::array<int, kSeatCount>{-1, 0, -1, -1}));
    EXPECT_EQ(start->start.seed, 77u);
    EXPECT_EQ(course->race.courseIndex, 2);
    EXPECT_EQ(course->race.lapCount, 3u);

    // After the results a guest goes back to the seats (the race itself,
    // which waits for the host's inputs, is set aside).
    DropNetworkRace();
    sceneState = ResultSetup;
    Frames(2);
    Press(kKeyEnter);
    EXPECT_EQ(sceneState, SushiSelect);
    EXPECT_EQ(menu->entries.size(), 36u);
}

TEST_F(NetworkPagesTest, AGuestIsSentBackToItsTitlePageWithTheReason) {
    HelloMessage otherCourses = LocalHello(GameVersion(), "host", ShippedCourseFiles());
    otherCourses.courseHashes[0] ^= 1;
    const struct {
        const char* what;
        HelloMessage hostHello;
        bool hostLeaves;
        const char* words;
    } cases[] = {
        {"refused", otherCourses, false, "参加できませんでした: コース1のファイルが違います"},
        {"host leaves", LocalHello(GameVersion(), "host", ShippedCourseFiles()), true, "ネットワーク対戦が終わりました: ホストがゲームを抜けました"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connect(false, c.hostHello);
        if (c.hostLeaves) {
            ASSERT_EQ(sceneState, SushiSelect);
            host->Leave();
        }
        Frames(3);
        ASSERT_EQ(sceneState, Title);
        EXPECT_FALSE(InNetworkGame());
        EXPECT_EQ(menu->EntryText(kTitleNotice), c.words);
        // Any key puts it away.
        Press(kKeyDown);
        EXPECT_EQ(menu->EntryText(kTitleNotice), "");
    }
}

TEST_F(NetworkPagesTest, TheTitleNoticeFadesByItself) {
    EndNetworkGame("gone");
    game.RunFrames(2);
    ASSERT_EQ(sceneState, Title);
    EXPECT_EQ(menu->EntryText(kTitleNotice), "gone");
    game.RunFrames(8 * 60 + 2);
    EXPECT_EQ(menu->EntryText(kTitleNotice), "");
    // No notice, no extra entry.
    Press(kKeyEnter);
    Press(kKeyBackSpace);
    EXPECT_EQ(sceneState, Title);
    EXPECT_EQ(menu->entries.size(), 7u);
}

// The gold frame's inner line runs at x = 18..942, y = 30..570; the logo
// ends at y = 316 and "ゲーム開始" begins at y = 400.
TEST_F(NetworkPagesTest, TheTitleNoticeStandsInsideTheFrameBetweenTheLogoAndTheChoices) {
    const std::string longest =
        "このマシン（マシン2「とても長い名前のマシンです」）はホストと同期がずれ、フレーム119でレースを外れました。"
        "リプレイを Data/Replay/last.zrp に保存しました";
    const struct {
        const char* what;
        std::string notice;
        bool whole;  // shown whole, or cut with "…" after three lines
    } cases[] = {
        {"one line", "ネットワーク対戦が終わりました: the host left the game", true},
        {"two lines", longest, true},
        {"too long for three", longest + longest + longest, false},
    };
    const int font = CFont::GetInstance()->fontHandles[PanelSmallFont];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndNetworkGame(c.notice);
        game.RunFrames(2);
        ASSERT_EQ(sceneState, Title);
        EXPECT_EQ(menu->EntryText(kTitleNotice), c.notice);
        std::string shown;
        int lines = 0;
        for (const LoggedCall& call : game.LastFrameCalls()) {
            if (call.name != "DrawTextWithFont" || call.args[1] < 300 || call.args[1] >= 400) continue;
            const int x = static_cast<int>(call.args[0]);
            const int y = static_cast<int>(call.args[1]);
            const int width = MeasureTextWidthWithFont(call.text, static_cast<int>(call.text.size()), font);
            EXPECT_GE(x, 30) << call.text;
            EXPECT_LE(x + width, 930) << call.text;
            EXPECT_GE(y, 318) << call.text;
            EXPECT_LE(y + 22, 398) << call.text;
            shown += call.text;
            lines += 1;
        }
        EXPECT_LE(lines, 3);
        std::string spaceless = c.notice;
        std::erase(spaceless, ' ');
        std::erase(shown, ' ');
        if (c.whole) {
            EXPECT_EQ(shown, spaceless);
        } else {
            ASSERT_TRUE(shown.ends_with("…")) << shown;
            EXPECT_EQ(spaceless.rfind(shown.substr(0, shown.size() - std::string("…").size()), 0), 0u) << shown;
        }
        for (const LoggedCall& call : game.LastFrameCalls())
            if (call.name == "DrawRectangle" && call.args[1] > 300 && call.args[1] < 400) {
                EXPECT_GE(call.args[0], 20);
                EXPECT_LE(call.args[2], 940);
                EXPECT_LE(call.args[3], 398) << "the band stops above the choices";
            }
        Press(kKeyDown);
    }
}

// The game hosts; the test's guest leaves the lobby or the race, saying
// goodbye or dropping its connection: the host's screen says so, once.
TEST_F(NetworkPagesTest, TheHostIsToldWhenAGuestLeaves) {
    const struct {
        const char* what;
        bool inRace;
        bool saysGoodbye;
        const char* notice;
    } cases[] = {
        {"lobby, goodbye", false, true, "マシン2「test machine」がゲームを抜けました"},
        {"lobby, dropped", false, false, "マシン2「test machine」との接続が切れました"},
        {"race, goodbye", true, true, "マシン2「test machine」がレースを抜けました。COMが代わりに走ります"},
        {"race, dropped", true, false, "マシン2「test machine」との接続が切れました。COMが代わりに走ります"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connect(true);
        ASSERT_EQ(guest->GetState(), LobbyGuest::State::InLobby);
        if (c.inRace) {
            guest->Request({Kind::Claim, 1, 0, true});
            guest->SetReady(true);
            CurrentNetworkLobby()->ClaimSeat(0, 0);
            Frames(3);
            ASSERT_TRUE(CurrentNetworkLobby()->StartRace());
            Frames(3);
            ASSERT_TRUE(NetworkRaceUnderWay());
        }
        EXPECT_TRUE(CurrentPadNotices().Texts().empty());
        if (c.saysGoodbye) guest->Leave();
        else otherEnd->Disconnect(0);
        Frames(3);
        EXPECT_EQ(CurrentPadNotices().Texts(), std::vector<std::string>{c.notice});
        Frames(3);
        EXPECT_EQ(CurrentPadNotices().Texts().size(), 1u) << "told once";
        EXPECT_TRUE(InNetworkGame()) << "the host plays on";
        EXPECT_EQ(NetworkRaceUnderWay(), c.inRace);
        game.RunFrames(6 * 60);  // the notices go
        DropNetworkRace();
    }
}

// The host handed the game's racer to the computer (the game was not heard
// from): the game leaves the race for its title page saying so, still in the
// network game, and its start leads back to the seats.
TEST_F(NetworkPagesTest, AGuestLeftOutOfARaceWaitsInTheGameOnItsTitlePage) {
    Connect(false, LocalHello(GameVersion(), "host machine", ShippedCourseFiles()));
    CurrentNetworkLobby()->ClaimSeat(1, 0);
    CurrentNetworkLobby()->SetReady(true);
    Frames(3);
    ASSERT_TRUE(host->Start(9));
    Frames(2);
    ASSERT_TRUE(NetworkRaceUnderWay());
    otherEnd->Send(host->PeerOfMachine(1), kReliableChannel, EncodeNetMessage(HandOverMessage{0b0010, 30}), true);
    Frames(3);
    ASSERT_EQ(sceneState, Title);
    EXPECT_FALSE(NetworkRaceUnderWay());
    EXPECT_TRUE(InNetworkGame()) << "the host races on; this machine waits for the next race";
    EXPECT_EQ(menu->EntryText(kTitleNotice),
              "このマシンの入力がホストに3秒間届かず、レースから外されました。COMが代わりに走っています");
    host->RaceOver();
    Frames(2);
    Press(kKeyEnter);
    EXPECT_EQ(sceneState, SushiSelect);
    EXPECT_EQ(menu->EntryText(kSeatEntry + 1), "プレイヤー1") << "its seat kept";
}

// On the network sushi page, beside the ready line, players name their
// machine with the keyboard; the name is kept for the next game and every
// machine's lobby shows it. An empty name goes back to the account name.
TEST_F(NetworkPagesTest, PlayersNameTheirMachineWithTheKeyboard) {
    constexpr int kShift = 0x2A, kK = 0x25, kI = 0x17, kT = 0x14, kMinus = 0x0C, kOne = 0x02, kSpace = 0x39, kA = 0x1E;
    for (const bool gameHosts : {true, false}) {
        SCOPED_TRACE(gameHosts ? "the host" : "a guest");
        sandbox.WriteFile(kMachineNamePath, "");
        Connect(gameHosts);
        if (gameHosts) {
            sceneState = SushiSelectSetup;
            Frames(2);
        }
        ASSERT_EQ(sceneState, SushiSelect);
        auto seenElsewhere = [&] {
            const LobbyMessage& lobby = gameHosts ? guest->Lobby() : host->Lobby();
            return lobby.machines[gameHosts ? 0 : 1].name;
        };
        MoveCursorTo(kActionEntry);
        Press(kKeyRight);
        ASSERT_EQ(menu->cursor, kNameEntry);
        EXPECT_EQ(menu->EntryText(kNameEntry), "名前：the game");
        Press(kKeyEnter);
        EXPECT_EQ(menu->EntryText(kNameEntry), "名前：the game_");
        EXPECT_EQ(menu->EntryText(kStatusLine), "名前を入力　Enter：決定　BackSpace：一字消す");
        PressTimes(kKeyBackSpace, 9);
        EXPECT_EQ(menu->EntryText(kNameEntry), "名前：_");
        game.Hold(kShift);
        Press(kK);
        game.Release(kShift);
        for (int key : {kI, kT}) Press(key);
        game.Hold(kShift);
        Press(kMinus);
        game.Release(kShift);
        for (int key : {kOne, kSpace, kA}) Press(key);
        // A player's own accelerate key (z) types too, and takes no seat.
        Press(kPlayer1Accelerate);
        EXPECT_EQ(menu->EntryText(kNameEntry), "名前：Kit_1 az_");
        EXPECT_EQ(CurrentNetworkLobby()->SeatPlayer(menu->cursor), -1);
        EXPECT_EQ(seenElsewhere(), "the game") << "kept only with Enter";
        Press(kKeyEnter);
        EXPECT_EQ(menu->EntryText(kNameEntry), "名前：Kit_1 az");
        EXPECT_EQ(seenElsewhere(), "Kit_1 az");
        EXPECT_EQ(sandbox.ReadFile(kMachineNamePath), "Kit_1 az\n");
        EXPECT_EQ(LoadMachineName(), "Kit_1 az") << "the next game's name";
        EXPECT_EQ(sceneState, SushiSelect) << "Enter kept the name and did nothing else";

        // Nothing typed: the account name again.
        Press(kKeyEnter);
        PressTimes(kKeyBackSpace, 10);
        Press(kKeyEnter);
        EXPECT_EQ(seenElsewhere(), CleanMachineName(SystemUserName()));
        EXPECT_EQ(sandbox.ReadFile(kMachineNamePath), "");
    }
}

TEST_F(NetworkPagesTest, TheRaceHearsOnlyItsOwnTraffic) {
    Connect(true);
    ASSERT_EQ(guest->GetState(), LobbyGuest::State::InLobby);
    NetEndpoint* race = NetworkRaceEndpoint();
    ASSERT_NE(race, nullptr);
    NetEvent event;
    ASSERT_TRUE(race->Poll(event));
    EXPECT_EQ(event.type, NetEventType::Connected) << "connections reach the race too";
    EXPECT_FALSE(race->Poll(event)) << "the lobby's own messages do not";

    // What the race sends goes out on the real endpoint.
    const std::uint8_t bytes[] = {kInputMessageKind, 1, 2};
    race->Send(1, kInputChannel, bytes, false);
    ASSERT_TRUE(otherEnd->Poll(event));
    EXPECT_EQ(event.data, std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));

    InputMessage inputs;
    inputs.seats.push_back({2, 0, {WireControls{1, 0}}});
    const std::vector<std::vector<std::uint8_t>> sent = {
        EncodeNetMessage(inputs), EncodeNetMessage(ReadyMessage{true}), EncodeNetMessage(StateHashMessage{60, 99}),
        EncodeNetMessage(HandOverMessage{4, 120}), EncodeNetMessage(LeaveMessage{})};
    for (const auto& bytes : sent) otherEnd->Send(0, kReliableChannel, bytes, true);
    Frames(1);
    for (std::size_t k : {0u, 2u, 3u, 4u}) {
        ASSERT_TRUE(race->Poll(event)) << k;
        EXPECT_EQ(event.data, sent[k]);
    }
    EXPECT_FALSE(race->Poll(event));
    EXPECT_FALSE(CurrentNetworkLobby()->Lobby()->machines[1].present) << "the goodbye reached the lobby as well";

}

TEST(NetworkGameStart, ANetworkThatCannotBeOpenedEndsTheGameWithOneLine) {
    Sandbox sandbox;
    SetBackend(Backend::Headless);
    ASSERT_TRUE(StartNetwork());
    std::string error;
    std::unique_ptr<NetEndpoint> taken;
    int port = 0;
    for (int candidate = 39511; candidate < 39531 && !taken; ++candidate) taken = OpenHostEndpoint(port = candidate, 3, error);
    ASSERT_TRUE(taken) << error;
    CommandLine options;
    options.host = true;
    options.port = port;
    testing::internal::CaptureStderr();
    const int status = RunGame(options);
    const std::string errors = testing::internal::GetCapturedStderr();
    taken.reset();
    StopNetwork();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(errors, "zarnetto: cannot listen on UDP port " + std::to_string(port) + "\n");
    EXPECT_FALSE(InNetworkGame());
}

TEST_F(NetworkPagesTest, AGuestJoinsTheGameOverUdp) {
    std::string error;
    int port = 0;
    for (int candidate = 39541; candidate < 39561 && !InNetworkGame(); ++candidate)
        if (StartNetworkGame(true, "", port = candidate, error)) break;
    ASSERT_TRUE(InNetworkGame()) << error;
    ASSERT_TRUE(StartNetwork());
    otherEnd = OpenClientEndpoint("127.0.0.1", port, error);
    ASSERT_TRUE(otherEnd) << error;
    guest = std::make_unique<LobbyGuest>(*otherEnd, LocalHello(GameVersion(), "udp guest", ShippedCourseFiles()), NowMilliseconds());
    for (int i = 0; i < 400 && guest->GetState() != LobbyGuest::State::InLobby; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(guest->GetState(), LobbyGuest::State::InLobby);
    EXPECT_EQ(guest->Lobby().machines[0].name, CleanMachineName(SystemUserName()));
    ASSERT_NE(CurrentNetworkLobby()->Lobby(), nullptr);
    EXPECT_EQ(CurrentNetworkLobby()->Lobby()->machines[1].name, "udp guest");
    StopNetworkGame();
    for (int i = 0; i < 400 && guest->GetState() != LobbyGuest::State::HostGone; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(guest->GetState(), LobbyGuest::State::HostGone);
    EXPECT_EQ(guest->Reason(), "the host left the game");
    guest.reset();
    otherEnd.reset();
    StopNetwork();
}

TEST_F(NetworkPagesTest, AStrangersPacketsNeverReachTheRaceNorKeepItsConnection) {
    Connect(true);
    ASSERT_EQ(guest->GetState(), LobbyGuest::State::InLobby);
    // A third connection that never says hello.
    std::unique_ptr<NetEndpoint> stranger = network->AddMachine();
    network->Connect(0, 2);
    Frames(1);
    NetEndpoint* race = NetworkRaceEndpoint();
    ASSERT_NE(race, nullptr);
    NetEvent event;
    while (race->Poll(event)) {
    }

    // The guest's inputs, then a frame's worth of a stranger's flood: the
    // guest's packet is the one the race gets.
    InputMessage inputs;
    inputs.seats.push_back({2, 0, {WireControls{1, 0}}});
    const std::vector<std::uint8_t> guestInputs = EncodeNetMessage(inputs);
    otherEnd->Send(0, kInputChannel, guestInputs, false);
    for (int i = 0; i < 2000; ++i) stranger->Send(0, kInputChannel, guestInputs, false);
    Frames(1);
    ASSERT_TRUE(race->Poll(event));
    EXPECT_EQ(event.peer, 1);
    EXPECT_EQ(event.data, guestInputs);
    EXPECT_FALSE(race->Poll(event)) << "nothing of the stranger's";

    // However busy it keeps, a connection that never said hello is let go.
    bool dropped = false;
    for (int frame = 0; frame < 300 && !dropped; ++frame) {
        stranger->Send(0, kInputChannel, guestInputs, false);
        Frames(1);
        while (stranger->Poll(event)) dropped = dropped || event.type == NetEventType::Disconnected;
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(guest->GetState(), LobbyGuest::State::InLobby);
}

TEST_F(NetworkPagesTest, AMachineOutOfStepWithTheHostIsNamedOnEveryScreen) {
    // The game joins the test's host with a third machine, also the test's.
    Connect(false, LocalHello(GameVersion(), "host machine", ShippedCourseFiles()));
    std::unique_ptr<NetEndpoint> thirdEnd = network->AddMachine();
    network->Connect(1, 2);
    LobbyGuest third(*thirdEnd, LocalHello(GameVersion(), "third machine", ShippedCourseFiles()), NowMilliseconds());
    auto framesWithThird = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Frames(1);
            NetEvent event;
            while (thirdEnd->Poll(event)) third.Handle(event, NowMilliseconds());
            third.Update(NowMilliseconds());
        }
    };
    framesWithThird(3);
    ASSERT_EQ(third.GetState(), LobbyGuest::State::InLobby);
    CurrentNetworkLobby()->ClaimSeat(1, 0);
    CurrentNetworkLobby()->SetReady(true);
    third.Request({Kind::Claim, 2, 0, true});
    third.SetReady(true);
    framesWithThird(3);
    ASSERT_TRUE(host->Start(5));
    framesWithThird(1);
    ASSERT_TRUE(NetworkRaceUnderWay());
    ASSERT_EQ(CurrentNetworkRaceStart()->localMachine, 1);

    // The host found the third machine out of step: the game says which.
    const int gamePeer = host->PeerOfMachine(1);
    otherEnd->Send(gamePeer, kReliableChannel, EncodeNetMessage(OutOfStepMessage{2, 59}), true);
    framesWithThird(2);
    const std::vector<std::string> notices = CurrentPadNotices().Texts();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "マシン3「third machine」は同期がずれ、フレーム59でレースを外れました。COMが代わりに走ります");
    EXPECT_TRUE(NetworkRaceUnderWay()) << "the game races on";

    // Then the game itself: it leaves, naming itself and the frame.
    otherEnd->Send(gamePeer, kReliableChannel, EncodeNetMessage(OutOfStepMessage{1, 119}), true);
    framesWithThird(3);
    ASSERT_EQ(sceneState, Title);
    EXPECT_FALSE(InNetworkGame());
    EXPECT_EQ(menu->EntryText(kTitleNotice),
              "このマシン（マシン2「the game」）はホストと同期がずれ、フレーム119でレースを外れました。"
              "リプレイを Data/Replay/last.zrp に保存しました");
}

// A guest sent another course than the host named refuses it, says why and
// offers no readiness; the right one is kept by its hash and raced on.
TEST_F(NetworkPagesTest, AGuestShowsWhyItRefusedTheHostsCourseAndKeepsTheRightOne) {
    Connect(false);
    std::ifstream in(std::string(ZARNETTO_SOURCE_DIR) + "/Data/Course/O-lane.scsd", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The friend's course: the game's first with a line more, so no machine has it.
    CoursePackage course{text + "\n", {}};
    const std::uint64_t hash = HashCourseText(course.courseText);
    CoursePackage other{text + "\n\n", {}};
    auto sent = std::make_shared<const std::vector<std::uint8_t>>(EncodeCoursePackage(other).value());
    host->SetCourseSource([&sent](std::uint64_t) { return sent; });
    host->SetCourse(hash, "友達のコース", 2);
    Frames(10);
    EXPECT_EQ(menu->EntryText(kCourseLine), "コース　友達のコース　　周回数　2");
    EXPECT_EQ(menu->EntryText(kStatusLine), "コース受信失敗：送られたコースが選ばれたコースと違います");
    EXPECT_EQ(menu->EntryText(kActionEntry), "");
    EXPECT_EQ(host->Lobby().machines[1].course, CourseHolding::Lacks);
    EXPECT_FALSE(std::filesystem::exists(ReceivedCoursePath(hash)));

    // The host goes to another course and comes back with the right file.
    sent = std::make_shared<const std::vector<std::uint8_t>>(EncodeCoursePackage(course).value());
    host->SetCourse(CCourse::GetInstance()->courses[0].fileHash, "回転", 2);
    Frames(5);
    host->SetCourse(hash, "友達のコース", 2);
    Frames(10);
    EXPECT_EQ(host->Lobby().machines[1].course, CourseHolding::Holds);
    EXPECT_EQ(menu->EntryText(kStatusLine), "参加する席を選んでください");
    EXPECT_EQ(menu->EntryText(kMachineLine + 1), "the game　見学");
    EXPECT_TRUE(std::filesystem::exists(ReceivedCoursePath(hash)));
    const int index = CCourse::GetInstance()->FindCourse(hash);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(CCourse::GetInstance()->courses[static_cast<std::size_t>(index)].received);
    EXPECT_GE(index, CCourse::GetInstance()->ListedCourseCount()) << "not listed on the course page";
    std::filesystem::remove_all(ReceivedCourseFolder());
}

// A host met by code shows how its router's port goes, below the machines:
// asking, opened (and where), none, switched off, or no library to ask with;
// nothing where no router is involved. Hosting goes on whatever the router says.
TEST_F(NetworkPagesTest, TheHostsLobbyShowsWhatItsRouterOpened) {
    auto routerState = std::make_shared<PortMappingState>(PortMappingState::Asking);
    const std::string opened = "ルーターがポートを開きました　203.0.113.11:27961（NAT-PMP）";
    const struct {
        const char* what;
        bool mapPort;  // the player's settings let the host ask
        std::function<std::unique_ptr<PortMapping>()> router;
        std::string line;
    } cases[] = {
        {"still asking", true, [&] { return std::make_unique<TestRouter>(routerState); },
         "ルーターにポートを頼んでいます…"},
        {"opened", true, [&] { return std::make_unique<TestRouter>(routerState); }, opened},
        {"none opened", true, [&] { return std::make_unique<TestRouter>(routerState); },
         "ルーターはポートを開きませんでした"},
        {"router = no", false, nullptr, "ルーターにポートを頼まない設定です（router = no）"},
        {"the libraries are missing", true,
         [] {
             PortMappingOptions options;
             options.upnpLibrary = "libzarnetto-no-such-upnp.so.0";
             options.natpmpLibrary = "libzarnetto-no-such-natpmp.so.0";
             return MapPortOnRouter(27960, options);
         },
         "ルーターにポートを頼むライブラリがありません"},
        {"a lobby service on this machine", true, nullptr, ""},
    };
    const int font = CFont::GetInstance()->fontHandles[PanelSmallFont];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *routerState = c.line == opened                            ? PortMappingState::Mapped
                       : c.line == "ルーターはポートを開きませんでした" ? PortMappingState::NotMapped
                                                                    : PortMappingState::Asking;
        // The game hosts through an invite endpoint over the simulated
        // network, which has no datagram door: nothing goes to the service.
        std::unique_ptr<NetEndpoint> gameEnd = Network().AddMachine();
        otherEnd = network->AddMachine();
        network->Connect(0, 1);
        auto invite = std::make_unique<InviteHostEndpoint>(std::move(gameEnd), NetAddress{0x7F000001u, 27961}, "the game",
                                                           NowMilliseconds, InviteOptions{.mapPort = c.mapPort});
        if (c.router) invite->UsePortMapping(c.router());
        StartNetworkGameOn(std::move(invite), true, "the game", NowMilliseconds());
        guest = std::make_unique<LobbyGuest>(*otherEnd, LocalHello(GameVersion(), "test machine", ShippedCourseFiles()),
                                             NowMilliseconds());
        Frames(3);
        ASSERT_EQ(sceneState, CourseSelect);
        Press(kKeyDown);
        Press(kKeyDown);
        Press(kKeyEnter);
        ASSERT_EQ(sceneState, SushiSelect);
        // The missing libraries are found missing on the asking thread.
        for (int wait = 0; wait < 100 && menu->EntryText(kRouterLine) != c.line; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Frames(1);
        }
        EXPECT_EQ(menu->EntryText(kRouterLine), c.line);
        EXPECT_EQ(guest->GetState(), LobbyGuest::State::InLobby) << "hosting goes on";
        if (c.line == "ルーターにポートを頼んでいます…") {
            // The page follows the router's answer.
            *routerState = PortMappingState::Mapped;
            Frames(2);
            EXPECT_EQ(menu->EntryText(kRouterLine), opened);
            EXPECT_EQ(CurrentNetworkLobby()->RouterPort(), "NAT-PMP 203.0.113.11:27961");
        }
        // Drawn between the machines' line (y 405) and the status (y 460),
        // inside the gold frame.
        int drawn = 0;
        for (const LoggedCall& call : game.LastFrameCalls()) {
            if (call.name != "DrawTextWithFont" || call.text != menu->EntryText(kRouterLine) || call.text.empty()) continue;
            drawn += 1;
            const int width = MeasureTextWidthWithFont(call.text, static_cast<int>(call.text.size()), font);
            EXPECT_GE(call.args[0], 30);
            EXPECT_LE(call.args[0] + width, 930);
            EXPECT_GE(call.args[1], 427);
            EXPECT_LE(call.args[1] + 22, 460);
        }
        EXPECT_EQ(drawn, c.line.empty() ? 0 : 1);
    }
}
