/*
 * Runs one worker thread per requested port, which loads the protocol libraries, finds the gateway
 * and gets a mapping through one of two Holder classes behind the same interface. It then sleeps
 * on a condition variable between renewals until it is told to stop. The owning object and the
 * thread meet only in a Shared block that both hold by shared_ptr, so either may outlive the
 * other. Exchanges with the router are made with the block's mutex unlocked, which keeps the
 * getters from waiting on the network. The mapping is removed before the finished flag is set,
 * because the owner's destructor waits for that flag.
 */
#include "platform/network/port_mapping.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/network/udp_socket.h"

// The libraries' names as the build found them (their sonames).
#ifndef ZARNETTO_MINIUPNPC_LIBRARY
#define ZARNETTO_MINIUPNPC_LIBRARY "libminiupnpc.so"
#endif
#ifndef ZARNETTO_NATPMP_LIBRARY
#define ZARNETTO_NATPMP_LIBRARY "libnatpmp.so"
#endif

namespace {
using Clock = std::chrono::steady_clock;

// ---- The libraries, opened when a host first asks its router. They stay
// loaded until the process ends (opening one again only counts it again).

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    // The pointer type comes from the library's header, so calls are checked against that header,
    // while dlsym itself checks only the name. The library loaded must therefore have the
    // signatures the header declares.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// decltype only reads the declarations, so naming the functions here does not make the program
// link against the library.
struct UpnpFunctions {
    decltype(&::upnpDiscover) discover = nullptr;
    decltype(&::UPNP_GetIGDFromUrl) igdFromUrl = nullptr;
    decltype(&::FreeUPNPUrls) freeUrls = nullptr;
    decltype(&::freeUPNPDevlist) freeDevices = nullptr;
    decltype(&::UPNP_AddPortMapping) addMapping = nullptr;
    decltype(&::UPNP_GetExternalIPAddress) externalAddress = nullptr;
    decltype(&::UPNP_DeletePortMapping) deleteMapping = nullptr;
};

// The chain stops at the first name it cannot find, so a false result may leave the table partly
// filled; Work uses a table only after true. RTLD_NOW makes unresolved symbols fail here and not
// in a later call.
bool OpenUpnp(const std::string& name, UpnpFunctions& found) {
    void* library = dlopen(name.empty() ? ZARNETTO_MINIUPNPC_LIBRARY : name.c_str(), RTLD_NOW | RTLD_LOCAL);
    return library && Find(library, "upnpDiscover", found.discover) &&
           Find(library, "UPNP_GetIGDFromUrl", found.igdFromUrl) && Find(library, "FreeUPNPUrls", found.freeUrls) &&
           Find(library, "freeUPNPDevlist", found.freeDevices) &&
           Find(library, "UPNP_AddPortMapping", found.addMapping) &&
           Find(library, "UPNP_GetExternalIPAddress", found.externalAddress) &&
           Find(library, "UPNP_DeletePortMapping", found.deleteMapping);
}

struct NatPmpFunctions {
    decltype(&::initnatpmp) init = nullptr;
    decltype(&::closenatpmp) close = nullptr;
    decltype(&::sendpublicaddressrequest) askPublicAddress = nullptr;
    decltype(&::sendnewportmappingrequest) askMapping = nullptr;
    decltype(&::getnatpmprequesttimeout) timeout = nullptr;
    decltype(&::readnatpmpresponseorretry) read = nullptr;
};

bool OpenNatPmp(const std::string& name, NatPmpFunctions& found) {
    void* library = dlopen(name.empty() ? ZARNETTO_NATPMP_LIBRARY : name.c_str(), RTLD_NOW | RTLD_LOCAL);
    return library && Find(library, "initnatpmp", found.init) && Find(library, "closenatpmp", found.close) &&
           Find(library, "sendpublicaddressrequest", found.askPublicAddress) &&
           Find(library, "sendnewportmappingrequest", found.askMapping) &&
           Find(library, "getnatpmprequesttimeout", found.timeout) &&
           Find(library, "readnatpmpresponseorretry", found.read);
}

// The address is written with port 0 and cut at its last colon, so "host:0" becomes "host".
std::string IpText(std::uint32_t ip) {
    const std::string text = AddressText(NetAddress{ip, 0});
    return text.substr(0, text.rfind(':'));
}

// Takes dotted decimal only, so a host name fails without a lookup. The result is in host order,
// and ip is left alone on failure.
bool ParseIp(const std::string& text, std::uint32_t& ip) {
    in_addr raw{};
    if (inet_pton(AF_INET, text.c_str(), &raw) != 1) return false;
    ip = ntohl(raw.s_addr);
    return true;
}

// The host of an http URL, when it is written as an IPv4 address.
bool UrlHost(const char* url, std::uint32_t& ip) {
    if (!url) return false;
    std::string text(url);
    const std::size_t scheme = text.find("://");
    if (scheme == std::string::npos) return false;
    text = text.substr(scheme + 3);
    // Cuts at the port or the path, whichever comes first: "a.b.c.d:5000/x" gives "a.b.c.d". With
    // neither, the whole rest is parsed.
    return ParseIp(text.substr(0, text.find_first_of(":/")), ip);
}

// What the thread and the game share.
struct Shared {
    // Guards all the fields below. The condition variable serves both directions: the owner
    // announces stop on it, the thread announces finished.
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    PortMappingState state = PortMappingState::Asking;
    bool finished = false;
    NetAddress publicAddress;
    std::string note;
};

// One mapping held on the router, by either protocol.
class Holder {
public:
    // Destroying a holder releases only what it has on this machine. The mapping stays on the
    // router unless Unmap was called first.
    virtual ~Holder() = default;
    // Asks for it (again, when renewing); false when the router would not.
    virtual bool Map() = 0;
    virtual void Unmap() = 0;
    virtual NetAddress Public() const = 0;
    // Asked again before each wait, since a Map call may change the answer.
    virtual int RenewSeconds() const = 0;
    virtual const char* Name() const = 0;
};

// Find has to succeed before Map can do anything. From then on urls_ owns memory of the library,
// and haveUrls_ tells the destructor to free it.
class UpnpHolder final : public Holder {
public:
    UpnpHolder(const UpnpFunctions& upnp, std::uint16_t localPort, const PortMappingOptions& options)
        : upnp_(upnp), localPort_(localPort), options_(options) {}
    ~UpnpHolder() override {
        if (haveUrls_) upnp_.freeUrls(&urls_);
    }

