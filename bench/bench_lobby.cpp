// The lobby service's capacity on one core: rooms it holds and what each
// costs in memory, datagrams it relays a second (the service alone, its
// sockets left out, and with real sockets on the loopback address), and the
// time a relay adds to a datagram on the loopback address (real sockets, the
// service in a thread of its own).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <chrono>
#include <csignal>
#include <ctime>
#include <optional>
#include <pthread.h>
#include <thread>

#include "lobby_server.h"
#include "lobby_service.h"

namespace {
// The service's sockets as a recorder of what it sends (kept while pairs
// are set up, only counted while it relays).
class Recorder final : public LobbyTransport {
public:
    void Send(int, const NetAddress& to, std::span<const std::uint8_t> bytes) override {
        if (keep) sent.emplace_back(to, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        sentBytes += bytes.size();
    }
    int OpenRelay(std::uint16_t& port) override {
        port = static_cast<std::uint16_t>(1 + next_ % 65000);
        ports[next_] = port;
        return next_++;
    }
    void CloseRelay(int) override {}
    bool keep = true;
    std::vector<std::pair<NetAddress, std::vector<std::uint8_t>>> sent;
    std::unordered_map<int, std::uint16_t> ports;
    std::uint64_t sentBytes = 0;

private:
    int next_ = 1;
};

std::uint64_t g_random = 0x9E3779B97F4A7C15ull;
std::uint64_t Random() { return g_random = g_random * 6364136223846793005ull + 1442695040888963407ull; }

NetAddress HostNumber(std::size_t i) { return NetAddress{0x0B000000u + static_cast<std::uint32_t>(i), 27960}; }

// Registers as many hosts, each from an address of its own: the time of a
// registration, and the heap each room holds.
void BM_RoomsHeld(benchmark::State& state) {
    const auto rooms = static_cast<std::size_t>(state.range(0));
    double bytesPerRoom = 0;
    for (auto _ : state) {
        Recorder transport;
        transport.keep = false;
        const std::size_t before = mallinfo2().uordblks;
        {
            LobbyService service(transport, Random);
            for (std::size_t i = 0; i < rooms; ++i)
                service.Receive(0, HostNumber(i), EncodeInviteMessage(RegisterMessage{0, HostNumber(i), 1, "a host of a game", {}}),
                                1000);
            bytesPerRoom = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(rooms);
            benchmark::DoNotOptimize(service.Rooms());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["bytes_per_room"] = bytesPerRoom;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rooms));
}
BENCHMARK(BM_RoomsHeld)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

template <typename T>
T Last(const Recorder& recorder, const NetAddress& to) {
    for (auto it = recorder.sent.rbegin(); it != recorder.sent.rend(); ++it)
        if (it->first == to)
            if (const auto m = DecodeInviteMessage(it->second))
                if (const T* t = std::get_if<T>(&*m)) return *t;
    return T{};
}

// Relays a race's datagrams (60 bytes) for one pair and for a thousand, in
// turn round the pairs' sides, the clock moving 1 ms every 400 datagrams
// (within each side's rate, so none is dropped).
void BM_Relay(benchmark::State& state) {
    const auto pairs = static_cast<std::size_t>(state.range(0));
    Recorder net;
    LobbyLimits limits;
    limits.maxRelays = pairs + 1;
    LobbyService service(net, Random, limits);
    std::int64_t now = 1000;
    std::unordered_map<std::uint16_t, int> socketOfPort;
    struct Side {
        int socket;
        NetAddress from;
    };
    std::vector<Side> sides;
    for (std::size_t i = 0; i < pairs; ++i) {
        const NetAddress host = HostNumber(i);
        const NetAddress guest{0x0C000000u + static_cast<std::uint32_t>(i), 40000};
        net.sent.clear();
        service.Receive(0, host, EncodeInviteMessage(RegisterMessage{0, host, 1, "h", {}}), now);
        const std::string code = Last<RegisteredMessage>(net, host).code;
        service.Receive(0, guest, EncodeInviteMessage(JoinMessage{i + 1, code, guest}), now);
        const std::uint64_t link = Last<JoinedMessage>(net, guest).link;
        service.Receive(0, guest, EncodeInviteMessage(RelayAskMessage{link, i + 1}), now);
        const RelayMessage toHost = Last<RelayMessage>(net, host);
        const RelayMessage toGuest = Last<RelayMessage>(net, guest);
        for (const auto& [socket, port] : net.ports) socketOfPort[port] = socket;
        const int hostSocket = socketOfPort.at(toHost.port);
        const int guestSocket = socketOfPort.at(toGuest.port);
        service.Receive(hostSocket, host, EncodeInviteMessage(BindMessage{toHost.token}), now);
        service.Receive(guestSocket, guest, EncodeInviteMessage(BindMessage{toGuest.token}), now);
        sides.push_back({hostSocket, host});
        sides.push_back({guestSocket, guest});
    }
    net.keep = false;
    net.sent.clear();
    const std::vector<std::uint8_t> datagram(60, 0x11);
    std::size_t next = 0;
    std::uint64_t count = 0;
    for (auto _ : state) {
        const Side& side = sides[next];
        next = next + 1 == sides.size() ? 0 : next + 1;
        if (++count % 400 == 0) now += 1;
        service.Receive(side.socket, side.from, datagram, now);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["relayed"] = static_cast<double>(service.Counts().relayed);
    state.counters["dropped"] = static_cast<double>(service.Counts().relayDropped);
}
BENCHMARK(BM_Relay)->Arg(1000)->Arg(2000);

// Round trips of a 60-byte datagram between two sockets on the loopback
// address, straight and through the relay of a real service: the relay's
// added time is half the difference.
void BM_RelayLatencyOnLoopback(benchmark::State& state) {
    static volatile std::sig_atomic_t stop = 0;
    std::string error;
    std::unique_ptr<UdpSocket> main = UdpSocket::Open(0, error);
    std::unique_ptr<UdpSocket> a = UdpSocket::Open(0, error);
    std::unique_ptr<UdpSocket> b = UdpSocket::Open(0, error);
    if (!main || !a || !b) return state.SkipWithError("no sockets");
    const NetAddress service{kLoopbackIp, main->Port()};
    stop = 0;
    // Round trips back to back, far faster than a race sends: each side's
    // rate is lifted so none is dropped.
    LobbyLimits limits;
    limits.relayPerSecond = limits.relayBurst = 1e9;
    std::thread server([&] { ServeLobby(std::move(main), 0, 0, limits, Random, stop); });
    auto ask = [&](UdpSocket& socket, const NetAddress& to, const InviteMessage& message) -> std::optional<InviteMessage> {
        for (int attempt = 0; attempt < 50; ++attempt) {
            socket.Send(to, EncodeInviteMessage(message));
            UdpSocket* one[] = {&socket};
            if (WaitForDatagrams(one, 100).empty()) continue;
            NetAddress from;
            std::vector<std::uint8_t> bytes;
            while (socket.Receive(from, bytes))
                if (auto m = DecodeInviteMessage(bytes)) return m;
        }
        return std::nullopt;
    };
    const NetAddress aAt{kLoopbackIp, a->Port()};
    const NetAddress bAt{kLoopbackIp, b->Port()};
    const auto registered = ask(*a, service, RegisterMessage{0, aAt, 1, "a", {}});
    const std::string code = registered ? std::get<RegisteredMessage>(*registered).code : "";
    const auto joined = ask(*b, service, JoinMessage{5, code, bAt});
    // The host hears of the guest too: read it away.
    const std::uint64_t link = joined ? std::get<JoinedMessage>(*joined).link : 0;
    const auto relayToB = ask(*b, service, RelayAskMessage{link, 5});
    std::optional<InviteMessage> relayToA;
    {
        NetAddress from;
        std::vector<std::uint8_t> bytes;
        UdpSocket* one[] = {a.get()};
        for (int i = 0; i < 20 && !relayToA; ++i) {
            WaitForDatagrams(one, 50);
            while (a->Receive(from, bytes))
                if (auto m = DecodeInviteMessage(bytes); m && std::holds_alternative<RelayMessage>(*m)) relayToA = m;
        }
    }
    if (!relayToA || !relayToB || !std::holds_alternative<RelayMessage>(*relayToB)) {
        stop = 1;
        server.join();
        return state.SkipWithError("no relay");
    }
    const RelayMessage ra = std::get<RelayMessage>(*relayToA);
    const RelayMessage rb = std::get<RelayMessage>(*relayToB);
    const NetAddress aRelay{kLoopbackIp, ra.port};
    const NetAddress bRelay{kLoopbackIp, rb.port};
    ask(*a, aRelay, BindMessage{ra.token});
    ask(*b, bRelay, BindMessage{rb.token});

    const std::vector<std::uint8_t> datagram(60, 0x22);
    auto roundTrip = [&](const NetAddress& aTo, const NetAddress& bTo) {
        const auto start = std::chrono::steady_clock::now();
        NetAddress from;
        std::vector<std::uint8_t> bytes;
        a->Send(aTo, datagram);
        UdpSocket* bs[] = {b.get()};
        while (!b->Receive(from, bytes))
            if (WaitForDatagrams(bs, 1000).empty()) return -1.0;
        b->Send(bTo, datagram);
        UdpSocket* as[] = {a.get()};
        while (!a->Receive(from, bytes))
            if (WaitForDatagrams(as, 1000).empty()) return -1.0;
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> direct, relayed;
    for (auto _ : state) {
        direct.push_back(roundTrip(bAt, aAt));
        relayed.push_back(roundTrip(aRelay, bRelay));
    }
    stop = 1;
    server.join();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    auto high = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() * 99 / 100];
    };
    state.counters["direct_rtt_us"] = median(direct);
    state.counters["relayed_rtt_us"] = median(relayed);
    state.counters["added_one_way_us"] = (median(relayed) - median(direct)) / 2;
    state.counters["relayed_rtt_p99_us"] = high(relayed);
}
BENCHMARK(BM_RelayLatencyOnLoopback)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Both sides of a relayed pair on the loopback address, bound to their relay ports.
struct RelayedPair {
    std::unique_ptr<UdpSocket> side[2];
    NetAddress relay[2];  // where each side sends for the other
};

// The next invite message a socket receives, within about 100 ms.
std::optional<InviteMessage> Answer(UdpSocket& socket) {
    UdpSocket* one[] = {&socket};
    NetAddress from;
    std::vector<std::uint8_t> bytes;
    for (int wait = 0; wait < 10; ++wait) {
        while (socket.Receive(from, bytes))
            if (auto m = DecodeInviteMessage(bytes)) return m;
        WaitForDatagrams(one, 10);
    }
    return std::nullopt;
}

template <typename T>
std::optional<T> AskFor(UdpSocket& socket, const NetAddress& to, const InviteMessage& message) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        socket.Send(to, EncodeInviteMessage(message));
        for (auto m = Answer(socket); m; m = Answer(socket))
            if (const T* t = std::get_if<T>(&*m)) return *t;
    }
    return std::nullopt;
}

