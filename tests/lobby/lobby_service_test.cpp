// The lobby service in one process, its sockets a recorder: codes given and
// kept alive, guests told where their host is, relays that carry only their
// pair's datagrams, and rooms that keep working under garbage, floods and
// strangers posing as members.
#include <gtest/gtest.h>

#include <map>

#include "lobby_service.h"

namespace {
const NetAddress kService{0x0A000001, 27961};
const NetAddress kHost{0xC6336401, 50000};       // the host as the service sees it
const NetAddress kHostLocal{0xC0A80002, 27960};  // and as it sees itself
const NetAddress kGuest{0xCB007101, 51000};
const NetAddress kGuestLocal{0xC0A80105, 40123};
const NetAddress kStranger{0x08080808, 666};

struct Sent {
    int socket;
    NetAddress to;
    std::vector<std::uint8_t> bytes;
};

class Recorder final : public LobbyTransport {
public:
    void Send(int socket, const NetAddress& to, std::span<const std::uint8_t> bytes) override {
        sent.push_back({socket, to, {bytes.begin(), bytes.end()}});
    }
    int OpenRelay(std::uint16_t& port) override {
        if (refuseRelays) return -1;
        port = static_cast<std::uint16_t>(40000 + next);
        open[next] = port;
        return next++;
    }
    void CloseRelay(int socket) override { open.erase(socket); }

    // The messages sent to that address since the last look, decoded.
    template <typename T>
    std::vector<T> To(const NetAddress& to) {
        std::vector<T> found;
        for (const Sent& s : sent)
            if (s.to == to)
                if (const auto m = DecodeInviteMessage(s.bytes))
                    if (const T* t = std::get_if<T>(&*m)) found.push_back(*t);
        return found;
    }
    std::vector<Sent> sent;
    std::map<int, std::uint16_t> open;
    int next = 1;
    bool refuseRelays = false;
};

class LobbyServiceTest : public ::testing::Test {
protected:
    std::uint64_t counter_ = 0x1234;
    Recorder net_;
    LobbyService service_{net_, [this] { return counter_ = counter_ * 6364136223846793005ull + 1442695040888963407ull; }};
    std::int64_t now_ = 1000;

    void Send(const NetAddress& from, const InviteMessage& message, int socket = 0) {
        service_.Receive(socket, from, EncodeInviteMessage(message), now_);
    }
    RegisteredMessage Register(std::uint64_t key = 0, const NetAddress& from = kHost) {
        net_.sent.clear();
        Send(from, RegisterMessage{key, kHostLocal, 1, "host", {}});
        const auto answers = net_.To<RegisteredMessage>(from);
        return answers.empty() ? RegisteredMessage{} : answers.back();
    }
    JoinedMessage Join(const std::string& code, std::uint64_t nonce = 77) {
        net_.sent.clear();
        Send(kGuest, JoinMessage{nonce, code, kGuestLocal});
        const auto answers = net_.To<JoinedMessage>(kGuest);
        return answers.empty() ? JoinedMessage{} : answers.back();
    }
    // A relayed pair, both sides bound: the sockets of host's side and guest's side.
    std::pair<int, int> Relayed() {
        const std::string code = Register().code;
        const JoinedMessage joined = Join(code);
        net_.sent.clear();
        Send(kGuest, RelayAskMessage{joined.link, 77});
        const RelayMessage toGuest = net_.To<RelayMessage>(kGuest).at(0);
        const RelayMessage toHost = net_.To<RelayMessage>(kHost).at(0);
        const int hostSocket = SocketOfPort(toHost.port);
        const int guestSocket = SocketOfPort(toGuest.port);
        Send(kHost, BindMessage{toHost.token}, hostSocket);
        Send(kGuest, BindMessage{toGuest.token}, guestSocket);
        net_.sent.clear();
        return {hostSocket, guestSocket};
    }
    int SocketOfPort(std::uint16_t port) {
        for (const auto& [socket, open] : net_.open)
            if (open == port) return socket;
        return -1;
    }
    std::size_t RelayedTo(const NetAddress& to, int socket) {
        std::size_t count = 0;
        for (const Sent& s : net_.sent) count += s.to == to && s.socket == socket && !LooksLikeInviteMessage(s.bytes);
        return count;
    }
};

const std::vector<std::uint8_t> kGamePacket = {0x00, 0x01, 0x80, 0x7f, 0x42};
}  // namespace