    // Finds the router's IGD: only devices whose description and control
    // lie on the gateway itself are listened to.
    bool Find(std::uint32_t gateway) {
        // This machine's address on the route to the gateway chooses the interface the search goes
        // out on. The port plays no part, as looking up the route sends nothing.
        const std::string lan = IpText(OwnAddressTowards(NetAddress{gateway, 5351}));
        int error = 0;
        UPNPDev* devices = upnp_.discover(options_.searchMs, lan.c_str(), nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        for (UPNPDev* device = devices; device && !haveUrls_; device = device->pNext) {
            std::uint32_t at = 0;
            // Checked before the description is fetched, so a device elsewhere on the network is
            // never contacted for it.
            if (!UrlHost(device->descURL, at) || at != gateway) continue;
            char lanAddress[64] = {};
            if (upnp_.igdFromUrl(device->descURL, &urls_, &data_, lanAddress, sizeof lanAddress) != 1) continue;
            std::uint32_t control = 0;
            // The description may name a control address on another host, so that is compared with
            // the gateway as well. The local address must parse because it becomes the target of
            // the mapping, and the service type must be present because each later call passes it.
            if (UrlHost(urls_.controlURL, control) && control == gateway && ParseIp(lanAddress, client_) &&
                data_.first.servicetype[0] != '\0') {
                haveUrls_ = true;
                clientText_ = lanAddress;
            } else {
                // Frees the rejected candidate so that the next device can fill urls_ anew.
                // haveUrls_ is still false, so the destructor does not free it a second time.
                upnp_.freeUrls(&urls_);
            }
        }
        upnp_.freeDevices(devices);
        return haveUrls_;
    }

    bool Map() override {
        if (!haveUrls_) return false;
        const std::string inPort = std::to_string(localPort_);
        // The same public port first; when another machine of the home holds
        // it, a few after it.
        const int first = mapped_.port != 0 ? mapped_.port : localPort_;
        // With local port 7777 and nothing mapped yet, this tries 7777 to 7784. Starting at 65533
        // it stops after 65535.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int port = first + attempt;
            if (port > 65535) break;
            const std::string extPort = std::to_string(port);
            int result = Add(extPort, inPort, std::to_string(options_.leaseSeconds));
            // Some routers take only mappings without an end.
            if (result == 725) {
                // Remembered for RenewSeconds and not reset. The next renewal still asks with a
                // lease first and falls back again if refused.
                permanent_ = true;
                result = Add(extPort, inPort, "0");
            }
            if (result == 718) continue;  // held by another machine
            // Only a port conflict moves on to the next port; another error ends the attempt at
            // once.
            if (result != UPNPCOMMAND_SUCCESS) return false;
            char external[40] = {};
            std::uint32_t ip = 0;
            // A mapping is of no use to guests without the public address, so when the router
            // gives none, or one that is all zero, the mapping just made is taken back. extPort_
            // is set first because Unmap reads the port to delete from it.
            if (upnp_.externalAddress(urls_.controlURL, data_.first.servicetype, external) != UPNPCOMMAND_SUCCESS ||
                !ParseIp(external, ip) || ip == 0) {
                extPort_ = extPort;
                Unmap();
                return false;
            }
            extPort_ = extPort;
            mapped_ = NetAddress{ip, static_cast<std::uint16_t>(port)};
            return true;
        }
        return false;
    }
    void Unmap() override {
        // A non-empty extPort_ marks a mapping as held. Clearing it below makes a second call do
        // nothing.
        if (haveUrls_ && !extPort_.empty())
            upnp_.deleteMapping(urls_.controlURL, data_.first.servicetype, extPort_.c_str(), "UDP", nullptr);
        extPort_.clear();
    }
    NetAddress Public() const override { return mapped_; }
    // A lease of 3600 is renewed after 1800 seconds, and one of 40 after 30 because of the floor,
    // which keeps short leases from flooding the router. A mapping without an end is still asked
    // for again every 600 seconds.
    int RenewSeconds() const override { return permanent_ ? 600 : std::max(30, options_.leaseSeconds / 2); }
    const char* Name() const override { return "UPnP"; }

private:
    int Add(const std::string& extPort, const std::string& inPort, const std::string& lease) {
        // The null remote host accepts packets from any sender. The lease is passed as text in
        // seconds, where "0" means no end.
        return upnp_.addMapping(urls_.controlURL, data_.first.servicetype, extPort.c_str(), inPort.c_str(),
                                   clientText_.c_str(), "Zarnetto", "UDP", nullptr, lease.c_str());
    }

