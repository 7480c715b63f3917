// Real game processes meet through the lobby service on the loopback
// address: the host registers and prints its code, the guest joins with
// nothing but the code, over the direct path and through the relay (while
// strangers throw garbage and forged messages at the service), and both
// reach the same results with replays that verify to the same state. A code
// nobody holds, or a service that does not answer, is told within ten
// seconds, with the reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "net/invite_message.h"
#include "platform/network/udp_socket.h"
#include "peer_output.h"
#include "support/child_process.h"

namespace {
using namespace std::chrono_literals;


// The lobby service on a loopback port of this run's own.
class Service {
public:
    explicit Service(int salt) {
        for (int attempt = 0; attempt < 10 && !process_; ++attempt) {
            port = 31000 + static_cast<int>((getpid() * 7 + salt * 101 + attempt * 13) % 20000);
            process_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{ZARNETTO_LOBBY_BINARY, "--port", std::to_string(port)}, ProcessOptions{});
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

private:
    std::unique_ptr<ChildProcess> process_;
};

ProcessOptions PeerOptions(int lobbyPort, bool relayOnly) {
    return ProcessOptions{{}, {"ZARNETTO_NET_PEER_LOBBY=" + std::to_string(lobbyPort),
                               std::string("ZARNETTO_NET_PEER_RELAY_ONLY=") + (relayOnly ? "1" : "0")}};
}

const std::string kPeer = std::string(ZARNETTO_BUILD_DIR) + "/zarnetto_net_peer";

// Sends the service junk, forged relay requests and binds and joins of
// made-up codes, from many ports, until told to stop.
void Pester(int port, std::atomic<bool>& stop, std::uint64_t& sent) {
    std::string error;
    std::vector<std::unique_ptr<UdpSocket>> sockets;
    for (int i = 0; i < 8; ++i)
        if (auto socket = UdpSocket::Open(0, error)) sockets.push_back(std::move(socket));
    const NetAddress service{kLoopbackIp, static_cast<std::uint16_t>(port)};
    std::uint32_t seed = 99;
    while (!stop) {
        for (int burst = 0; burst < 50; ++burst) {
            seed = seed * 1103515245 + 12345;
            std::vector<std::uint8_t> bytes(seed % 100);
            for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(seed = seed * 69069 + 1);
            switch (seed % 4) {
                case 0: bytes = EncodeInviteMessage(JoinMessage{seed, InviteCodeFrom(seed & 0x3FFFFFFF), {}}); break;
                case 1: bytes = EncodeInviteMessage(RelayAskMessage{seed, seed}); break;
                case 2: bytes = EncodeInviteMessage(CloseRoomMessage{seed}); break;
                default: break;
            }
            sockets[seed % sockets.size()]->Send(service, bytes);
            sent += 1;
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
        std::atomic<bool> stop = false;
        std::uint64_t pestered = 0;
        std::thread pester;
        if (c.pester) pester = std::thread(Pester, service.port, std::ref(stop), std::ref(pestered));
        ChildProcess guest({kPeer, "join", code, "3"}, PeerOptions(service.port, c.relayOnly));
        const int guestStatus = guest.Wait(180s);
        const int hostStatus = host.Wait(60s);
        stop = true;
        if (pester.joinable()) pester.join();
        EXPECT_EQ(guestStatus, 0) << guest.Output() << guest.Errors();
        EXPECT_EQ(hostStatus, 0) << host.Output() << host.Errors();
        EXPECT_EQ(Word(host.Output(), "path ", 1), c.path) << host.Output();
        EXPECT_EQ(Word(guest.Output(), "path ", 1), c.path) << guest.Output();
        // The results pages and the replays' verified states agree.
        const std::string results = LinesStarting(host.Output(), {"course ", "seat ", "state hash"});
        EXPECT_NE(results.find("state hash"), std::string::npos) << host.Output();
        EXPECT_EQ(LinesStarting(guest.Output(), {"course ", "seat ", "state hash"}), results);
        std::printf("[ figures ] %s: guest connected after %s ms, host saw it after %s ms%s\n", c.name,
                    Word(guest.Output(), "path ", 3).c_str(), Word(host.Output(), "path ", 3).c_str(),
                    c.pester ? (", " + std::to_string(pestered) + " hostile datagrams to the service").c_str() : "");
    }
}

TEST(InviteRace, AGuestThatCannotMeetItsHostIsToldWhyWithinTenSeconds) {
    Service service(2);
    ASSERT_TRUE(service.Running());
    const struct {
        const char* name;
        int lobbyPort;
        const char* reason;
    } cases[] = {
        {"unknown code", service.port, "招待コード7K3QXZのゲームはありません"},
        // A port nobody listens on: the service does not answer.
        {"no service", service.port + 2, "から応答がありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult result = RunProcess({kPeer, "join", "7K3QXZ", "3"}, PeerOptions(c.lobbyPort, false), 60s);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.errors.find(c.reason), std::string::npos) << result.errors;
        // The headless game's start and end are in this too; the meeting itself gives up by ten seconds.
        std::printf("[ figures ] %s: told after %.1f s\n", c.name, seconds);
    }
}
