#pragma once
// A small internet of its own for the network tests, made of network
// namespaces (as root): the "internet" where the lobby service listens at
// 100.64.0.1, and homes on it. Home N's router is on the internet at
// 100.64.N.2 and masquerades its home's machines (192.168.N.2, .3, ...,
// all on one LAN behind 192.168.N.1); like a home router's firewall it lets
// nothing new in from outside. A router that opens ports on request sits at
// 100.128.N.2 instead: its daemon opens none on an address of a shared or
// private range. A home may forward a port of its router to its first
// machine, as a player who opened the game's port by hand. Every namespace
// is removed again when the Internet goes, and every datagram stays inside
// them.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace netns {

// Runs a shell command line; its output and errors go to `errors`.
inline bool Shell(const std::string& command, std::string* errors = nullptr) {
    const ProcessResult result = RunProcess({"sh", "-c", command}, {}, std::chrono::seconds(30));
    if (errors) *errors = result.errors + result.output;
    return result.status == 0;
}

// The kernel's own tables where the tool for them is there: the nf_tables
// front end cannot reach every kernel's NAT from a namespace.
inline std::string Iptables() {
    static const std::string tool = Shell("command -v iptables-legacy >/dev/null") ? "iptables-legacy" : "iptables";
    return tool;
}

inline std::string In(const std::string& ns, const std::string& command) { return "ip netns exec " + ns + " " + command; }

// Why namespace tests cannot run here, or empty when they can be tried.
inline std::string Unavailable() {
    if (geteuid() != 0) return "network namespaces need root";
    if (!Shell("command -v ip && command -v iptables")) return "iptables or ip (iproute2) is not installed";
    return {};
}

enum class Router {
    PortKeeping,  // keeps one public port per local port while it can
    Symmetric,    // picks a new random public port for every destination
};

struct Home {
    Router router = Router::PortKeeping;
    int machines = 1;
    // With the chains a UPnP / NAT-PMP daemon (miniupnpd) fills ahead of the
    // firewall; the test runs the daemon itself, on the router's "lan".
    bool opensPorts = false;
    // A UDP port the router forwards to the home's first machine; 0: none.
    int forwardedPort = 0;
};

constexpr const char* kServiceAddress = "100.64.0.1";