    // Refers to the table on Work's stack, so the holder must be destroyed before Work returns.
    const UpnpFunctions& upnp_;
    std::uint16_t localPort_;
    PortMappingOptions options_;
    UPNPUrls urls_{};
    IGDdatas data_{};
    bool haveUrls_ = false;
    std::uint32_t client_ = 0;
    std::string clientText_;
    std::string extPort_;
    bool permanent_ = false;
    // Keeps the last success even when a later Map fails, which gives the next attempt its
    // starting port.
    NetAddress mapped_;
};

// Open has to succeed before Map. It asks for the public address once, and each Map joins that
// address with the port granted.
class NatPmpHolder final : public Holder {
public:
    NatPmpHolder(const NatPmpFunctions& natpmp, std::uint16_t localPort, const PortMappingOptions& options)
        : pmp_(natpmp), localPort_(localPort), options_(options) {}
    ~NatPmpHolder() override {
        if (open_) pmp_.close(&natpmp_);
    }

    bool Open(std::uint32_t gateway) {
        // The flag 1 makes the library use the gateway given, in network order, and not look for
        // one itself. open_ is set before the first request, so the destructor closes the socket
        // even if that request fails.
        open_ = pmp_.init(&natpmp_, 1, htonl(gateway)) == 0;
        if (!open_) return false;
        natpmpresp_t answer{};
        if (!Ask([this] { return pmp_.askPublicAddress(&natpmp_); }, answer)) return false;
        ip_ = ntohl(answer.pnu.publicaddress.addr.s_addr);
        return ip_ != 0;
    }

