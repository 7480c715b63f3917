// Machines meeting in the lobby over a simulated network: they join, take
// seats, get ready and all receive the same start; a machine of another
// version or with other course files is told what differs; a guest can touch
// only its own seats; whoever leaves is noticed; hostile packets change
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "lobby_hello.h"
#include "net/course_package.h"
#include "net/lobby_guest.h"
#include "net/lobby_host.h"
#include "net/local_hello.h"
#include "platform/files/files.h"
#include "platform/network/simulated_network.h"
#include "race/course.h"
#include "race/course_file_reader.h"

namespace {
using Kind = SeatRequestMessage::Kind;

// The host is network machine 0; each guest connects to it alone.
class Lobby {
public:
    explicit Lobby(const LinkConditions& link = {}) : network_(11) {
        network_.SetConditions(link);
        // The host is added first and so becomes network machine 0, the number that guests send to
        // and that Connect and Silence use for it.
        hostEnd_ = network_.AddMachine();
        host = std::make_unique<LobbyHost>(*hostEnd_, Hello("host"));
    }

    // A guest machine; returns its index in `guests`.
    int Join(const HelloMessage& hello) {
        ends_.push_back(network_.AddMachine());
        // The guest's end was stored just above, so the size of ends_ is already its network
        // number: the first guest makes it 1, the second 2. Connecting before the push would give
        // a number one too low.
        network_.Connect(0, static_cast<int>(ends_.size()));
        // The guest gets the current time as its starting point, so one that joins late does not
        // begin with a connection wait that has already run out.
        guests.push_back(std::make_unique<LobbyGuest>(*ends_.back(), hello, now));
        return static_cast<int>(guests.size()) - 1;
    }
    int Join(const std::string& name) { return Join(Hello(name)); }

    // Runs every machine for `ms` milliseconds in 10 ms steps; the guests
    // first when asked.
    void Run(int ms, bool guestsFirst = false) {
        // Time moves in whole steps, so a duration that is not a multiple of 10 is rounded up:
        // Run(15) advances the clock by 20.
        for (int t = 0; t < ms; t += 10) {
            now += 10;
            // The network is brought up to date before anyone polls, so each machine sees all that
            // is due by this time.
            network_.AdvanceTo(now);
            if (!guestsFirst) RunHost();
            for (std::size_t g = 0; g < guests.size(); ++g) {
                // A stopped guest is skipped, but the clock, the network and the other machines go
                // on. What is sent to it waits at its endpoint until it runs again.
                if (stopped.count(static_cast<int>(g))) continue;
                NetEvent event;
                while (ends_[g]->Poll(event)) guests[g]->Handle(event, now);
                guests[g]->Update(now);
            }
            if (guestsFirst) RunHost();
        }
    }
    // Time passes with every machine asleep.
    void Sleep(int ms) {
        // The clock jumps in one go and nobody polls or updates in between. This differs from
        // running with a stopped guest, where the host stays awake and notices the silence.
        now += ms;
        network_.AdvanceTo(now);
    }

    // The network peer number the host knows guest g by.
    static int PeerOf(int g) { return g + 1; }
    NetEndpoint& GuestEnd(int g) { return *ends_[static_cast<std::size_t>(g)]; }
    NetEndpoint& HostEnd() { return *hostEnd_; }
    SimulatedNetwork& Network() { return network_; }
    void StopHost() { hostAlive_ = false; }

    std::unique_ptr<LobbyHost> host;
    std::vector<std::unique_ptr<LobbyGuest>> guests;
    std::set<int> stopped;  // guests whose process is stopped: they neither read nor send
    std::int64_t now = 0;

private:
    // StopHost ends only the updates. Incoming events are still taken from the endpoint and
    // handled, but the host no longer does its regular work, so guests stop hearing from it.
    void RunHost() {
        NetEvent event;
        while (hostEnd_->Poll(event)) host->Handle(event, now);
        if (hostAlive_) host->Update(now);
    }

    SimulatedNetwork network_;
    std::unique_ptr<NetEndpoint> hostEnd_;
    std::vector<std::unique_ptr<NetEndpoint>> ends_;
    bool hostAlive_ = true;
};

// The defaults serve tests that care only about who gets the seat. Tests that check the racer too
// pass values that differ from them.
SeatRequestMessage Claim(int seat, int sushi = 0, bool free = true) { return {Kind::Claim, seat, sushi, free}; }
SeatRequestMessage Choose(int seat, int sushi, bool free) { return {Kind::Choose, seat, sushi, free}; }
SeatRequestMessage Release(int seat) { return {Kind::Release, seat, 0, true}; }
}  // namespace