class Internet {
public:
    explicit Internet(const std::vector<Home>& homes) : homes_(homes) {
        const std::string s = std::to_string(getpid() % 100000);
        net = "zn-net-" + s;
        std::vector<std::string> steps = {"ip netns add " + net, In(net, "ip link set lo up"),
                                          In(net, std::string("ip addr add ") + kServiceAddress + "/32 dev lo"),
                                          In(net, "sysctl -qw net.ipv4.ip_forward=1")};
        for (std::size_t h = 0; h < homes.size(); ++h) {
            const std::string n = std::to_string(h + 1);
            const std::string router = "zn-r" + n + "-" + s;
            routers.push_back(router);
            machines.emplace_back();
            steps.push_back("ip netns add " + router);
            // The router's line to the internet; its LAN is a bridge that
            // every machine of the home is plugged into.
            steps.push_back("ip link add zw" + n + " netns " + net + " type veth peer name wan netns " + router);
            steps.push_back(In(net, "ip addr add " + WanGateway(h) + "/24 dev zw" + n));
            steps.push_back(In(net, "ip link set zw" + n + " up"));
            // Answers leave from the service's address, whichever line they take.
            steps.push_back(In(net, "ip route replace " + Prefix(h) + ".0/24 dev zw" + n + " src " + kServiceAddress));
            steps.push_back(In(router, "ip link set lo up"));
            steps.push_back(In(router, "ip addr add " + RouterWan(h) + "/24 dev wan"));
            steps.push_back(In(router, "ip link set wan up"));
            steps.push_back(In(router, "ip link add lan type bridge"));
            steps.push_back(In(router, "ip addr add " + RouterLan(h) + "/24 dev lan"));
            steps.push_back(In(router, "ip link set lan up"));
            steps.push_back(In(router, "ip route add default via " + WanGateway(h)));
            steps.push_back(In(router, "sysctl -qw net.ipv4.ip_forward=1"));
            const Router kind = homes[h].router;
            if (homes[h].opensPorts) {
                // The daemon's own chains, ahead of the firewall below, so
                // that what it maps comes in.
                for (const char* table : {"filter", "nat", "mangle"})
                    steps.push_back(In(router, Iptables() + " -t " + table + " -N MINIUPNPD"));
                steps.push_back(In(router, Iptables() + " -t nat -N MINIUPNPD-POSTROUTING"));
                steps.push_back(In(router, Iptables() + " -t nat -A PREROUTING -i wan -j MINIUPNPD"));
                steps.push_back(In(router, Iptables() + " -t mangle -A PREROUTING -i wan -j MINIUPNPD"));
                steps.push_back(In(router, Iptables() + " -t nat -A POSTROUTING -o wan -j MINIUPNPD-POSTROUTING"));
                steps.push_back(In(router, Iptables() + " -A FORWARD -i wan -o lan -j MINIUPNPD"));
            }
            steps.push_back(In(router, Iptables() + " -t nat -A POSTROUTING -o wan -j MASQUERADE" +
                                           (kind == Router::Symmetric ? " --random-fully" : "")));
            // A home router's firewall: nothing new comes in from outside.
            // (Without it, a punch that arrives before this side's own went
            // out is taken as a connection to the router, whose port the
            // router then keeps from this side's punches.)
            steps.push_back(In(router, Iptables() + " -A INPUT -i wan -m conntrack --ctstate NEW -j DROP"));
            steps.push_back(In(router, Iptables() + " -A FORWARD -i wan -m conntrack --ctstate NEW -j DROP"));
            if (const int forwarded = homes[h].forwardedPort; forwarded > 0) {
                // Ahead of the firewall: what comes to the port goes in.
                const std::string to = MachineAddress(h, 0), port = std::to_string(forwarded);
                steps.push_back(In(router, Iptables() + " -t nat -A PREROUTING -i wan -p udp --dport " + port +
                                               " -j DNAT --to-destination " + to + ":" + port));
                steps.push_back(In(router, Iptables() + " -I FORWARD 1 -i wan -p udp -d " + to + " --dport " + port +
                                               " -j ACCEPT"));
            }
            for (int m = 0; m < homes[h].machines; ++m) {
                const std::string machine = "zn-h" + n + static_cast<char>('a' + m) + "-" + s;
                const std::string port = "p" + std::to_string(m + 1);
                machines.back().push_back(machine);
                steps.push_back("ip netns add " + machine);
                steps.push_back("ip link add " + port + " netns " + router + " type veth peer name lan netns " + machine);
                steps.push_back(In(router, "ip link set " + port + " master lan"));
                steps.push_back(In(router, "ip link set " + port + " up"));
                steps.push_back(In(machine, "ip link set lo up"));
                steps.push_back(In(machine, "ip addr add " + MachineAddress(h, m) + "/24 dev lan"));
                steps.push_back(In(machine, "ip link set lan up"));
                steps.push_back(In(machine, "ip route add default via " + RouterLan(h)));
            }
        }
        for (const std::string& step : steps)
            if (!Shell(step, &why)) {
                why = step + ": " + why;
                return;
            }
        made = true;
    }
    ~Internet() {
        for (const auto& home : machines)
            for (const std::string& ns : home) Shell("ip netns del " + ns + " 2>/dev/null");
        for (const std::string& ns : routers) Shell("ip netns del " + ns + " 2>/dev/null");
        Shell("ip netns del " + net + " 2>/dev/null");
    }
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;

