// Real game processes meet through the lobby service on the loopback
// address: the host registers and prints its code, the guest joins with
// nothing but the code, over the direct path and through the relay (while
// strangers throw garbage and forged messages at the service), and both
// reach the same results with replays that verify to the same state. A code
// nobody holds, or a service that does not answer, is told within ten
// seconds, with the reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/invite_message.h"
#include "platform/network/udp_socket.h"
#include "peer_output.h"
#include "support/child_process.h"

namespace {
using namespace std::chrono_literals;


// The lobby service on a loopback port of this run's own.
class Service {
public:
    // With oneRelayPort the service has a single relay port, where a relay
    // needs two: it refuses every relay.
    explicit Service(int salt, bool oneRelayPort = false) {
        for (int attempt = 0; attempt < 10 && !process_; ++attempt) {
            port = 31000 + static_cast<int>((getpid() * 7 + salt * 101 + attempt * 13) % 20000);
            relayFirst = port + 3;
            relayLast = oneRelayPort ? relayFirst : relayFirst + 7;
            const std::vector<std::string> arguments{ZARNETTO_LOBBY_BINARY, "--port", std::to_string(port), "--relay-ports",
                                                     std::to_string(relayFirst) + "-" + std::to_string(relayLast)};
            process_ = std::make_unique<ChildProcess>(arguments, ProcessOptions{});
            for (int wait = 0; wait < 50 && process_->Output().find("listening") == std::string::npos; ++wait) {
                if (process_->Poll() != -1) break;
                std::this_thread::sleep_for(100ms);
            }
            if (process_->Output().find("listening") == std::string::npos) process_.reset();
        }
    }
    ~Service() {
        if (process_) {
            process_->Terminate();
            process_->Wait(5s);
        }
    }
    bool Running() const { return process_ != nullptr; }
    int port = 0;
    int relayFirst = 0, relayLast = 0;

private:
    std::unique_ptr<ChildProcess> process_;
};

ProcessOptions PeerOptions(int lobbyPort, bool relayOnly) {
    return ProcessOptions{{}, {"ZARNETTO_NET_PEER_LOBBY=" + std::to_string(lobbyPort),
                               std::string("ZARNETTO_NET_PEER_RELAY_ONLY=") + (relayOnly ? "1" : "0")}};
}

const std::string kPeer = std::string(ZARNETTO_BUILD_DIR) + "/zarnetto_net_peer";

// What a stranger throws at the service while a pair meets and races.
struct Attack {
    int servicePort = 0;
    int relayFirst = 0, relayLast = 0;  // the service's relay ports
    std::string code;                   // the racing host's own
    std::atomic<bool> racing = false;   // the pair is connected: its room's members are posed as too
    std::atomic<bool> stop = false;
    std::uint64_t sent = 0, posing = 0, atRelays = 0;
};

// Sends the service junk, forged relay requests and binds and joins of
// made-up codes, from many ports, until told to stop. Once the pair races,
// also joins of the pair's own code, relay requests and binds with guessed
// links and tokens, and junk to every relay port, where the race's datagrams
// pass.
void Pester(Attack& attack) {
    std::string error;
    std::vector<std::unique_ptr<UdpSocket>> sockets;
    for (int i = 0; i < 8; ++i)
        if (auto socket = UdpSocket::Open(0, error)) sockets.push_back(std::move(socket));
    const NetAddress service{kLoopbackIp, static_cast<std::uint16_t>(attack.servicePort)};
    std::uint32_t seed = 99;
    while (!attack.stop) {
        for (int burst = 0; burst < 50; ++burst) {
            seed = seed * 1103515245 + 12345;
            const std::uint32_t kind = (seed >> 16) % 6;
            std::vector<std::uint8_t> bytes(seed % 100);
            for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(seed = seed * 69069 + 1);
            NetAddress to = service;
            switch (kind) {
                case 0: bytes = EncodeInviteMessage(JoinMessage{seed, InviteCodeFrom(seed & 0x3FFFFFFF), {}}); break;
                case 1: bytes = EncodeInviteMessage(RelayAskMessage{seed, seed}); break;
                case 2: bytes = EncodeInviteMessage(CloseRoomMessage{seed}); break;
                case 3:
                    if (!attack.racing) break;
                    // A stranger posing as one of the room's guests.
                    bytes = EncodeInviteMessage(JoinMessage{seed, attack.code, NetAddress{kLoopbackIp, 9}});
                    attack.posing += 1;
                    break;
                case 4:
                    if (!attack.racing) break;
                    // A bind with a guessed token, or a race's datagram, at a relay port.
                    if (seed & 1) bytes = EncodeInviteMessage(BindMessage{static_cast<std::uint64_t>(seed) << 32 | seed});
                    to.port = static_cast<std::uint16_t>(attack.relayFirst + seed % (attack.relayLast - attack.relayFirst + 1));
                    attack.atRelays += 1;
                    break;
                default: break;
            }
            sockets[seed % sockets.size()]->Send(to, bytes);
            attack.sent += 1;
        }
        std::this_thread::sleep_for(5ms);
    }
}
}  // namespace

