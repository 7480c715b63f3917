// A network game on its own, without the game around it: two machines over a
// simulated network meet in the lobby, and what the game must do comes out
// as events: the host's start reaches both as a race that starts, a guest
// refused or left by its host gets the game's end with the reason, and the
// host's lobby opens again only once the game is back on its pages.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "lobby_hello.h"
#include "net/network_game.h"
#include "platform/network/simulated_network.h"

namespace {
// The host is network machine 0, the guest machine 1.
class TwoMachines {
public:
    explicit TwoMachines(const HelloMessage& guestHello = Hello("guest")) {
        std::unique_ptr<NetEndpoint> hostEnd = network_.AddMachine();
        std::unique_ptr<NetEndpoint> guestEnd = network_.AddMachine();
        network_.Connect(0, 1);
        host = std::make_unique<NetworkGame>(std::move(hostEnd), true, Hello("host"), now);
        guest = std::make_unique<NetworkGame>(std::move(guestEnd), false, guestHello, now, "host:1");
    }

    // Both machines, frame by frame (10 ms each).
    void Run(int ms) {
        for (int t = 0; t < ms; t += 10) {
            now += 10;
            network_.AdvanceTo(now);
            if (host) host->Pump(now, hostStage);
            guest->Pump(now, guestStage);
        }
    }

    std::unique_ptr<NetworkGame> host;
    std::unique_ptr<NetworkGame> guest;
    NetworkGameStage hostStage = NetworkGameStage::Lobby;
    NetworkGameStage guestStage = NetworkGameStage::Lobby;
    std::int64_t now = 0;

private:
    SimulatedNetwork network_{5};
};

const NetworkRaceStart* RaceStarts(const std::optional<NetworkGameEvent>& event) {
    const auto* starts = event ? std::get_if<RaceStartsEvent>(&*event) : nullptr;
    return starts ? &starts->race : nullptr;
}

std::string GameOverWhy(const std::optional<NetworkGameEvent>& event) {
    const auto* over = event ? std::get_if<GameOverEvent>(&*event) : nullptr;
    return over ? over->why : "(no end)";
}
}  // namespace

TEST(NetworkGame, TheHostsStartReachesBothMachinesAsARaceThatStarts) {
    TwoMachines game;
    game.Run(200);
    ASSERT_NE(game.guest->Lobby(), nullptr) << game.guest->JoinStatus();
    game.host->ClaimSeat(0, 0);
    game.guest->ClaimSeat(1, 2);
    game.guest->SetReady(true);
    game.Run(200);
    ASSERT_TRUE(game.host->CanStart());
    EXPECT_FALSE(game.host->TakeEvent()) << "nothing happens before the start";
    EXPECT_FALSE(game.guest->TakeEvent());

    ASSERT_TRUE(game.host->StartRace());
    const std::optional<NetworkGameEvent> hosts = game.host->TakeEvent();
    const NetworkRaceStart* onHost = RaceStarts(hosts);
    ASSERT_TRUE(onHost) << "the host's own start, at once";
    EXPECT_FALSE(game.host->TakeEvent()) << "taken once";
    EXPECT_EQ(onHost->localMachine, 0);
    EXPECT_EQ(onHost->peerOfMachine, (std::array<int, kMaxMachines>{-1, 1, -1, -1}));
    EXPECT_EQ(onHost->localPlayerOfSeat, (std::array<int, kSeatCount>{0, -1, -1, -1}));
    EXPECT_EQ(onHost->machineNames[1], "guest");

    game.hostStage = NetworkGameStage::Race;
    game.Run(100);
    const std::optional<NetworkGameEvent> guests = game.guest->TakeEvent();
    const NetworkRaceStart* onGuest = RaceStarts(guests);
    ASSERT_TRUE(onGuest);
    EXPECT_EQ(onGuest->start, onHost->start);
    EXPECT_EQ(onGuest->localMachine, 1);
    EXPECT_EQ(onGuest->peerOfMachine, (std::array<int, kMaxMachines>{0, -1, -1, -1}));
    EXPECT_EQ(onGuest->localPlayerOfSeat, (std::array<int, kSeatCount>{-1, 2, -1, -1}));
    EXPECT_EQ(onGuest->machineNames[0], "host");
}

TEST(NetworkGame, TheHostsLobbyOpensAgainOnlyBackOnItsPages) {
    TwoMachines game;
    game.Run(200);
    game.host->ClaimSeat(0, 0);
    game.guest->SetReady(true);
    game.Run(100);
    ASSERT_TRUE(game.host->StartRace());
    game.hostStage = NetworkGameStage::Race;
    game.Run(50);
    EXPECT_TRUE(game.host->RaceRunning());
    game.hostStage = NetworkGameStage::AfterRace;
    game.Run(50);
    EXPECT_TRUE(game.host->RaceRunning()) << "the results are not the lobby";
    game.hostStage = NetworkGameStage::Lobby;
    game.Run(10);
    EXPECT_FALSE(game.host->RaceRunning());
}

TEST(NetworkGame, AGuestRefusedOrLeftByItsHostGetsTheEndWithTheReason) {
    HelloMessage otherCourses = Hello("guest");
    otherCourses.courseHashes[0] ^= 1;
    const struct {
        const char* what;
        HelloMessage guestHello;
        bool hostLeaves;
        NetworkGameStage guestStage;
        std::string why;
    } cases[] = {
        {"refused", otherCourses, false, NetworkGameStage::Lobby, "参加できませんでした: コース1のファイルが違います"},
        {"host leaves", Hello("guest"), true, NetworkGameStage::AfterRace,
         "ネットワーク対戦が終わりました: ホストがゲームを抜けました"},
        // The race itself notices a host that is gone.
        {"host leaves a race", Hello("guest"), true, NetworkGameStage::Race, "(no end)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoMachines game(c.guestHello);
        game.guestStage = c.guestStage;
        game.Run(200);
        if (c.hostLeaves) {
            ASSERT_NE(game.guest->Lobby(), nullptr);
            game.host->Leave();
            game.host.reset();
            game.Run(200);
        }
        EXPECT_EQ(GameOverWhy(game.guest->TakeEvent()), c.why);
    }
}