    bool Map() override {
        if (!open_) return false;
        // Only a wish: the router may grant another port, so the one in the answer is what gets
        // stored.
        const std::uint16_t wanted = mapped_.port != 0 ? mapped_.port : localPort_;
        natpmpresp_t answer{};
        if (!Ask([&] {
                return pmp_.askMapping(&natpmp_, NATPMP_PROTOCOL_UDP, localPort_, wanted,
                                                 static_cast<std::uint32_t>(options_.leaseSeconds));
            }, answer) ||
            answer.pnu.newportmapping.mappedpublicport == 0 || answer.pnu.newportmapping.lifetime == 0)
            return false;
        mapped_ = NetAddress{ip_, answer.pnu.newportmapping.mappedpublicport};
        // Capped while still unsigned, because a lifetime such as 4294967295 does not fit an int.
        // The cap gives a renewal after 43200 seconds.
        lifetime_ = static_cast<int>(std::min<std::uint32_t>(answer.pnu.newportmapping.lifetime, 86400));
        return true;
    }
    void Unmap() override {
        if (!open_ || mapped_.port == 0) return;
        natpmpresp_t answer{};
        // In NAT-PMP a lifetime of 0 with public port 0 asks for the mapping of this local port to
        // be deleted. The result is ignored, since the caller could do nothing about it.
        Ask([this] { return pmp_.askMapping(&natpmp_, NATPMP_PROTOCOL_UDP, localPort_, 0, 0); }, answer);
    }
    NetAddress Public() const override { return mapped_; }
    int RenewSeconds() const override { return std::max(30, lifetime_ / 2); }
    const char* Name() const override { return "NAT-PMP"; }

private:
    // Sends a request and waits for its answer, at most natpmpMs (the
    // library's own retries would go on for a minute).
    template <class Send>
    bool Ask(Send send, natpmpresp_t& answer) {
        if (send() < 0) return false;
        // One deadline for the whole exchange, however many times the library sends the request
        // again.
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(options_.natpmpMs);
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
            if (left.count() <= 0) return false;
            timeval wait{};
            if (pmp_.timeout(&natpmp_, &wait) < 0) return false;
            const long long retryUs = static_cast<long long>(wait.tv_sec) * 1000000 + wait.tv_usec;
            // Sleeps until the library's next resend but not past the deadline: a resend due in
            // 250 ms with 100 ms left waits 100 ms. The set and the timeout are rebuilt each turn
            // because select may change both.
            const long long us = std::clamp<long long>(retryUs, 0, left.count());
            wait.tv_sec = static_cast<time_t>(us / 1000000);
            wait.tv_usec = static_cast<suseconds_t>(us % 1000000);
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(natpmp_.s, &readable);
            // The result is not needed. The read below tells an answer from a timeout by itself,
            // and on a timeout it sends the request again and reports TRYAGAIN.
            select(natpmp_.s + 1, &readable, nullptr, nullptr, &wait);
            const int result = pmp_.read(&natpmp_, &answer);
            if (result == NATPMP_TRYAGAIN) continue;
            // A well-formed answer can still be a refusal, which shows in its result code.
            return result >= 0 && answer.resultcode == 0;
        }
    }

    const NatPmpFunctions& pmp_;
    std::uint16_t localPort_;
    PortMappingOptions options_;
    natpmp_t natpmp_{};
    bool open_ = false;
    std::uint32_t ip_ = 0;
    int lifetime_ = 0;
    NetAddress mapped_;
};

// Ends the Asking state, which the destructor of RouterPortMapping takes as the sign that the
// search is over and a short wait is worthwhile.
void Settle(Shared& shared, PortMappingState state, NetAddress publicAddress, std::string note) {
    std::lock_guard lock(shared.mutex);
    shared.state = state;
    shared.publicAddress = publicAddress;
    shared.note = std::move(note);
}