TEST_F(LobbyServiceTest, AHostGetsACodeThatLivesWhileItRefreshesAndGoesWhenItLeaves) {
    const RegisteredMessage first = Register();
    ASSERT_TRUE(IsInviteCode(first.code));
    EXPECT_NE(first.roomKey, 0u);
    EXPECT_EQ(first.seen, kHost);
    // A lost answer: the same host asking again without its key gets the same room.
    EXPECT_EQ(Register().code, first.code);
    for (int i = 0; i < 10; ++i) {
        now_ += 2000;
        EXPECT_EQ(Register(first.roomKey).code, first.code);
        service_.Tick(now_);
    }
    EXPECT_EQ(service_.Rooms(), 1u);
    // Its router gave it another port: the key says who it is.
    const NetAddress moved{kHost.ip, 50001};
    EXPECT_EQ(Register(first.roomKey, moved).code, first.code);
    EXPECT_EQ(Join(first.code).hostSeen, moved);
    // A stranger cannot close it without its key; its host can.
    Send(kStranger, CloseRoomMessage{first.roomKey + 1});
    EXPECT_EQ(service_.Rooms(), 1u);
    Send(moved, CloseRoomMessage{first.roomKey});
    EXPECT_EQ(service_.Rooms(), 0u);
    EXPECT_EQ(Join(first.code).link, 0u);
    EXPECT_EQ(net_.To<RefusedMessage>(kGuest).at(0).reason, InviteRefusal::UnknownCode);

    // Without refreshes the code goes after ten seconds.
    const std::string code = Register().code;
    now_ += 10001;
    service_.Tick(now_);
    EXPECT_EQ(service_.Rooms(), 0u);
    EXPECT_EQ(Join(code).link, 0u);
}

TEST_F(LobbyServiceTest, AGuestAndItsHostLearnEachOthersAddressesBothWays) {
    const std::string code = Register().code;
    const JoinedMessage joined = Join(code);
    EXPECT_NE(joined.link, 0u);
    EXPECT_EQ(joined.hostSeen, kHost);
    EXPECT_EQ(joined.hostLocal, kHostLocal);
    EXPECT_EQ(joined.guestSeen, kGuest);
    const std::vector<GuestMessage> told = net_.To<GuestMessage>(kHost);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (GuestMessage{joined.link, kGuest, kGuestLocal}));
    // Asking again (an answer was lost) is the same meeting, told again.
    EXPECT_EQ(Join(code).link, joined.link);
    EXPECT_EQ(net_.To<GuestMessage>(kHost).size(), 1u);
    EXPECT_EQ(service_.Links(), 1u);
}