TEST(Lobby, MachinesJoinTakeSeatsGetReadyAndAllReceiveTheSameStart) {
    const struct {
        int machines;
        LinkConditions link;
    } cases[] = {
        {2, {}},
        {4, {}},
        {4, {60, 30, 0.1, 0.05}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.machines << " machines, " << c.link.latencyMs << " ms");
        Lobby lobby(c.link);
        // One of the machines is the host, so four machines mean guests 0 to 2.
        for (int g = 0; g + 1 < c.machines; ++g) lobby.Join("guest" + std::to_string(g));
        lobby.Run(1000);
        // Machine numbers go by who came first.
        std::vector<int> machineOf;
        // On a link with uneven delays the guests' hellos can arrive in another order than they
        // were sent, so a guest's index does not tell its machine number. The table keeps the
        // number each was given.
        for (auto& guest : lobby.guests) {
            ASSERT_EQ(guest->GetState(), LobbyGuest::State::InLobby);
            machineOf.push_back(guest->Machine());
        }
        std::vector<int> sorted = machineOf;
        std::sort(sorted.begin(), sorted.end());
        // Once sorted, the numbers must be 1, 2, 3 without gaps or repeats, whichever guest holds
        // which.
        for (int g = 0; g + 1 < c.machines; ++g) EXPECT_EQ(sorted[g], g + 1);
        // The host drives seat 0; each guest claims the seat of its machine number and picks a racer.
        ASSERT_TRUE(lobby.host->Request(Claim(0, 1, false)));
        for (int g = 0; g + 1 < c.machines; ++g) {
            // The claim has to take effect before the choice, since a choice for a seat that is
            // still free is ignored. The two requests must therefore keep their order on the lossy
            // link as well.
            lobby.guests[g]->Request(Claim(machineOf[g]));
            lobby.guests[g]->Request(Choose(machineOf[g], (g + 2) % kSushiKinds, g % 2 == 0));
        }
        // With two machines there are seats to spare, so this case also carries a computer's seat
        // through the lobby and the start message.
        if (c.machines == 2) {
            ASSERT_TRUE(lobby.host->SetComputer(3, SeatDriver::ComStrong));
        }
        lobby.host->SetCourse(0x2222, "箱庭", 3);
        lobby.Run(1000);
        EXPECT_FALSE(lobby.host->CanStart()) << "no guest is ready yet";
        for (auto& guest : lobby.guests) guest->SetReady(true);
        lobby.Run(1000);
        ASSERT_TRUE(lobby.host->CanStart());
        // Every machine sees the same lobby but for whom it is.
        for (auto& guest : lobby.guests) {
            LobbyMessage seen = guest->Lobby();
            // yourMachine is the one field that differs from receiver to receiver. The host's own
            // copy has 0 there, so setting it to 0 allows the whole lobby to be compared at once.
            seen.yourMachine = 0;
            EXPECT_EQ(seen, lobby.host->Lobby());
        }
        const LobbyMessage& hosted = lobby.host->Lobby();
        EXPECT_EQ(hosted.seats[0], (LobbySeat{0, SeatDriver::Player, 1, false}));
        for (int g = 0; g + 1 < c.machines; ++g) {
            const int m = machineOf[g];
            EXPECT_EQ(hosted.seats[m], (LobbySeat{m, SeatDriver::Player, (g + 2) % kSushiKinds, g % 2 == 0}));
            EXPECT_EQ(hosted.machines[m].name, "guest" + std::to_string(g));
            // On a link without delay a measured ping may rightly be 0, so a positive one is asked
            // for only where there is latency.
            if (c.link.latencyMs > 0) {
                EXPECT_GT(hosted.machines[m].pingMs, 0);
            }
        }

        const std::optional<StartMessage> start = lobby.host->Start(0xC0FFEE);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->courseHash, 0x2222u);
        EXPECT_EQ(start->laps, 3);
        EXPECT_EQ(start->seats, hosted.seats);
        lobby.Run(1000);
        for (auto& guest : lobby.guests) {
            const std::optional<StartMessage> arrived = guest->TakeStart();
            ASSERT_TRUE(arrived);
            EXPECT_EQ(*arrived, *start);
            EXPECT_FALSE(guest->TakeStart()) << "a start is taken once";
            EXPECT_FALSE(guest->Lobby().machines[guest->Machine()].ready) << "readiness was for that race";
        }
        // RaceOver has not been called, so the host still counts the race as running and refuses a
        // second start.
        EXPECT_FALSE(lobby.host->Start(1)) << "one race at a time";
    }
}

TEST(Lobby, AStartWaitsForEveryMachineAndSomeSeat) {
    Lobby lobby;
    lobby.Join("a");
    lobby.Join("b");
    lobby.Run(500);
    lobby.guests[0]->SetReady(true);
    lobby.guests[1]->SetReady(true);
    lobby.Run(500);
    EXPECT_FALSE(lobby.host->CanStart()) << "no seat taken";
    // The host's own changes take effect in the call itself, so CanStart can be asked straight
    // after, without running the network first.
    lobby.host->SetComputer(2, SeatDriver::ComWeak);
    EXPECT_TRUE(lobby.host->CanStart()) << "computers alone may race; machines without a seat watch";
    lobby.guests[0]->Request(Claim(0));
    lobby.guests[1]->Request(Claim(1));
    lobby.Run(500);
    // The earlier SetReady calls came while neither guest had a seat and did not count. Now that
    // both have one, they hold up the start until they say it again.
    EXPECT_FALSE(lobby.host->CanStart()) << "machines that race have to be ready";
    lobby.guests[0]->SetReady(true);
    lobby.guests[1]->SetReady(true);
    lobby.Run(500);
    EXPECT_TRUE(lobby.host->CanStart());
    lobby.host->SetCourse(0x1111, "富士", 5);
    EXPECT_FALSE(lobby.host->CanStart()) << "a new course asks everyone again";
    // The host drops everyone's readiness as soon as the course is set. This run gives the news
    // time to reach the guests, whose own copy of the lobby is checked next.
    lobby.Run(500);
    EXPECT_FALSE(lobby.guests[0]->Lobby().machines[1].ready);
    lobby.guests[0]->SetReady(true);
    lobby.guests[1]->SetReady(true);
    lobby.Run(500);
    EXPECT_TRUE(lobby.host->CanStart());
    lobby.guests[1]->SetReady(false);
    lobby.Run(500);
    EXPECT_FALSE(lobby.host->CanStart());
    // Start applies the same conditions as CanStart, so calling it without asking first cannot
    // begin a race too early.
    EXPECT_FALSE(lobby.host->Start(5));
}

