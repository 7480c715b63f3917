// Two homes behind home routers on a small internet of their own, made of
// network namespaces (as root; skipped with the reason where they cannot be
// made): the lobby service on the "internet", each home's machine behind a
// router that masquerades it and lets nothing new in. Routers that keep one public port per local
// port let the two machines punch a direct path; a router that picks a new
// random port for every destination (symmetric) forces the relay. Real game
// processes meet by code over each and race to the same results. Every
// datagram stays inside these namespaces, which the test removes again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/invite_message.h"
#include "peer_output.h"
#include "support/child_process.h"

namespace {
using namespace std::chrono_literals;

const std::string kPeer = std::string(ZARNETTO_BUILD_DIR) + "/zarnetto_net_peer";

bool Shell(const std::string& command, std::string* errors = nullptr) {
    const ProcessResult result = RunProcess({"sh", "-c", command}, {}, 30s);
    if (errors) *errors = result.errors + result.output;
    return result.status == 0;
}


// The internet (the service at 100.64.0.1) and two homes, A (192.168.1.2
// behind 100.64.1.2) and B (192.168.2.2 behind 100.64.2.2).
class Internet {
public:
    explicit Internet(bool symmetricB) {
        const std::string s = std::to_string(getpid() % 100000);
        net_ = "zn-net-" + s;
        routers_ = {"zn-ra-" + s, "zn-rb-" + s};
        homes_ = {"zn-ha-" + s, "zn-hb-" + s};
        std::vector<std::string> steps = {"ip netns add " + net_};
        for (const std::string& ns : routers_) steps.push_back("ip netns add " + ns);
        for (const std::string& ns : homes_) steps.push_back("ip netns add " + ns);
        steps.push_back(In(net_, "ip link set lo up"));
        steps.push_back(In(net_, "ip addr add 100.64.0.1/32 dev lo"));
        steps.push_back(In(net_, "sysctl -qw net.ipv4.ip_forward=1"));
        for (int h = 0; h < 2; ++h) {
            const std::string n = std::to_string(h + 1);
            const std::string& router = routers_[static_cast<std::size_t>(h)];
            const std::string& home = homes_[static_cast<std::size_t>(h)];
            // The router's line to the internet, and the home's to its router.
            steps.push_back("ip link add zw" + n + " netns " + net_ + " type veth peer name wan netns " + router);
            steps.push_back("ip link add zl" + n + " netns " + router + " type veth peer name lan netns " + home);
            steps.push_back(In(net_, "ip addr add 100.64." + n + ".1/24 dev zw" + n));
            steps.push_back(In(net_, "ip link set zw" + n + " up"));
            // Answers leave from the service's address, whichever line they take.
            steps.push_back(In(net_, "ip route replace 100.64." + n + ".0/24 dev zw" + n + " src 100.64.0.1"));
            steps.push_back(In(router, "ip link set lo up"));
            steps.push_back(In(router, "ip addr add 100.64." + n + ".2/24 dev wan"));
            steps.push_back(In(router, "ip link set wan up"));
            steps.push_back(In(router, "ip addr add 192.168." + n + ".1/24 dev zl" + n));
            steps.push_back(In(router, "ip link set zl" + n + " up"));
            steps.push_back(In(router, "ip route add default via 100.64." + n + ".1"));
            steps.push_back(In(router, "sysctl -qw net.ipv4.ip_forward=1"));
            const bool symmetric = symmetricB && h == 1;
            steps.push_back(In(router, Iptables() + " -t nat -A POSTROUTING -o wan -j MASQUERADE" +
                                           (symmetric ? " --random-fully" : "")));
            // A home router's firewall: nothing new comes in from outside.
            // (Without it, a punch that arrives before this side's own went
            // out is taken as a connection to the router, whose port the
            // router then keeps from this side's punches.)
            steps.push_back(In(router, Iptables() + " -A INPUT -i wan -m conntrack --ctstate NEW -j DROP"));
            steps.push_back(In(router, Iptables() + " -A FORWARD -i wan -m conntrack --ctstate NEW -j DROP"));
            steps.push_back(In(home, "ip link set lo up"));
            steps.push_back(In(home, "ip addr add 192.168." + n + ".2/24 dev lan"));
            steps.push_back(In(home, "ip link set lan up"));
            steps.push_back(In(home, "ip route add default via 192.168." + n + ".1"));
        }
        for (const std::string& step : steps)
            if (!Shell(step, &why)) {
                why = step + ": " + why;
                return;
            }
        made = true;
    }
    ~Internet() {
        for (const std::string& ns : homes_) Shell("ip netns del " + ns + " 2>/dev/null");
        for (const std::string& ns : routers_) Shell("ip netns del " + ns + " 2>/dev/null");
        Shell("ip netns del " + net_ + " 2>/dev/null");
    }
    // The kernel's own tables where the tool for them is there: the nf_tables
    // front end cannot reach every kernel's NAT from a namespace.
    static std::string Iptables() { return Shell("command -v iptables-legacy >/dev/null") ? "iptables-legacy" : "iptables"; }
    static std::string In(const std::string& ns, const std::string& command) { return "ip netns exec " + ns + " " + command; }
    std::vector<std::string> Exec(const std::string& ns, std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"ip", "netns", "exec", ns});
        return arguments;
    }
    bool made = false;
    std::string why;
    std::string net_;
    std::vector<std::string> routers_, homes_;
};
}  // namespace