// The thread's body. It takes the shared_ptr and the options by value because it may go on after
// its owner is gone.
void Work(std::shared_ptr<Shared> shared, std::uint16_t localPort, PortMappingOptions options) {
    // Kept here, so that the holders can use them to the end.
    UpnpFunctions upnpFunctions;
    NatPmpFunctions natpmpFunctions;
    const bool upnp = options.upnp && OpenUpnp(options.upnpLibrary, upnpFunctions);
    const bool natpmp = options.natpmp && OpenNatPmp(options.natpmpLibrary, natpmpFunctions);
    std::unique_ptr<Holder> holder;
    const std::uint32_t gateway = upnp || natpmp ? DefaultGateway() : 0;
    if (!upnp && !natpmp) {
        Settle(*shared, PortMappingState::NoLibrary, {}, "no UPnP or NAT-PMP library");
    } else if (gateway == 0) {
        Settle(*shared, PortMappingState::NotMapped, {}, "no router");
    } else {
        if (upnp) {
            auto holding = std::make_unique<UpnpHolder>(upnpFunctions, localPort, options);
            if (holding->Find(gateway) && holding->Map()) holder = std::move(holding);
        }
        // A failed UPnP holder has already been destroyed at the end of its block, so the two
        // protocols are not held at once.
        if (!holder && natpmp) {
            auto holding = std::make_unique<NatPmpHolder>(natpmpFunctions, localPort, options);
            if (holding->Open(gateway) && holding->Map()) holder = std::move(holding);
        }
        if (holder) Settle(*shared, PortMappingState::Mapped, holder->Public(), holder->Name());
        else Settle(*shared, PortMappingState::NotMapped, {}, "the router opens no ports");
    }
    // Renewed at half the lease while the game is open to guests.
    std::unique_lock lock(shared->mutex);
    // Without a holder the loop is skipped and finished is set right away, so the owner can join
    // at once.
    while (holder && !shared->stop) {
        const auto renew = std::chrono::seconds(holder->RenewSeconds());
        // The predicate is tested before sleeping, so a stop requested during the search is seen
        // here at once, and a spurious wake does not cause an early renewal.
        if (shared->wake.wait_for(lock, renew, [&] { return shared->stop; })) break;
        lock.unlock();
        const bool held = holder->Map();
        lock.lock();
        // A failed renewal empties the address but does not end the loop. The next round asks
        // again and may return to Mapped.
        shared->publicAddress = held ? holder->Public() : NetAddress{};
        shared->state = held ? PortMappingState::Mapped : PortMappingState::NotMapped;
    }
    // Unmap talks to the router. With the mutex held, the destructor's timed wait could not return
    // on time, as it has to take the mutex again first.
    lock.unlock();
    if (holder) holder->Unmap();
    // Released before finished is announced, so a successful join leaves no protocol resources
    // behind.
    holder.reset();
    lock.lock();
    shared->finished = true;
    shared->wake.notify_all();
}

class RouterPortMapping final : public PortMapping {
public:
    RouterPortMapping(std::uint16_t localPort, const PortMappingOptions& options)
        : shared_(std::make_shared<Shared>()), worker_(Work, shared_, localPort, options) {}
    ~RouterPortMapping() override {
        std::unique_lock lock(shared_->mutex);
        shared_->stop = true;
        shared_->wake.notify_all();
        // Removing the mapping takes one short exchange with the router; a
        // router that went quiet is not waited for (the lease ends it), nor
        // is a search still going on (the thread removes what it may still
        // get, then ends by itself).
        const bool done = shared_->state != PortMappingState::Asking &&
                          shared_->wake.wait_for(lock, std::chrono::milliseconds(1000), [&] { return shared_->finished; });
        lock.unlock();
        // A std::thread destroyed while joinable ends the program, so it is either joined or
        // detached. A detached thread keeps the Shared block alive through its own pointer.
        if (done) worker_.join();
        else worker_.detach();
    }
    NetAddress Public() const override {
        std::lock_guard lock(shared_->mutex);
        return shared_->publicAddress;
    }
    PortMappingState State() const override {
        std::lock_guard lock(shared_->mutex);
        return shared_->state;
    }
    std::string Note() const override {
        std::lock_guard lock(shared_->mutex);
        return shared_->note;
    }

private:
    // Declared before worker_, since members are built in this order and the thread is started
    // with this pointer.
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};
}  // namespace

std::unique_ptr<PortMapping> MapPortOnRouter(std::uint16_t localPort, const PortMappingOptions& options) {
    return std::make_unique<RouterPortMapping>(localPort, options);
}

std::uint32_t DefaultGateway() {
    // The kernel's routes: the default one (destination 0) with its gateway,
    // both written as hexadecimal in network order.
    std::ifstream routes("/proc/net/route");
    std::string line;
    // The first line holds the column headings.
    std::getline(routes, line);
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags;
        if (!(fields >> name >> destination >> gateway >> flags)) continue;
        if (destination != "00000000") continue;
        const unsigned long raw = std::strtoul(gateway.c_str(), nullptr, 16);
        // The text shows the network-order bytes read as a native integer. On a little-endian
        // machine "04030201" parses to 0x04030201, and ntohl turns it into 0x01020304.
        const std::uint32_t ip = ntohl(static_cast<std::uint32_t>(raw));
        // A default route without a gateway is passed over, and the first one that has a gateway
        // wins.
        if (ip != 0) return ip;
    }
    return 0;
}