TEST_F(LobbyServiceTest, APortTheHostsRouterOpenedGoesToGuestsOnlyOnTheHostsOwnPublicAddress) {
    const RegisteredMessage room = Register();
    const struct {
        const char* name;
        NetAddress mapped;
        NetAddress told;
    } cases[] = {
        {"opened on the host's public address", {kHost.ip, 27960}, {kHost.ip, 27960}},
        {"claimed on a stranger's address", {kStranger.ip, 27960}, {}},
        {"no port", {kHost.ip, 0}, {}},
        {"none opened (or the lease ran out)", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Send(kHost, RegisterMessage{room.roomKey, kHostLocal, 1, "host", c.mapped});
        EXPECT_EQ(Join(room.code).hostMapped, c.told);
    }
}

TEST_F(LobbyServiceTest, AFullGameOrTooManyGuestsAreRefusedAsBusy) {
    const std::string code = Register().code;
    net_.sent.clear();
    Send(kHost, RegisterMessage{Register().roomKey, kHostLocal, 4, "full", {}});
    EXPECT_EQ(Join(code).link, 0u);
    EXPECT_EQ(net_.To<RefusedMessage>(kGuest).at(0).reason, InviteRefusal::Busy);
    // One address cannot hold more codes than its share.
    for (int i = 0; i < 20; ++i) Register(0, NetAddress{kStranger.ip, static_cast<std::uint16_t>(1000 + i)});
    EXPECT_EQ(service_.Rooms(), 1u + LobbyLimits{}.roomsPerAddress);
}

TEST_F(LobbyServiceTest, ARelayCarriesOnlyItsPairsDatagramsBothWays) {
    const auto [hostSocket, guestSocket] = Relayed();
    service_.Receive(guestSocket, kGuest, kGamePacket, now_);
    service_.Receive(hostSocket, kHost, kGamePacket, now_);
    EXPECT_EQ(RelayedTo(kHost, hostSocket), 1u);
    EXPECT_EQ(RelayedTo(kGuest, guestSocket), 1u);
    ASSERT_EQ(net_.sent.size(), 2u);
    EXPECT_EQ(net_.sent[0].bytes, kGamePacket);
    net_.sent.clear();

    // Strangers, a stranger with a made-up token, the host on the guest's port: nothing goes anywhere.
    service_.Receive(guestSocket, kStranger, kGamePacket, now_);
    Send(kStranger, BindMessage{12345}, guestSocket);
    service_.Receive(guestSocket, kHost, kGamePacket, now_);
    service_.Receive(999, kGuest, kGamePacket, now_);
    EXPECT_TRUE(net_.sent.empty());
    EXPECT_EQ(service_.Counts().relayDropped, 4u);
    // Asking for a relay of a meeting one is not in gives nothing either.
    Send(kStranger, RelayAskMessage{1, 77});
    EXPECT_TRUE(net_.sent.empty());
}

TEST_F(LobbyServiceTest, ARelayThatCannotOpenIsRefusedAndAnIdleOneCloses) {
    net_.refuseRelays = true;
    const JoinedMessage joined = Join(Register().code);
    net_.sent.clear();
    Send(kGuest, RelayAskMessage{joined.link, 77});
    EXPECT_EQ(net_.To<RefusedMessage>(kGuest).at(0).reason, InviteRefusal::NoRelay);
    net_.refuseRelays = false;

    const auto sockets = Relayed();
    (void)sockets;
    EXPECT_EQ(net_.open.size(), 2u);
    // The code going does not end a relayed race; thirty idle seconds do.
    for (int i = 0; i < 14; ++i) {
        now_ += 2000;
        service_.Receive(sockets.second, kGuest, kGamePacket, now_);
        service_.Tick(now_);
    }
    EXPECT_EQ(service_.Rooms(), 0u);
    EXPECT_EQ(service_.Relays(), 1u);
    now_ += 30001;
    service_.Tick(now_);
    EXPECT_EQ(service_.Relays(), 0u);
    EXPECT_TRUE(net_.open.empty());
}

TEST_F(LobbyServiceTest, FloodsAndGarbageLeaveRunningRoomsWorking) {
    const auto [hostSocket, guestSocket] = Relayed();
    const RegisteredMessage room = Register(0, NetAddress{kHost.ip, 50002});
    std::uint32_t seed = 1;
    // Each millisecond for two seconds: 100 datagrams of garbage and messages
    // from strangers to every port, a member flooding its relay, and the real
    // pair's traffic and the other host's refreshes.
    std::size_t pairDelivered = 0;
    for (int ms = 0; ms < 2000; ++ms) {
        now_ += 1;
        net_.sent.clear();
        for (int i = 0; i < 100; ++i) {
            std::vector<std::uint8_t> junk(seed % 60);
            for (std::uint8_t& byte : junk) byte = static_cast<std::uint8_t>(seed = seed * 1103515245 + 12345);
            if (i % 3 == 0) junk = EncodeInviteMessage(JoinMessage{seed, InviteCodeFrom(seed & 0x3FFFFFFF), kStranger});
            if (i % 7 == 0) junk = EncodeInviteMessage(CloseRoomMessage{seed});
            const NetAddress from{kStranger.ip + static_cast<std::uint32_t>(i % 5), static_cast<std::uint16_t>(1 + i)};
            service_.Receive(i % 3, from, junk, now_);
        }
        // The guest floods its own relay at 20 datagrams a millisecond.
        for (int i = 0; i < 20; ++i) service_.Receive(guestSocket, kGuest, kGamePacket, now_);
        if (ms % 16 == 0) service_.Receive(hostSocket, kHost, kGamePacket, now_);
        pairDelivered += RelayedTo(kGuest, guestSocket);
        if (ms % 500 == 0) {
            net_.sent.clear();
            Send(NetAddress{kHost.ip, 50002}, RegisterMessage{room.roomKey, kHostLocal, 1, "host", {}});
            EXPECT_EQ(net_.To<RegisteredMessage>(NetAddress{kHost.ip, 50002}).size(), 1u) << ms;
        }
        if (ms % 1000 == 0) service_.Tick(now_);
    }
    // The host's 16-ms packets all went through; the guest's flood was held
    // to its rate, so the host got about 400 a second of it.
    EXPECT_EQ(pairDelivered, 125u);
    EXPECT_EQ(service_.Rooms(), 2u);
    EXPECT_LT(service_.Counts().relayed, 125u + 400u * 2 + 400u + 10);
    EXPECT_EQ(service_.CodeOf(room.roomKey), room.code);
}

TEST(LobbyServiceSources, AFloodFromCountlessAddressesSharesOneAllowanceAndKnownHostsKeepTheirs) {
    Recorder net;
    std::uint64_t counter = 5;
    LobbyLimits limits;
    limits.maxSources = 16;
    limits.othersPerSecond = limits.othersBurst = 10;
    limits.linksPerRoom = 100000;
    LobbyService service(net, [&] { return counter = counter * 6364136223846793005ull + 1; }, limits);
    std::int64_t now = 1000;
    service.Receive(0, kHost, EncodeInviteMessage(RegisterMessage{0, kHostLocal, 1, "host", {}}), now);
    const RegisteredMessage room = net.To<RegisteredMessage>(kHost).at(0);
    // Forged joins from ten thousand addresses at once.
    for (std::uint32_t i = 0; i < 10000; ++i)
        service.Receive(0, NetAddress{0x08000000 + i, 1234}, EncodeInviteMessage(JoinMessage{i, room.code, {}}), now);
    EXPECT_EQ(service.Sources(), 16u);
    // Of the strangers beyond the first fifteen only the shared ten got through.
    EXPECT_EQ(service.Links(), 15u + 10u);
    net.sent.clear();
    service.Receive(0, kHost, EncodeInviteMessage(RegisterMessage{room.roomKey, kHostLocal, 1, "host", {}}), now + 1000);
    EXPECT_EQ(net.To<RegisteredMessage>(kHost).size(), 1u);
}