TEST(Lobby, AGuestIsReadyOnlyWhileItHoldsASeat) {
    Lobby lobby;
    lobby.Join("seated");
    lobby.Run(500);
    LobbyGuest& guest = *lobby.guests[0];
    // Reads the host's view, since that decides whether a race may start. The only guest is
    // machine 1.
    auto readyAtHost = [&] { return lobby.host->Lobby().machines[1].ready; };
    guest.SetReady(true);
    lobby.Run(300);
    EXPECT_FALSE(readyAtHost()) << "nothing to race in yet";

    // Two seats are claimed so that giving them up one at a time shows which release ends the
    // readiness: the first leaves it, the last takes it away.
    guest.Request(Claim(1));
    guest.Request(Claim(2));
    guest.SetReady(true);
    lobby.Run(300);
    EXPECT_TRUE(readyAtHost());
    guest.Request(Release(1));
    lobby.Run(300);
    EXPECT_TRUE(readyAtHost()) << "one seat is enough";
    guest.Request(Release(2));
    lobby.Run(300);
    EXPECT_FALSE(readyAtHost()) << "the last seat given up takes the readiness with it";
    // The guest's own flag follows the host's decision, so its display does not go on claiming a
    // readiness that no longer counts.
    EXPECT_FALSE(guest.Ready());
    lobby.host->SetComputer(0, SeatDriver::ComWeak);
    EXPECT_TRUE(lobby.host->CanStart()) << "a guest without a seat watches: it does not hold the start up";
}