std::optional<RelayedPair> MakeRelayedPair(const NetAddress& service, std::uint64_t nonce) {
    RelayedPair pair;
    std::string error;
    for (auto& side : pair.side)
        if (!(side = UdpSocket::Open(0, error))) return std::nullopt;
    const NetAddress hostAt{kLoopbackIp, pair.side[0]->Port()};
    const NetAddress guestAt{kLoopbackIp, pair.side[1]->Port()};
    const auto registered = AskFor<RegisteredMessage>(*pair.side[0], service, RegisterMessage{0, hostAt, 1, "h"});
    if (!registered) return std::nullopt;
    const auto joined = AskFor<JoinedMessage>(*pair.side[1], service, JoinMessage{nonce, registered->code, guestAt});
    if (!joined) return std::nullopt;
    const auto toGuest = AskFor<RelayMessage>(*pair.side[1], service, RelayAskMessage{joined->link, nonce});
    std::optional<RelayMessage> toHost;
    for (auto m = Answer(*pair.side[0]); m && !toHost; m = Answer(*pair.side[0]))
        if (const auto* relay = std::get_if<RelayMessage>(&*m)) toHost = *relay;
    if (!toGuest || !toHost) return std::nullopt;
    pair.relay[0] = NetAddress{kLoopbackIp, toHost->port};
    pair.relay[1] = NetAddress{kLoopbackIp, toGuest->port};
    const std::vector<std::uint8_t> hostBind = EncodeInviteMessage(BindMessage{toHost->token});
    const std::vector<std::uint8_t> guestBind = EncodeInviteMessage(BindMessage{toGuest->token});
    for (int i = 0; i < 3; ++i) {
        pair.side[0]->Send(pair.relay[0], hostBind);
        pair.side[1]->Send(pair.relay[1], guestBind);
    }
    return pair;
}