    // A program's arguments so that it runs inside the namespace.
    static std::vector<std::string> Exec(const std::string& ns, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"ip", "netns", "exec", ns});
        return arguments;
    }
    // Addresses, homes and machines counted from 0.
    std::string WanGateway(std::size_t home) const { return Prefix(home) + ".1"; }
    std::string RouterWan(std::size_t home) const { return Prefix(home) + ".2"; }
    static std::string RouterLan(std::size_t home) { return "192.168." + std::to_string(home + 1) + ".1"; }
    static std::string MachineAddress(std::size_t home, int machine) {
        return "192.168." + std::to_string(home + 1) + "." + std::to_string(machine + 2);
    }

    bool made = false;
    std::string why;                                // the step that failed, and what it said
    std::string net;                                // the internet's namespace
    std::vector<std::string> routers;               // each home's router
    std::vector<std::vector<std::string>> machines;  // each home's machines

private:
    std::string Prefix(std::size_t home) const {
        return (homes_[home].opensPorts ? "100.128." : "100.64.") + std::to_string(home + 1);
    }
    std::vector<Home> homes_;
};

#ifdef ZARNETTO_LOBBY_BINARY
// The lobby service on the internet at kServiceAddress, once it listens
// (Started() says whether it did; Log() what it said).
class LobbyService {
public:
    static constexpr const char* kPort = "27961";
    explicit LobbyService(const Internet& internet)
        : process_(Internet::Exec(internet.net, {ZARNETTO_LOBBY_BINARY, "--port", kPort}), {}) {
        for (int wait = 0; wait < 50 && !Started(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~LobbyService() {
        process_.Terminate();
        process_.Wait(std::chrono::seconds(5));
    }
    bool Started() const { return process_.Output().find("listening") != std::string::npos; }
    std::string Log() const { return process_.Output() + process_.Errors(); }
    static std::string Address() { return std::string(kServiceAddress) + ":" + kPort; }

private:
    ChildProcess process_;
};
#endif

// Debian's miniupnpd (its iptables flavour) on a home's router that opens
// ports on request, by UPnP IGD and/or NAT-PMP, set up from a file written
// into a folder of the test's own; it fills the chains left for it ahead of
// the router's firewall.
class PortOpener {
public:
    static constexpr const char* kDaemon = "/usr/sbin/miniupnpd";
    PortOpener(const Internet& internet, std::size_t home, bool upnp, bool natpmp)
        : folder_(std::filesystem::temp_directory_path() / ("zarnetto-upnp-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        const std::string lan = internet.RouterLan(home);
        std::ofstream(folder_ / "miniupnpd.conf")
            << "ext_ifname=wan\nlistening_ip=lan\nport=0\n"
            << "enable_upnp=" << (upnp ? "yes" : "no") << "\nenable_natpmp=" << (natpmp ? "yes" : "no") << "\n"
            << "secure_mode=yes\nsystem_uptime=yes\nuuid=5a4e6574-746f-4000-8000-000000000001\n"
            << "lease_file=" << (folder_ / "leases").string() << "\n"
            << "allow 1024-65535 " << lan.substr(0, lan.rfind('.')) << ".0/24 1024-65535\n"
            << "deny 0-65535 0.0.0.0/0 0-65535\n";
        daemon_ = std::make_unique<ChildProcess>(
            Internet::Exec(internet.routers[home], {kDaemon, "-d", "-f", (folder_ / "miniupnpd.conf").string(), "-P",
                                                    (folder_ / "miniupnpd.pid").string()}),
            ProcessOptions{});
        for (int wait = 0; wait < 50 && !Listening(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~PortOpener() {
        daemon_->Terminate();
        daemon_->Wait(std::chrono::seconds(5));
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PortOpener(const PortOpener&) = delete;
    PortOpener& operator=(const PortOpener&) = delete;
    static bool Installed() { return std::filesystem::exists(kDaemon); }
    bool Listening() const {
        const std::string log = Log();
        return log.find("HTTP listening") != std::string::npos || log.find("NAT-PMP/PCP traffic") != std::string::npos;
    }
    std::string Log() const { return daemon_->Errors() + daemon_->Output(); }
    // Whether the router forwards that port now (the daemon's own rules).
    static bool Forwards(const Internet& internet, std::size_t home, int port) {
        std::string rules;
        Shell(In(internet.routers[home], Iptables() + " -t nat -S MINIUPNPD"), &rules);
        return rules.find("--dport " + std::to_string(port)) != std::string::npos;
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace netns