TEST(Lobby, AMachineThatDiffersIsRefusedWithWhatDiffers) {
    // Each hello differs from the host's in a single field, so the reason given can only be about
    // that field.
    HelloMessage oldGame = Hello("old");
    oldGame.gameVersion = "1.0.0";
    HelloMessage oldProtocol = Hello("older");
    // One above the current number: the protocol has to match exactly, so a higher version is
    // refused just like a lower one.
    oldProtocol.protocolVersion = kProtocolVersion + 1;
    HelloMessage otherCourse = Hello("edited");
    // Courses are counted from 1 in the reason, so a change at index 1 is reported as course 2.
    otherCourse.courseHashes[1] = 999;
    const struct {
        HelloMessage hello;
        const char* words;
    } cases[] = {
        {oldGame, "game version 1.1.0 here, 1.0.0 there"},
        {oldProtocol, "network protocol"},
        {otherCourse, "course 2 file differs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        Lobby lobby;
        lobby.Join(c.hello);
        lobby.Run(500);
        EXPECT_EQ(lobby.guests[0]->GetState(), LobbyGuest::State::Refused);
        // The words are only part of the reason, so the test looks for them anywhere in it and
        // does not depend on the whole sentence.
        EXPECT_NE(lobby.guests[0]->Reason().find(c.words), std::string::npos) << lobby.guests[0]->Reason();
        EXPECT_FALSE(lobby.host->Lobby().machines[1].present);
        // A refused machine takes no number, so no peer can be looked up under 1.
        EXPECT_EQ(lobby.host->PeerOfMachine(1), -1);
    }
}

TEST(Lobby, NoJoiningAFullGameOrARunningRace) {
    Lobby lobby;
    // Four guests and the host make five machines, one more than a game holds. On the ideal link
    // they arrive in the order they joined, so the last one is turned away.
    for (int g = 0; g < 4; ++g) lobby.Join("m" + std::to_string(g));
    lobby.Run(500);
    EXPECT_EQ(lobby.guests[3]->GetState(), LobbyGuest::State::Refused);
    EXPECT_NE(lobby.guests[3]->Reason().find("full"), std::string::npos);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(lobby.guests[g]->GetState(), LobbyGuest::State::InLobby) << g;

    // One leaves; a race starts; a latecomer must wait for the race to end.
    lobby.guests[2]->Leave();
    lobby.host->SetComputer(0, SeatDriver::ComMedium);
    // Only this guest takes a seat. The other stays as a watcher, so its SetReady has no effect,
    // yet it does not hold the start up.
    lobby.guests[0]->Request(Claim(1));
    for (int g = 0; g < 2; ++g) lobby.guests[g]->SetReady(true);
    lobby.Run(500);
    ASSERT_TRUE(lobby.host->Start(3));
    const int late = lobby.Join("late");
    lobby.Run(500);
    EXPECT_EQ(lobby.guests[late]->GetState(), LobbyGuest::State::Refused);
    EXPECT_NE(lobby.guests[late]->Reason().find("a race is running"), std::string::npos);

    // Nor are the seats claimed or given up while it runs.
    const LobbyMessage racing = lobby.host->Lobby();
    // Giving up a seat, moving to a free one and a watcher claiming one are all tried during the
    // race; the seats must stay exactly as they were in the snapshot.
    lobby.guests[0]->Request(Release(1));
    lobby.guests[0]->Request(Claim(2));
    lobby.guests[1]->Request(Claim(3));
    lobby.Run(500);
    EXPECT_EQ(lobby.host->Lobby().seats, racing.seats);
    lobby.host->RaceOver();
    // The same requests as before are sent again, because those made during the race were thrown
    // away and not kept for later.
    lobby.guests[0]->Request(Release(1));
    lobby.guests[0]->Request(Claim(2));
    lobby.Run(500);
    EXPECT_FALSE(lobby.host->Lobby().seats[1].Taken()) << "once it is over they are";
    EXPECT_EQ(lobby.host->Lobby().seats[2].owner, lobby.guests[0]->Machine());
    const int after = lobby.Join("after");
    lobby.Run(500);
    EXPECT_EQ(lobby.guests[after]->GetState(), LobbyGuest::State::InLobby);
    // Number 3 belonged to the guest that left. The latecomer refused during the race did not use
    // it up, so the next machine let in gets it.
    EXPECT_EQ(lobby.guests[after]->Machine(), 3) << "the machine number left free is given again";
}

TEST(Lobby, AGuestTouchesOnlyItsOwnSeatsAndFreeOnes) {
    Lobby lobby;
    lobby.Join("a");
    lobby.Join("b");
    lobby.Run(500);
    lobby.host->Request(Claim(0, 2, true));
    lobby.host->SetComputer(3, SeatDriver::ComMedium);
    lobby.guests[0]->Request(Claim(1, 1, true));
    lobby.Run(500);
    // The state every ignored request is measured against: seat 0 is the host's, seat 1 belongs to
    // machine 1, seat 3 to a computer, and seat 2 is free.
    const LobbyMessage before = lobby.host->Lobby();

    const struct {
        const char* what;
        SeatRequestMessage request;
    } ignored[] = {
        {"claim the host's seat", Claim(0, 3)},
        {"claim another guest's seat", Claim(1, 3)},
        {"claim a computer's seat", Claim(3, 3)},
        {"release the host's seat", Release(0)},
        {"release another guest's seat", Release(1)},
        {"release a computer's seat", Release(3)},
        {"choose for the host's seat", Choose(0, 0, false)},
        {"choose for another guest's seat", Choose(1, 0, false)},
        {"choose for a computer's seat", Choose(3, 0, false)},
        {"choose for a free seat", Choose(2, 0, false)},
        {"release a free seat", Release(2)},
    };
    // All eleven go out together and the whole lobby is compared once afterwards, so a single
    // request that got through would show as a difference.
    for (const auto& c : ignored) lobby.guests[1]->Request(c.request);
    lobby.Run(500);
    EXPECT_EQ(lobby.host->Lobby(), before);

    // Out-of-range seats and sushi never get past the decoder.
    const std::vector<std::vector<std::uint8_t>> outOfRange = {
        {0x43, 0, 4, 0, 1}, {0x43, 0, 255, 0, 1}, {0x43, 2, 1, 4, 1}, {0x43, 3, 1, 0, 1}, {0x43, 1, 1, 0, 2}};
    // Sent as raw bytes, each breaking one field after the message kind: seat 4, seat 255, sushi
    // 4, request kind 3 and a flag of 2.
    for (const auto& bytes : outOfRange) lobby.GuestEnd(1).Send(0, kReliableChannel, bytes, true);
    lobby.Run(500);
    EXPECT_EQ(lobby.host->Lobby(), before);
    // Only packets that cannot be read count as dropped. The eleven requests above were well
    // formed and merely refused, so they add nothing here.
    EXPECT_EQ(lobby.host->Dropped(), outOfRange.size());

    // The host's own rights: computers' sushi, but not a guest's seat.
    EXPECT_TRUE(lobby.host->Request(Choose(3, 2, false)));
    // The sushi changes to 2, but the last field stays true although the request said false: for a
    // computer's seat only the racer can be chosen.
    EXPECT_EQ(lobby.host->Lobby().seats[3], (LobbySeat{kNoMachine, SeatDriver::ComMedium, 2, true}));
    EXPECT_FALSE(lobby.host->Request(Choose(1, 0, false)));
    EXPECT_FALSE(lobby.host->SetComputer(1, SeatDriver::ComWeak));
    EXPECT_FALSE(lobby.host->SetComputer(9, SeatDriver::ComWeak));
    // Setting a computer's seat to Player frees it. It does not give the seat to the host, as the
    // next check shows.
    EXPECT_TRUE(lobby.host->SetComputer(3, SeatDriver::Player));
    EXPECT_FALSE(lobby.host->Lobby().seats[3].Taken());

    // What is its own, a guest may change and give up.
    lobby.guests[1]->Request(Claim(2, 0, true));
    lobby.guests[1]->Request(Choose(2, 3, false));
    lobby.Run(500);
    EXPECT_EQ(lobby.host->Lobby().seats[2], (LobbySeat{2, SeatDriver::Player, 3, false}));
    lobby.guests[1]->Request(Release(2));
    lobby.Run(500);
    EXPECT_FALSE(lobby.host->Lobby().seats[2].Taken());
}

TEST(Lobby, AGuestThatLeavesGivesUpItsSeats) {
    enum class Way { SaysGoodbye, Disconnects, FallsSilent };
    // The three ways differ in what the host gets to see: a message, a closed connection, or
    // nothing at all, in which case only the passing of time can tell it.
    for (Way way : {Way::SaysGoodbye, Way::Disconnects, Way::FallsSilent}) {
        SCOPED_TRACE(static_cast<int>(way));
        Lobby lobby;
        lobby.Join("stays");
        lobby.Join("goes");
        lobby.Run(500);
        lobby.guests[1]->Request(Claim(1));
        lobby.guests[1]->Request(Claim(3));
        lobby.guests[0]->Request(Claim(2));
        lobby.Run(500);
        ASSERT_EQ(lobby.host->Lobby().seats[3].owner, 2);
        // Joining and claiming must not leave any departures behind, or the list compared at the
        // end would hold more than the one expected.
        EXPECT_TRUE(lobby.host->TakeDepartures().empty());
        switch (way) {
            case Way::SaysGoodbye: lobby.guests[1]->Leave(); break;
            case Way::Disconnects: lobby.GuestEnd(1).Disconnect(0); break;
            // Silence takes the network number, which is 2 for guest index 1, because the host is
            // 0.
            case Way::FallsSilent: lobby.Network().Silence(2); break;
        }
        // The silent guest is first watched to just short of the limit. One second before it the
        // machine must still be present; the extra 1500 ms then pass the limit by half a second.
        lobby.Run(way == Way::FallsSilent ? kMachineSilentMs - 1000 : 500);
        if (way == Way::FallsSilent) {
            EXPECT_TRUE(lobby.host->Lobby().machines[2].present) << "not yet silent long enough";
            lobby.Run(1500);
        }
        const LobbyMessage& hosted = lobby.host->Lobby();
        EXPECT_FALSE(hosted.machines[2].present);
        EXPECT_FALSE(hosted.seats[1].Taken());
        EXPECT_FALSE(hosted.seats[3].Taken());
        // The seat of the guest that stayed must survive, so the clean-up may free only the seats
        // owned by the machine that left.
        EXPECT_EQ(hosted.seats[2].owner, 1);
        LobbyMessage seen = lobby.guests[0]->Lobby();
        seen.yourMachine = 0;
        EXPECT_EQ(seen, hosted) << "the guest that stayed sees the seats freed";
        // The host is told who left, and how, once.
        const Departure::Way how = way == Way::SaysGoodbye ? Departure::Way::Left
                                   : way == Way::Disconnects ? Departure::Way::Lost
                                                             : Departure::Way::Silent;
        EXPECT_EQ(lobby.host->TakeDepartures(), (std::vector<Departure>{{2, "goes", how}}));
        // Taking the departures empties the list, so a caller that asks at every step reports each
        // one once.
        EXPECT_TRUE(lobby.host->TakeDepartures().empty());
    }
}

TEST(Lobby, GuestsNoticeTheHostLeaving) {
    enum class Way { SaysGoodbye, Disconnects, FallsSilent };
    const struct {
        Way way;
        const char* words;
    } cases[] = {
        {Way::SaysGoodbye, "left"},
        {Way::Disconnects, "closed the connection"},
        {Way::FallsSilent, "has not been heard from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        Lobby lobby;
        lobby.Join("a");
        lobby.Join("b");
        lobby.Run(500);
        switch (c.way) {
            case Way::SaysGoodbye: lobby.host->Leave(); break;
            case Way::Disconnects:
                // The host closes each guest's connection separately, by peer number: 1 for the
                // first guest and 2 for the second.
                lobby.HostEnd().Disconnect(1);
                lobby.HostEnd().Disconnect(2);
                break;
            case Way::FallsSilent: lobby.Network().Silence(0); break;
        }
        // Without this the host would go on updating after it left or hung up, and the guests
        // would not be facing a host that is really gone.
        lobby.StopHost();
        // Long enough for the silent case, the slowest of the three. The other two are noticed
        // earlier and must still give their own reason after the silence limit has passed as well.
        lobby.Run(kMachineSilentMs + 500);
        for (auto& guest : lobby.guests) {
            EXPECT_EQ(guest->GetState(), LobbyGuest::State::HostGone);
            EXPECT_NE(guest->Reason().find(c.words), std::string::npos) << guest->Reason();
        }
    }
}

// A guest whose process is stopped for a few seconds, or a machine put to
// sleep with its host, carries on where it was; one stopped for longer than
// the host waits is let go and says so, not that the host was lost.
TEST(Lobby, AMachineStoppedForAFewSecondsCarriesOnAndALongerStopIsToldTruthfully) {
    // What counts is who was awake during the gap. A host that kept running gives up a guest after
    // fifteen seconds, whereas if both slept even a minute costs nothing, because neither could
    // have heard the other.
    const struct {
        const char* what;
        int stopMs;
        bool hostSleepsToo;  // the guest looks first on waking
        const char* lostBecause;  // nothing: still in the lobby
    } cases[] = {
        {"the guest stopped for five seconds", 5000, false, nullptr},
        {"both asleep for five seconds", 5000, true, nullptr},
        {"both asleep for a minute", 60000, true, nullptr},
        {"the guest stopped for fifteen seconds", 15000, false, "this machine was stopped for 15 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lobby lobby;
        lobby.Join("sleepy");
        lobby.Run(500);
        lobby.guests[0]->Request(Claim(2));
        lobby.Run(500);
        ASSERT_EQ(lobby.host->Lobby().seats[2].owner, 1);
        if (c.hostSleepsToo) {
            // Both clocks jump together, so on waking the host must not hold the lost time against
            // the guest.
            lobby.Sleep(c.stopMs);
        } else {
            lobby.stopped.insert(0);
            // Here the host keeps running and counts the guest's silence, while packets for the
            // guest pile up unread.
            lobby.Run(c.stopMs);
            lobby.stopped.clear();
        }
        // The guest goes first after waking, before the host has had a chance to send anything.
        // This is the harder order, as the guest sees a long gap and must not conclude from it
        // that the host is gone.
        lobby.Run(2000, true);
        const LobbyGuest& guest = *lobby.guests[0];
        if (!c.lostBecause) {
            EXPECT_EQ(guest.GetState(), LobbyGuest::State::InLobby) << guest.Reason();
            EXPECT_TRUE(lobby.host->Lobby().machines[1].present);
            EXPECT_EQ(lobby.host->Lobby().seats[2].owner, 1) << "its seat kept";
            EXPECT_TRUE(lobby.host->TakeDepartures().empty());
        } else {
            EXPECT_EQ(guest.GetState(), LobbyGuest::State::HostGone);
            // The reason names the guest's own stop, although the state is the same as for a
            // vanished host.
            EXPECT_NE(guest.Reason().find(c.lostBecause), std::string::npos) << guest.Reason();
            EXPECT_EQ(lobby.host->TakeDepartures(), (std::vector<Departure>{{1, "sleepy", Departure::Way::Silent}}));
        }
    }
}

TEST(Lobby, AnUnreachableHostIsGivenUp) {
    SimulatedNetwork network;
    std::unique_ptr<NetEndpoint> end = network.AddMachine();
    LobbyGuest guest(*end, Hello("alone"), 0);
    // No connection is ever made on this network, so only the clock matters. The guest started at
    // 0; 1 ms before the limit it still waits, and 1 ms after it gives up.
    guest.Update(LobbyGuest::kConnectTimeoutMs - 1);
    EXPECT_EQ(guest.GetState(), LobbyGuest::State::Connecting);
    guest.Update(LobbyGuest::kConnectTimeoutMs + 1);
    EXPECT_EQ(guest.GetState(), LobbyGuest::State::HostGone);
    EXPECT_NE(guest.Reason().find("could not be reached"), std::string::npos);
}

TEST(Lobby, HostilePacketsChangeNothing) {
    Lobby lobby;
    lobby.Join("good");
    lobby.Join("bad");
    lobby.Run(500);
    lobby.host->Request(Claim(0));
    lobby.guests[0]->Request(Claim(1));
    lobby.Run(500);
    const LobbyMessage before = lobby.host->Lobby();

    StartMessage start;
    // Apart from its sender this start is plausible: it seats machine 2, which is the very guest
    // that sends it.
    start.seats[2] = {2, SeatDriver::Player, 0, true};
    LobbyMessage forged = before;
    // A forged lobby that hands the host's seat to the sender. Only the host may say what the
    // lobby is, so it must be ignored although it is well formed.
    forged.seats[0].owner = 2;
    HelloMessage second = Hello("again");
    const std::vector<std::vector<std::uint8_t>> hostile = {
        {},                                          // empty
        {0xFF, 1, 2, 3},                             // unknown kind
        {0x59},                                      // short
        {0x59, 1, 0},                                // long
        EncodeNetMessage(forged),                    // the host's message from a guest
        EncodeNetMessage(start),                     // a start from a guest
        EncodeNetMessage(RefusalMessage{"go away"}), // a refusal from a guest
        EncodeNetMessage(second),                    // a second hello
        {0x48, 1, 0, 0, 0, 3, 'a', 0x07, 'b'},       // control characters in text
    };
    for (const auto& bytes : hostile) lobby.GuestEnd(1).Send(0, kReliableChannel, bytes, true);
    lobby.Run(500);
    EXPECT_EQ(lobby.host->Lobby(), before);
    EXPECT_EQ(lobby.host->Lobby().machines[2].name, "bad");

    // A flood is cut off; the guest's proper requests still go through afterwards.
    for (int i = 0; i < 1000; ++i) lobby.GuestEnd(1).Send(0, kReliableChannel, EncodeNetMessage(ReadyMessage{i % 2 == 0}), true);
    // A single 10 ms step hands the whole flood to the host at once. Of its 1000 messages most
    // must be dropped, whatever they say.
    lobby.Run(10);
    EXPECT_GE(lobby.host->Dropped(), 800u);
    // The cut-off is not lasting: after two quiet seconds the same guest's claim is heard again.
    lobby.Run(2000);
    lobby.guests[1]->Request(Claim(2, 3, true));
    lobby.Run(500);
    EXPECT_EQ(lobby.host->Lobby().seats[2].owner, 2);

}

TEST(Lobby, ConnectionsThatNeverSayHelloAreLetGoWhateverTheySend) {
    // Seven connections that talk once a second but never say hello: lobby
    // messages, race packets, and nothing at all.
    enum class Talk { LobbyMessages, RacePackets, Nothing };
    Lobby lobby;
    const int good = lobby.Join("good");
    std::vector<std::unique_ptr<NetEndpoint>> strangers;
    std::vector<Talk> talk;
    for (int s = 0; s < 7; ++s) {
        strangers.push_back(lobby.Network().AddMachine());
        // The host is 0 and the good guest 1, so the strangers are network machines 2 to 8, and
        // their peer numbers at the host are the same.
        lobby.Network().Connect(0, 2 + s);
        // The three habits take turns: strangers 0, 3 and 6 send lobby messages, 1 and 4 race
        // packets, and 2 and 5 nothing.
        talk.push_back(static_cast<Talk>(s % 3));
    }
    bool dropped[7] = {};
    for (int second = 0; second < 6; ++second) {
        for (int s = 0; s < 7; ++s) {
            NetEvent event;
            // Lobby::Run does not poll the strangers' ends, so their disconnections are collected
            // here, at the start of each second. The last look comes after five seconds of
            // running, by which time all seven must have been let go.
            while (strangers[s]->Poll(event))
                if (event.type == NetEventType::Disconnected) dropped[s] = true;
            if (talk[s] == Talk::LobbyMessages)
                strangers[s]->Send(0, kReliableChannel, EncodeNetMessage(ReadyMessage{true}), true);
            // The game's reader tells the lobby of race packets it saw.
            if (talk[s] == Talk::RacePackets) lobby.host->Heard(2 + s, lobby.now);
        }
        lobby.Run(1000);
        // At this point the strangers have been looked at after one second, which must still be
        // within the time allowed for a hello.
        if (second == 1) {
            for (int s = 0; s < 7; ++s) EXPECT_FALSE(dropped[s]) << "a connection has a few seconds to say hello";
        }
    }
    for (int s = 0; s < 7; ++s) {
        EXPECT_TRUE(dropped[s]) << "stranger " << s;
        EXPECT_EQ(lobby.host->MachineOfPeer(2 + s), kNoMachine);
    }
    // The machine that said hello is in, and stays while it keeps saying it.
    EXPECT_EQ(lobby.guests[good]->GetState(), LobbyGuest::State::InLobby);
    EXPECT_EQ(lobby.host->MachineOfPeer(Lobby::PeerOf(good)), 1);
    EXPECT_EQ(lobby.host->PeerOfMachine(1), Lobby::PeerOf(good));
}

TEST(Lobby, MachineNamesAreCutToPrintableText) {
    // The bytes 0xff and 0xfe never occur in UTF-8, and "\xe3\x81" is a three-byte character
    // without its last byte; both are removed whole. That literal is written in two parts because
    // the b of "bytes" would otherwise be read as another hexadecimal digit. A name with nothing
    // left becomes the default.
    const struct {
        std::string raw, clean;
    } cases[] = {
        {"yuki", "yuki"},
        {"  spaced  ", "spaced"},
        {"tab\there", "tabhere"},
        {"\x1b[31mred", "[31mred"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"bad\xff\xfe" "bytes", "badbytes"},
        {"cut\xe3\x81", "cut"},
        {"", "zarnetto"},
        {"\x01\x02", "zarnetto"},
        {std::string(40, 'x'), std::string(32, 'x')},
        // 11 three-byte characters are 33 bytes: the eleventh does not fit.
        {"すしすしすしすしすしす", "すしすしすしすしすし"},
    };
    for (const auto& c : cases) {
        const std::string clean = CleanMachineName(c.raw);
        EXPECT_EQ(clean, c.clean) << c.raw;
        // Whatever came in, the result has to pass the protocol's own check and fit its limit, or
        // the hello carrying it would be refused.
        EXPECT_TRUE(IsCleanText(clean));
        EXPECT_LE(clean.size(), kMaxNameBytes);
    }
}

// Players may name their machine while in the lobby: the new name reaches
// every machine's lobby; a hello carrying a name the protocol refuses changes
// nothing.
TEST(Lobby, AMachineRenamedInTheLobbyIsCalledSoEverywhere) {
    Lobby lobby;
    // Both guests start with the same name, which is allowed. Renaming one must not touch the
    // other, so machines are told apart by number and not by name.
    lobby.Join("root");
    lobby.Join("root");
    lobby.Run(500);
    lobby.guests[0]->Rename("kitchen");
    lobby.host->RenameHost("台所のPC");
    lobby.Run(300);
    // Looks at the host's lobby and at that of the guest which renamed nothing, so both new names
    // had to travel through the host.
    for (const LobbyMessage* seen : {&lobby.host->Lobby(), &lobby.guests[1]->Lobby()}) {
        EXPECT_EQ(seen->machines[0].name, "台所のPC");
        EXPECT_EQ(seen->machines[1].name, "kitchen");
        EXPECT_EQ(seen->machines[2].name, "root");
    }
    EXPECT_TRUE(lobby.host->TakeDepartures().empty()) << "a rename is no leaving";

    // One byte over the limit. The second hello has a name that is fine but a version that does
    // not match, so it may not be used to rename either.
    HelloMessage tooLong = Hello(std::string(kMaxNameBytes + 1, 'x'));
    HelloMessage otherVersion = Hello("sneaky");
    otherVersion.gameVersion = "0.9";
    for (const HelloMessage& hello : {tooLong, otherVersion})
        lobby.GuestEnd(1).Send(0, kReliableChannel, EncodeNetMessage(hello), true);
    lobby.Run(300);
    EXPECT_EQ(lobby.host->Lobby().machines[2].name, "root");
    EXPECT_TRUE(lobby.host->Lobby().machines[2].present);
}

TEST(Lobby, CourseHashesAreOfTheCourseFilesAsTheGameReadsThem) {
    // A media folder of our own, with one course file changed by a byte.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zarnetto_lobby_hashes";
    // Removes what an earlier, interrupted run may have left, so that the folder holds only the
    // files written below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Data/Course");
    std::vector<std::uint64_t> expected(kShippedCourseCount);
    for (int course = 0; course < kShippedCourseCount; ++course) {
        std::ifstream in(std::string(ZARNETTO_SOURCE_DIR) + "/" + kShippedCourses[course].file, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << kShippedCourses[course].file;
        // Flipping one bit of the last byte makes this file differ from the shipped one, so the
        // hash is right only if it was taken from the file in this folder.
        if (course == 1) bytes.back() ^= 1;
        std::ofstream(folder / kShippedCourses[course].file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        expected[static_cast<std::size_t>(course)] = HashBytes(bytes);
    }
    SetMediaRoot(folder.string());
    ASSERT_TRUE(StartMediaFiles(false, ""));
    const std::vector<std::uint64_t> hashes = CourseFileHashes(ShippedCourseFiles());
    // The file is removed while the media files are still in use, so the second call shows that
    // hashes are taken from disk each time and not remembered.
    std::filesystem::remove(folder / kShippedCourses[2].file);
    const std::vector<std::uint64_t> missing = CourseFileHashes(ShippedCourseFiles());
    // The clean-up comes before the checks, so the media root is reset and the folder is gone even
    // when a comparison fails.
    StopMediaFiles();
    SetMediaRoot("");
    std::filesystem::remove_all(folder);
    EXPECT_EQ(hashes, expected);
    EXPECT_EQ(missing[2], 0u) << "a course that cannot be read";

    HelloMessage mine = LocalHello("1.1.0", "here", ShippedCourseFiles());
    // The media files are already stopped here, so the hashes gathered earlier replace those that
    // LocalHello found.
    mine.courseHashes = hashes;
    HelloMessage theirs = mine;
    theirs.courseHashes[1] ^= 1;
    EXPECT_EQ(HelloMismatch(mine, theirs), "course 2 file differs");
}

namespace {
// An unreadable file gives an empty vector; the size check in the test below would then fail,
// which keeps a missing picture from passing unnoticed.
std::vector<std::uint8_t> RepoBytes(const std::string& path) {
    std::ifstream in(std::string(ZARNETTO_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A player's course of about a megabyte: a game's course file naming two
// pictures of its own, both sent with it.
CoursePackage MegabyteCourse() {
    // Everything before the first "-1" is the list of picture names. It is replaced by two new
    // names, and the indices 0 and 1 of the pictures refer to them in that order.
    const std::vector<std::uint8_t> shipped = RepoBytes("Data/Course/kaigan.scsd");
    CoursePackage package;
    package.courseText.assign(shipped.begin(), shipped.end());
    package.courseText.replace(0, package.courseText.find("-1"), "mine.png table.png ");
    package.pictures.push_back({0, RepoBytes("Data/Graphic/kaigan.png")});
    package.pictures.push_back({1, RepoBytes("Data/Graphic/sushitile_distort 5.png")});
    return package;
}
}  // namespace

// A guest that lacks the host's course asks for it and gets it in pieces,
// paced so its peer guard drops none, before it can say it is ready; the
// host can start once it holds it. A host whose course is not what it
// names, or too large, is refused with the reason, and nothing is kept.
TEST(Lobby, AGuestWithoutTheCourseIsSentItBeforeItCanBeReady) {
    const CoursePackage course = MegabyteCourse();
    // The hash covers the course text alone, so a damaged picture does not change it and has to be
    // found by other checks.
    const std::uint64_t hash = HashCourseText(course.courseText);
    const std::vector<std::uint8_t> good = EncodeCoursePackage(course).value();
    // The package must be large enough to need many paced pieces and still stay under the limit of
    // 1024 KB, above which it would be refused.
    ASSERT_GT(good.size(), 1000u * 1000u);
    CoursePackage other = course;
    // One added newline is enough to give the text another hash, while the package itself stays
    // sound.
    other.courseText += "\n";
    const struct {
        const char* what;
        LinkConditions link;
        std::vector<std::uint8_t> sent;
        const char* refusal;  // empty: kept
    } cases[] = {
        {"on a quick link", {}, good, ""},
        {"on a slow, lossy link", {60, 30, 0.05, 0.05}, good, ""},
        {"another course than named", {}, EncodeCoursePackage(other).value(), "the course sent is not the course chosen"},
        {"damaged on the way", {}, [&] {
             // Works on a copy, as good is also sent by other cases. Byte 4 is the number of
             // pictures, and 9 is more than a package may hold.
             std::vector<std::uint8_t> bytes = good;
             bytes[4] = 9;
             return bytes;
         }(),
         "the course sent is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lobby lobby(c.link);
        const auto sent = std::make_shared<const std::vector<std::uint8_t>>(c.sent);
        // The host asks this for the bytes when a guest wants a course, and gets them only for the
        // hash it named; any other hash yields a null pointer.
        lobby.host->SetCourseSource([&](std::uint64_t asked) { return asked == hash ? sent : nullptr; });
        lobby.host->SetCourse(hash, "mine", 2);
        const int g = lobby.Join("guest");
        LobbyGuest& guest = *lobby.guests[static_cast<std::size_t>(g)];
        int kept = 0;
        // The shelf has two functions. The first tells whether the guest holds a course, here true
        // for any course once one was kept; the second stores a received one and returns an empty
        // string to say that it worked.
        guest.SetCourseShelf({[&](std::uint64_t, const std::string&) { return kept > 0; },
                              [&](std::uint64_t keptHash, const std::string& name, const CoursePackage& package) {
                                  EXPECT_EQ(keptHash, hash);
                                  EXPECT_EQ(name, "mine");
                                  EXPECT_EQ(package, course);
                                  ++kept;
                                  return std::string();
                              }});
        ASSERT_TRUE(lobby.host->Request(Claim(0)));
        // Joining takes longer on the lossy link, so the lobby is run step by step until the guest
        // is in, for at most 3 seconds.
        for (int t = 0; t < 3000 && guest.GetState() != LobbyGuest::State::InLobby; t += 10) lobby.Run(10);
        ASSERT_EQ(guest.GetState(), LobbyGuest::State::InLobby);
        guest.Request(Claim(1));
        // Asked on purpose while the course is still on its way. The 200 ms that follow are enough
        // for the request to arrive but not for a megabyte.
        guest.SetReady(true);
        lobby.Run(200);
        EXPECT_EQ(guest.CourseState(), CourseHolding::Receiving);
        EXPECT_FALSE(lobby.host->Lobby().machines[1].ready) << "not ready without the course";
        EXPECT_FALSE(lobby.host->CanStart());
        // The wait is measured from here and ends after 60 seconds, so a transfer that stalls
        // fails at the checks below instead of hanging.
        const std::int64_t began = lobby.now;
        while (guest.CourseState() == CourseHolding::Receiving && lobby.now - began < 60000) lobby.Run(10);
        if (!*c.refusal)
            std::printf("    %s: %zu bytes kept %.2f s after the guest asked\n", c.what, c.sent.size(),
                        static_cast<double>(guest.ReceivedCourses().ms) / 1000.0);
        EXPECT_EQ(guest.Dropped(), 0u) << "the host's pace fits the guest's peer guard";
        // Gives the guest's news about the course, kept or refused, time to reach the host before
        // the host's view is checked.
        lobby.Run(300);
        if (*c.refusal) {
            EXPECT_EQ(guest.CourseState(), CourseHolding::Lacks);
            EXPECT_EQ(guest.CourseRefusal(), c.refusal);
            EXPECT_EQ(kept, 0);
            EXPECT_EQ(lobby.host->Lobby().machines[1].course, CourseHolding::Lacks);
            // After a refusal, asking again must not help: the guest still lacks the course, so
            // the start stays blocked.
            guest.SetReady(true);
            lobby.Run(300);
            EXPECT_FALSE(lobby.host->CanStart());
            continue;
        }
        EXPECT_EQ(guest.CourseState(), CourseHolding::Holds);
        EXPECT_EQ(kept, 1);
        EXPECT_EQ(guest.ReceivedCourses().bytes, c.sent.size());
        EXPECT_EQ(lobby.host->Lobby().machines[1].course, CourseHolding::Holds);
        // The request made during the transfer was not counted, so the guest has to say it again
        // now that it holds the course.
        guest.SetReady(true);
        lobby.Run(500);
        EXPECT_TRUE(lobby.host->CanStart());
        // The same course again (the host went to another and back): the guest holds it now.
        lobby.host->SetCourse(hash ^ 5, "the game's", 2);
        // The shelf claims to hold this other course too, so nothing has to be sent for it. Going
        // back to the first one must not start a second transfer either, which the unchanged count
        // shows.
        lobby.Run(500);
        lobby.host->SetCourse(hash, "mine", 2);
        lobby.Run(500);
        EXPECT_EQ(kept, 1) << "sent once";
        EXPECT_EQ(lobby.host->Lobby().machines[1].course, CourseHolding::Holds);
    }
}