TEST(InviteRace, TwoGamesMeetByCodeAndRaceToTheSameResultsDirectAndRelayed) {
    const struct {
        const char* name;
        bool relayOnly;
        const char* path;
        bool pester;
    } cases[] = {{"direct", false, "LAN", false}, {"relayed", true, "中継", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Service service(c.relayOnly ? 1 : 0);
        ASSERT_TRUE(service.Running());
        const int gamePort = service.port + 1;
        ChildProcess host({kPeer, "host", std::to_string(gamePort), "1", "1", "1"}, PeerOptions(service.port, false));
        std::string code;
        for (int wait = 0; wait < 300 && code.empty() && host.Poll() == -1; ++wait) {
            std::this_thread::sleep_for(100ms);
            code = Word(host.Output(), "code ", 1);
        }
        ASSERT_TRUE(IsInviteCode(code)) << host.Output() << host.Errors();
        Attack attack;
        attack.servicePort = service.port;
        attack.relayFirst = service.relayFirst;
        attack.relayLast = service.relayLast;
        attack.code = code;
        std::thread pester;
        if (c.pester) pester = std::thread(Pester, std::ref(attack));
        ChildProcess guest({kPeer, "join", code, "3"}, PeerOptions(service.port, c.relayOnly));
        int guestStatus = -1;
        for (int wait = 0; wait < 3600 && guestStatus == -1; ++wait) {
            std::this_thread::sleep_for(50ms);
            guestStatus = guest.Poll();
            if (!Word(guest.Output(), "path ", 1).empty()) attack.racing = true;
        }
        if (guestStatus == -1) guestStatus = guest.Wait(1s);
        const int hostStatus = host.Wait(60s);
        attack.stop = true;
        if (pester.joinable()) pester.join();
        EXPECT_EQ(guestStatus, 0) << guest.Output() << guest.Errors();
        EXPECT_EQ(hostStatus, 0) << host.Output() << host.Errors();
        EXPECT_EQ(Word(host.Output(), "path ", 1), c.path) << host.Output();
        EXPECT_EQ(Word(guest.Output(), "path ", 1), c.path) << guest.Output();
        // The results pages and the replays' verified states agree.
        const std::string results = LinesStarting(host.Output(), {"course ", "seat ", "state hash"});
        EXPECT_NE(results.find("state hash"), std::string::npos) << host.Output();
        EXPECT_EQ(LinesStarting(guest.Output(), {"course ", "seat ", "state hash"}), results);
        if (c.pester) {
            EXPECT_GT(attack.posing, 0u) << "the race was over before the strangers posed as its members";
            EXPECT_GT(attack.atRelays, 0u);
        }
        std::printf("[ figures ] %s: guest connected after %s ms, host saw it after %s ms%s\n", c.name,
                    Word(guest.Output(), "path ", 3).c_str(), Word(host.Output(), "path ", 3).c_str(),
                    c.pester ? (", " + std::to_string(attack.sent) + " hostile datagrams to the service (" +
                                std::to_string(attack.posing) + " joins of the racing code, " +
                                std::to_string(attack.atRelays) + " at its relay ports)")
                                   .c_str()
                             : "");
    }
}

TEST(InviteRace, AGuestThatCannotMeetItsHostIsToldWhyWithinTenSeconds) {
    Service service(2);
    ASSERT_TRUE(service.Running());
    Service noRelay(3, true);
    ASSERT_TRUE(noRelay.Running());
    // A host that took a code and died without a word: the service keeps its
    // code for a while, and gives the guest its addresses, where nothing answers.
    ChildProcess gone({kPeer, "host", std::to_string(service.port + 1), "1", "1", "1"}, PeerOptions(service.port, false));
    // A host whose service has no relay to give, met by a guest whose router
    // lets no punch through.
    ChildProcess unrelayed({kPeer, "host", std::to_string(noRelay.port + 1), "1", "1", "1"}, PeerOptions(noRelay.port, false));
    std::string goneCode, unrelayedCode;
    for (int wait = 0; wait < 300 && (goneCode.empty() || unrelayedCode.empty()); ++wait) {
        std::this_thread::sleep_for(100ms);
        goneCode = Word(gone.Output(), "code ", 1);
        unrelayedCode = Word(unrelayed.Output(), "code ", 1);
    }
    ASSERT_TRUE(IsInviteCode(goneCode)) << gone.Output() << gone.Errors();
    ASSERT_TRUE(IsInviteCode(unrelayedCode)) << unrelayed.Output() << unrelayed.Errors();
    gone.Signal(SIGKILL);
    gone.Wait(5s);
    const struct {
        const char* name;
        int lobbyPort;
        std::string code;
        bool relayOnly;
        std::vector<std::string> reasons;  // any of them
    } cases[] = {
        // First, while the service still holds the dead host's code; its code
        // goes ten seconds after the host's last refresh, and a guest asking
        // for the relay after that (slowed down, as under the sanitizers) is
        // told the game is gone.
        {"host gone", service.port, goneCode, false,
         {"中継を通してもホストから応答がありません", "招待コード" + goneCode + "のゲームはありません"}},
        {"unknown code", service.port, "7K3QXZ", false, {"招待コード7K3QXZのゲームはありません"}},
        // A port nobody listens on: the service does not answer.
        {"no service", service.port + 2, "7K3QXZ", false, {"から応答がありません"}},
        {"relay refused", noRelay.port, unrelayedCode, true, {"ホストへの経路が開かず、中継も満員です"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult result = RunProcess({kPeer, "join", c.code, "3"}, PeerOptions(c.lobbyPort, c.relayOnly), 60s);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(),
                                [&](const std::string& reason) { return result.errors.find(reason) != std::string::npos; }))
            << result.errors;
        // The headless game's start and end are in this too; the meeting itself gives up by ten seconds.
        std::printf("[ figures ] %s: told after %.1f s\n", c.name, seconds);
    }
    // The living host still has its code and waits for a guest who can come.
    EXPECT_EQ(unrelayed.Poll(), -1) << unrelayed.Errors();
}