TEST(InviteThroughRouters, HomesBehindRoutersMeetByCodePunchedOrRelayed) {
#if defined(__SANITIZE_ADDRESS__)
    // Two games slowed down by the sanitizers, one of them relayed, can stall
    // past the limit after which the host hands the guest's seat to the
    // computer at the race's end; the other races on loopback still run here.
    GTEST_SKIP() << "too slow under the sanitizers for the race's stall limit; skipped";
#endif
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root; skipped";
    if (!Shell("command -v iptables && command -v ip")) GTEST_SKIP() << "iptables or ip (iproute2) is not installed; skipped";
    const struct {
        const char* name;
        bool symmetric;
        const char* path;
    } cases[] = {{"port-keeping routers", false, "直接"}, {"one symmetric router", true, "中継"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Internet internet(c.symmetric);
        if (!internet.made) GTEST_SKIP() << "network namespaces cannot be made here (" << internet.why << "); skipped";
        ChildProcess service(internet.Exec(internet.net_, {ZARNETTO_LOBBY_BINARY, "--port", "27961"}), {});
        for (int wait = 0; wait < 50 && service.Output().find("listening") == std::string::npos; ++wait)
            std::this_thread::sleep_for(100ms);
        ASSERT_NE(service.Output().find("listening"), std::string::npos) << service.Errors();
        const ProcessOptions peer{{}, {"ZARNETTO_NET_PEER_LOBBY=100.64.0.1:27961", "ZARNETTO_NET_PEER_RELAY_ONLY=0"}};
        ChildProcess host(internet.Exec(internet.homes_[0], {kPeer, "host", "27960", "1", "1", "1"}), peer);
        std::string code;
        for (int wait = 0; wait < 300 && code.empty() && host.Poll() == -1; ++wait) {
            std::this_thread::sleep_for(100ms);
            code = Word(host.Output(), "code ", 1);
        }
        ASSERT_TRUE(IsInviteCode(code)) << host.Output() << host.Errors();
        ChildProcess guest(internet.Exec(internet.homes_[1], {kPeer, "join", code, "3"}), peer);
        const int guestStatus = guest.Wait(180s);
        const int hostStatus = host.Wait(60s);
        service.Terminate();
        service.Wait(5s);
        EXPECT_EQ(guestStatus, 0) << guest.Output() << guest.Errors();
        EXPECT_EQ(hostStatus, 0) << host.Output() << host.Errors();
        EXPECT_EQ(Word(guest.Output(), "path ", 1), c.path) << guest.Output();
        EXPECT_EQ(Word(host.Output(), "path ", 1), c.path) << host.Output();
        const std::string results = LinesStarting(host.Output(), {"course ", "seat ", "state hash"});
        EXPECT_NE(results.find("state hash"), std::string::npos) << host.Output();
        EXPECT_EQ(LinesStarting(guest.Output(), {"course ", "seat ", "state hash"}), results);
        std::printf("[ figures ] %s: guest connected (%s) after %s ms\n", c.name, Word(guest.Output(), "path ", 1).c_str(),
                    Word(guest.Output(), "path ", 3).c_str());
    }
}