// Datagrams a second the service relays with real sockets on the loopback
// address, its one thread against a sender that keeps every pair's two
// sides busy (up to eight datagrams of each on the way at once, as fast as
// the system lets them through). Each side's rate limit is lifted so the
// service, not the limit, is measured. Counted: datagrams that reached the
// other side a second of the clock, and a second of the service's own CPU
// time, which is what one core of it carries.
void BM_RelayThroughputOnLoopback(benchmark::State& state) {
    const auto pairCount = static_cast<std::size_t>(state.range(0));
    static volatile std::sig_atomic_t stop = 0;
    std::string error;
    std::unique_ptr<UdpSocket> main = UdpSocket::Open(0, error);
    if (!main) return state.SkipWithError("no socket");
    const NetAddress service{kLoopbackIp, main->Port()};
    stop = 0;
    LobbyLimits limits;
    limits.relayPerSecond = limits.relayBurst = 1e9;
    limits.roomsPerAddress = limits.maxRelays = pairCount + 1;
    limits.controlPerSecond = limits.controlBurst = 1e6;
    std::atomic<clockid_t> serverClock{0};
    std::atomic<bool> clockKnown{false};
    std::thread server([&] {
        clockid_t clock;
        pthread_getcpuclockid(pthread_self(), &clock);
        serverClock = clock;
        clockKnown = true;
        ServeLobby(std::move(main), 0, 0, limits, Random, stop);
    });
    while (!clockKnown) std::this_thread::yield();
    auto serverCpuSeconds = [&] {
        timespec t{};
        clock_gettime(serverClock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    std::vector<RelayedPair> pairs;
    for (std::size_t i = 0; i < pairCount; ++i)
        if (auto pair = MakeRelayedPair(service, 1000 + i)) pairs.push_back(std::move(*pair));
    if (pairs.size() != pairCount) {
        stop = 1;
        server.join();
        return state.SkipWithError("not every pair got a relay");
    }
    // Whatever the bindings still bring back is read away.
    NetAddress from;
    std::vector<std::uint8_t> bytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto& pair : pairs)
        for (auto& side : pair.side)
            while (side->Receive(from, bytes)) {
            }

    constexpr int kWindow = 8;
    const std::vector<std::uint8_t> datagram(60, 0x33);
    std::vector<UdpSocket*> all;
    for (auto& pair : pairs)
        for (auto& side : pair.side) all.push_back(side.get());
    // Per socket: datagrams it sent that have not yet come out at the other side.
    std::vector<int> onTheWay(all.size(), 0);
    std::uint64_t delivered = 0, sent = 0;
    double seconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        delivered = sent = 0;
        const double cpuBefore = serverCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        auto lastDelivery = start;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
            for (std::size_t i = 0; i < all.size(); ++i)
                for (; onTheWay[i] < kWindow; ++onTheWay[i], ++sent) all[i]->Send(pairs[i / 2].relay[i % 2], datagram);
            WaitForDatagrams(all, 5);
            bool any = false;
            for (std::size_t i = 0; i < all.size(); ++i)
                while (all[i]->Receive(from, bytes)) {
                    // Received by side i: sent by its other side.
                    int& waiting = onTheWay[i ^ 1u];
                    waiting = std::max(0, waiting - 1);
                    delivered += 1;
                    any = true;
                }
            const auto now = std::chrono::steady_clock::now();
            if (any) lastDelivery = now;
            // A datagram lost on the way (a full buffer) frees its place after a while.
            if (now - lastDelivery > std::chrono::milliseconds(20)) std::fill(onTheWay.begin(), onTheWay.end(), 0);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds = serverCpuSeconds() - cpuBefore;
    }
    stop = 1;
    server.join();
    state.counters["relayed_per_s"] = static_cast<double>(delivered) / seconds;
    state.counters["relayed_per_service_cpu_s"] = cpuSeconds > 0 ? static_cast<double>(delivered) / cpuSeconds : 0;
    state.counters["service_cpu_share"] = cpuSeconds / seconds;
    state.counters["lost"] = static_cast<double>(sent - std::min(sent, delivered));
}
BENCHMARK(BM_RelayThroughputOnLoopback)->Arg(1)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
