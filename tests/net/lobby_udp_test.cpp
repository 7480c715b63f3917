// The lobby over UDP on the loopback address, with every join slot of the
// host held by connections that never say hello: they are let go within a
// few seconds whatever they send, so a real machine gets in, also when they
// keep coming again for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "net/lobby_guest.h"
#include "net/lobby_host.h"

namespace {
// As many connections as the game's host listens for.
constexpr int kListenSlots = 8;

HelloMessage Hello(const std::string& name) {
    HelloMessage hello;
    hello.gameVersion = "1.1.0";
    hello.machineName = name;
    return hello;
}

struct Stranger {
    std::unique_ptr<NetEndpoint> end;
    int hostPeer = -1;
    std::int64_t lastSentMs = -1000;
};
}  // namespace

TEST(LobbyOverUdp, ConnectionsThatNeverSayHelloKeepNoMachineOut) {
    const struct {
        const char* what;
        std::int64_t comeAgainForMs;  // the strangers connect again when let go, for this long
    } cases[] = {
        {"every slot held by strangers talking once a second", 0},
        {"strangers coming again whenever let go, for four seconds", 4000},
    };
    ASSERT_TRUE(StartNetwork());
    for (int c = 0; c < 2; ++c) {
        const auto& [what, comeAgainForMs] = cases[c];
        SCOPED_TRACE(what);
        std::string error;
        std::unique_ptr<NetEndpoint> hostEnd;
        int port = 0;
        for (int candidate = 39451 + 20 * c; candidate < 39471 + 20 * c && !hostEnd; ++candidate)
            hostEnd = OpenHostEndpoint(port = candidate, kListenSlots, error);
        ASSERT_TRUE(hostEnd) << error;
        LobbyHost host(*hostEnd, Hello("host"));
        const auto start = std::chrono::steady_clock::now();
        auto now = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        };

        std::vector<Stranger> strangers(kListenSlots);
        std::unique_ptr<NetEndpoint> guestEnd;
        std::unique_ptr<LobbyGuest> guest;
        std::int64_t joinedAtMs = -1, guestFromMs = -1;
        int strangerConnections = 0;
        while (now() < 20000 && joinedAtMs < 0) {
            const std::int64_t nowMs = now();
            NetEvent event;
            while (hostEnd->Poll(event)) host.Handle(event, nowMs);
            host.Update(nowMs);
            int connected = 0;
            for (Stranger& stranger : strangers) {
                const bool comesAgain = nowMs < comeAgainForMs;
                if (!stranger.end && (comesAgain || strangerConnections < kListenSlots)) {
                    stranger = Stranger{OpenClientEndpoint("127.0.0.1", port, error)};
                    ASSERT_TRUE(stranger.end) << error;
                }
                if (!stranger.end) continue;
                while (stranger.end && stranger.end->Poll(event)) {
                    if (event.type == NetEventType::Connected) {
                        stranger.hostPeer = event.peer;
                        strangerConnections += 1;
                    } else if (event.type == NetEventType::Disconnected) {
                        stranger.end.reset();
                    }
                }
                if (!stranger.end || stranger.hostPeer < 0) continue;
                connected += 1;
                // A message the lobby accepts, once a second; never a hello.
                if (nowMs - stranger.lastSentMs >= 1000) {
                    stranger.end->Send(stranger.hostPeer, kReliableChannel, EncodeNetMessage(ReadyMessage{true}), true);
                    stranger.end->Flush();
                    stranger.lastSentMs = nowMs;
                }
            }
            // The real machine tries once every slot is taken.
            if (!guest && connected == kListenSlots) {
                guestEnd = OpenClientEndpoint("127.0.0.1", port, error);
                ASSERT_TRUE(guestEnd) << error;
                guest = std::make_unique<LobbyGuest>(*guestEnd, Hello("real"), nowMs);
                guestFromMs = nowMs;
            }
            if (guest) {
                while (guestEnd->Poll(event)) guest->Handle(event, nowMs);
                guest->Update(nowMs);
                if (guest->GetState() == LobbyGuest::State::InLobby) joinedAtMs = nowMs;
                if (guest->GetState() == LobbyGuest::State::HostGone) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(guestFromMs, 0) << "the strangers never held every slot";
        EXPECT_GE(joinedAtMs, 0) << "the real machine was kept out: " << (guest ? guest->Reason() : "");
        EXPECT_EQ(host.PeerOfMachine(1) >= 0, joinedAtMs >= 0);
        std::printf("%s: %d stranger connections; the real machine tried at %.1f s, was in at %.1f s\n", what,
                    strangerConnections, guestFromMs / 1000.0, joinedAtMs / 1000.0);
        guest.reset();
        guestEnd.reset();
        strangers.clear();
        hostEnd.reset();
    }
    StopNetwork();
}

// A guest whose process stops for longer than ENet would wait on its own
// (five seconds and a few resends) while its host runs on: over real UDP it
// comes back to the lobby it left, its connection kept, and the host never
// let it go.
TEST(LobbyOverUdp, AGuestStoppedForEightSecondsIsStillInTheLobby) {
    ASSERT_TRUE(StartNetwork());
    std::string error;
    std::unique_ptr<NetEndpoint> hostEnd;
    int port = 0;
    for (int candidate = 39531; candidate < 39551 && !hostEnd; ++candidate)
        hostEnd = OpenHostEndpoint(port = candidate, kListenSlots, error);
    ASSERT_TRUE(hostEnd) << error;
    std::unique_ptr<NetEndpoint> guestEnd = OpenClientEndpoint("127.0.0.1", port, error);
    ASSERT_TRUE(guestEnd) << error;
    LobbyHost host(*hostEnd, Hello("host"));
    const auto start = std::chrono::steady_clock::now();
    auto now = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    LobbyGuest guest(*guestEnd, Hello("stopped"), now());
    auto runFor = [&](std::int64_t ms, bool guestRuns) {
        for (const std::int64_t until = now() + ms; now() < until;) {
            NetEvent event;
            while (hostEnd->Poll(event)) host.Handle(event, now());
            host.Update(now());
            while (guestRuns && guestEnd->Poll(event)) guest.Handle(event, now());
            if (guestRuns) guest.Update(now());
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    };
    runFor(1000, true);
    ASSERT_EQ(guest.GetState(), LobbyGuest::State::InLobby);
    guest.Request({SeatRequestMessage::Kind::Claim, 1, 0, true});
    runFor(500, true);
    ASSERT_EQ(host.Lobby().seats[1].owner, 1);
    // A connection that has been up a while: ENet has measured its round trip
    // (a millisecond, not the half second it starts from), so it resends
    // soon and would give up after its five seconds.
    LobbyMessage lobby = host.Lobby();
    lobby.yourMachine = 1;
    for (int i = 0; i < 80; ++i) {
        hostEnd->Send(host.PeerOfMachine(1), kReliableChannel, EncodeNetMessage(lobby), true);
        runFor(20, true);
    }
    EXPECT_LT(hostEnd->RoundTripMs(host.PeerOfMachine(1)), 100);

    runFor(8000, false);
    runFor(2000, true);
    EXPECT_EQ(guest.GetState(), LobbyGuest::State::InLobby) << guest.Reason();
    EXPECT_TRUE(host.Lobby().machines[1].present);
    EXPECT_EQ(host.Lobby().seats[1].owner, 1);
    EXPECT_TRUE(host.TakeDepartures().empty());
    guestEnd.reset();
    hostEnd.reset();
    StopNetwork();
}
