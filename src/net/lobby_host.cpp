/*
 * Keeps the one true lobby state and a record per connection, and passes changes on to the guests.
 * Handle checks each packet with the peer's guard and Take applies it; changes to seats, names,
 * readiness or course only set changed_ through Changed. Update, called once a frame, lets silent
 * peers go, feeds course downloads and sends the lobby, so several changes between two frames go
 * out as one message. A connection becomes a machine only when Greet gives it a number, and Forget
 * undoes that together with its seats.
 */
#include "net/lobby_host.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
constexpr int kMaxPingMs = 65535;  // what the lobby message carries

bool ValidSeat(int seat) { return seat >= 0 && seat < kSeatCount; }

void FreeSeat(LobbySeat& seat) { seat = LobbySeat{}; }
}  // namespace

LobbyHost::LobbyHost(NetEndpoint& endpoint, const HelloMessage& mine) : endpoint_(endpoint), mine_(mine) {
    // The loops that clear readiness and course state start at machine 1, so these values for the
    // host stay as set here.
    lobby_.machines[0].present = true;
    lobby_.machines[0].name = mine.machineName;
    lobby_.machines[0].ready = true;  // the host is ready when it starts
    lobby_.machines[0].course = CourseHolding::Holds;
}

// Shifts each peer's last sign of life by the time this machine was not looking, capped at now, so
// that a stall here does not make the guests look silent. It has to run before times are compared
// or refreshed, which is why Handle and Update both begin with it.
void LobbyHost::Woke(std::int64_t nowMs) {
    const std::int64_t gap = lastLookMs_ < 0 ? 0 : nowMs - lastLookMs_;
    lastLookMs_ = std::max(lastLookMs_, nowMs);
    if (gap <= kOwnStallMs) return;
    for (auto& [peerNumber, peer] : peers_) peer.lastHeardMs = std::min(peer.lastHeardMs + gap, nowMs);
}

void LobbyHost::Handle(const NetEvent& event, std::int64_t nowMs) {
    Woke(nowMs);
    switch (event.type) {
        case NetEventType::Connected:
            // Creates the record if there is none. It has no machine number yet, so the short
            // kLobbySilentMs limit applies until a hello is accepted.
            peers_[event.peer].lastHeardMs = nowMs;
            return;
        case NetEventType::Disconnected:
            // A peer already forgotten, by its goodbye or for silence, is not found again, so one
            // departure is not reported twice.
            Forget(event.peer, Departure::Way::Lost);
            return;
        case NetEventType::Received:
            break;
    }
    auto found = peers_.find(event.peer);
    if (found == peers_.end()) {
        // A packet before its connection: it counts as the connection.
        found = peers_.emplace(event.peer, Peer{}).first;
        found->second.lastHeardMs = nowMs;
    }
    Peer& peer = found->second;
    // The record of a refused peer stays until its disconnect arrives or Update finds it silent;
    // until then its packets are ignored.
    if (peer.refused) return;
    const std::optional<NetMessage> message =
        AcceptFromPeer(peer.guard, event.data, PeerRights{}, static_cast<std::uint64_t>(std::max<std::int64_t>(nowMs, 0)));
    if (!message) {
        dropped_ += 1;
        return;
    }
    // A goodbye makes Take erase this peer, so the reference must not be used after this call.
    // Heard takes the number and looks the peer up again.
    Take(event.peer, peer, *message, nowMs);
    // Only a machine in the game shows it is there: a connection that never
    // said hello is let go once its time to say it is up, whatever it sends.
    Heard(event.peer, nowMs);
}

// A stranger's time is left alone on purpose: refreshing it would let a connection stay forever
// without a hello.
void LobbyHost::Heard(int peer, std::int64_t nowMs) {
    const auto found = peers_.find(peer);
    if (found != peers_.end() && found->second.machine != kNoMachine)
        found->second.lastHeardMs = std::max(found->second.lastHeardMs, nowMs);
}

int LobbyHost::MachineOfPeer(int peer) const {
    const auto found = peers_.find(peer);
    return found == peers_.end() ? kNoMachine : found->second.machine;
}

void LobbyHost::Take(int peerNumber, Peer& peer, const NetMessage& message, std::int64_t nowMs) {
    if (const auto* hello = std::get_if<HelloMessage>(&message)) {
        if (peer.machine == kNoMachine) Greet(peerNumber, peer, *hello);
        else Rename(peer.machine, *hello);
        return;
    }
    if (std::holds_alternative<LeaveMessage>(message)) {
        // Forgetting the peer here, ahead of the endpoint's Disconnected event, records the
        // departure as Left and not as Lost.
        endpoint_.Disconnect(peerNumber);
        Forget(peerNumber, Departure::Way::Left);
        return;
    }
    // Everything else only from a machine in the game.
    if (peer.machine == kNoMachine) return;
    if (const auto* request = std::get_if<SeatRequestMessage>(&message)) {
        Apply(peer.machine, *request);
    } else if (const auto* state = std::get_if<CourseStateMessage>(&message)) {
        TakeCourseState(peer, *state, nowMs);
    } else if (const auto* ready = std::get_if<ReadyMessage>(&message)) {
        // A readiness sent before the start arrived there is stale once the
        // race is on; a machine is ready to race only once it has a seat.
        LobbyMachine& machine = lobby_.machines[static_cast<std::size_t>(peer.machine)];
        // Only a claim to be ready needs a seat; taking readiness back is accepted without one. A
        // repeat of the value already held changes nothing and causes no new lobby.
        if (ready->ready && !HasSeat(peer.machine)) return;
        if (!raceRunning_ && machine.ready != ready->ready) {
            machine.ready = ready->ready;
            Changed();
        }
    }
}

// Checks run from the lasting obstacle to the passing ones: a hello that does not match, then a
// race under way, then a full game. Refuse returns nothing, so each failed check can return its
// call directly.
void LobbyHost::Greet(int peerNumber, Peer& peer, const HelloMessage& hello) {
    const std::string mismatch = HelloMismatch(mine_, hello);
    if (!mismatch.empty()) return Refuse(peerNumber, peer, mismatch);
    if (raceRunning_) return Refuse(peerNumber, peer, "a race is running; join again when it is over");
    // Takes the lowest free number, skipping 0 for the host. With machines 1 and 3 present the
    // newcomer becomes 2; if none is free the count ends at kMaxMachines.
    int machine = 1;
    while (machine < kMaxMachines && lobby_.machines[static_cast<std::size_t>(machine)].present) ++machine;
    if (machine == kMaxMachines)
        return Refuse(peerNumber, peer, "the game is full (" + std::to_string(kMaxMachines) + " machines)");
    // From here on the peer counts as a machine: it is sent the lobby and has the longer silence
    // limit.
    peer.machine = machine;
    LobbyMachine& entry = lobby_.machines[static_cast<std::size_t>(machine)];
    // Starts from a blank entry so that nothing of an earlier machine with this number, such as
    // its readiness, carries over.
    entry = LobbyMachine{};
    entry.present = true;
    entry.name = hello.machineName;
    entry.pingMs = std::min(endpoint_.RoundTripMs(peerNumber), kMaxPingMs);
    Changed();
}

void LobbyHost::Rename(int machine, const HelloMessage& hello) {
    // A machine in the game repeats its hello as a sign of life; one whose
    // players renamed it carries the new name (checked like any name).
    if (!HelloMismatch(mine_, hello).empty()) return;
    LobbyMachine& entry = lobby_.machines[static_cast<std::size_t>(machine)];
    // Hellos come about once a second from each guest; without this check each would mark the
    // lobby changed and send it to everyone.
    if (entry.name == hello.machineName) return;
    entry.name = hello.machineName;
    Changed();
}

void LobbyHost::RenameHost(const std::string& name) {
    // The hello is kept in step with the lobby entry, even when the entry already has this name.
    mine_.machineName = name;
    if (lobby_.machines[0].name == name) return;
    lobby_.machines[0].name = name;
    Changed();
}

// The flag is set first so that whatever else this peer sends is ignored. The reason is cut to
// kMaxReasonBytes, and the message is queued before the disconnect so that it can still reach the
// guest.
void LobbyHost::Refuse(int peerNumber, Peer& peer, const std::string& reason) {
    peer.refused = true;
    Send(peerNumber, RefusalMessage{reason.substr(0, kMaxReasonBytes)});
    endpoint_.Disconnect(peerNumber);
}

void LobbyHost::Forget(int peerNumber, Departure::Way way) {
    const auto found = peers_.find(peerNumber);
    if (found == peers_.end()) return;
    const int machine = found->second.machine;
    peers_.erase(found);
    if (machine == kNoMachine) return;
    // The name is read from the entry, so the departure has to be recorded before the entry is
    // cleared on the next line.
    departures_.push_back({machine, lobby_.machines[static_cast<std::size_t>(machine)].name, way});
    lobby_.machines[static_cast<std::size_t>(machine)] = LobbyMachine{};
    for (LobbySeat& seat : lobby_.seats)
        if (seat.owner == machine) FreeSeat(seat);
    Changed();
}

// Works on a copy of the seat and stores it only if the request is allowed and changes something.
// Returns false for a refused request and true for one that was applied or already held. The sushi
// must be in range for every kind, a release included.
bool LobbyHost::Apply(int machine, const SeatRequestMessage& request) {
    if (!ValidSeat(request.seat) || request.sushi < 0 || request.sushi >= kSushiKinds) return false;
    LobbySeat& seat = lobby_.seats[static_cast<std::size_t>(request.seat)];
    LobbySeat wanted = seat;
    // Who races is settled by the start until the race is over: a claim or
    // release sent meanwhile is stale, like a readiness.
    const bool changesHands = request.kind != SeatRequestMessage::Kind::Choose;
    // Choose still passes during a race, since it leaves the owner as it is.
    if (changesHands && raceRunning_) return false;
    switch (request.kind) {
        case SeatRequestMessage::Kind::Claim:
            if (seat.Taken()) return false;
            wanted = {machine, SeatDriver::Player, request.sushi, request.freeSteering};
            break;
        case SeatRequestMessage::Kind::Release:
            if (seat.owner != machine) return false;
            wanted = LobbySeat{};
            break;
        case SeatRequestMessage::Kind::Choose: {
            // Computers have no owning machine, so the host may choose for them; a guest that
            // tries fails the owner check below.
            const bool hostsComputer = machine == 0 && seat.owner == kNoMachine && IsComputer(seat.driver);
            if (seat.owner != machine && !hostsComputer) return false;
            wanted.sushi = request.sushi;
            // A computer points where it wants to go.
            wanted.freeSteering = hostsComputer || request.freeSteering;
            break;
        }
    }
    // Nothing to tell the guests, so the lobby is not marked changed.
    if (wanted == seat) return true;
    seat = wanted;
    // A guest that gave up its last seat has nothing left to be ready with.
    if (machine != 0 && !HasSeat(machine)) lobby_.machines[static_cast<std::size_t>(machine)].ready = false;
    Changed();
    return true;
}

// A computer's seat has kNoMachine as its owner and so counts for no machine.
bool LobbyHost::HasSeat(int machine) const {
    return std::any_of(lobby_.seats.begin(), lobby_.seats.end(), [machine](const LobbySeat& seat) { return seat.owner == machine; });
}

// Only the driver and steering change; the sushi chosen for the seat stays. Asking for the driver
// already there succeeds without a new lobby.
bool LobbyHost::SetComputer(int seat, SeatDriver driver) {
    if (!ValidSeat(seat)) return false;
    LobbySeat& target = lobby_.seats[static_cast<std::size_t>(seat)];
    if (target.owner != kNoMachine) return false;
    if (target.driver == driver) return true;
    target.driver = driver;
    target.freeSteering = true;
    Changed();
    return true;
}

void LobbyHost::SetCourse(std::uint64_t courseHash, const std::string& courseName, int laps) {
    laps = std::clamp(laps, kMinLaps, kMaxLaps);
    const std::string name = courseName.substr(0, kMaxCourseNameBytes);
    // The lobby stores the clamped laps and the shortened name, so the comparison has to use those
    // forms as well.
    if (courseHash == lobby_.courseHash && name == lobby_.courseName && laps == lobby_.laps) return;
    // A change of laps or name alone clears readiness but leaves what guests hold, and any
    // download under way, untouched.
    const bool newCourse = courseHash != lobby_.courseHash;
    lobby_.courseHash = courseHash;
    lobby_.courseName = IsCleanText(name) ? name : std::string("?");
    lobby_.laps = laps;
    for (int machine = 1; machine < kMaxMachines; ++machine) {
        LobbyMachine& entry = lobby_.machines[static_cast<std::size_t>(machine)];
        entry.ready = false;
        // Each guest says again whether it holds the new course.
        if (newCourse) {
            entry.course = CourseHolding::Unknown;
            entry.receivedPercent = 0;
        }
    }
    if (newCourse) {
        // A sender left from the earlier course would go on sending its pieces and would take the
        // guest's ask for the new course as an acknowledgement.
        for (auto& [peerNumber, peer] : peers_) peer.sending.reset();
        // Made again when next wanted, from the files as they are then.
        package_.reset();
    }
    Changed();
}

// Turns a guest's word into its lobby entry and starts, advances or ends its download. The usual
// path is Unknown, Receiving, Holds; a guest that has the course already goes straight to Holds.
void LobbyHost::TakeCourseState(Peer& peer, const CourseStateMessage& state, std::int64_t nowMs) {
    // Word of an earlier course is stale.
    if (state.courseHash != lobby_.courseHash) return;
    LobbyMachine& entry = lobby_.machines[static_cast<std::size_t>(peer.machine)];
    const CourseHolding before = entry.course;
    switch (state.state) {
        case CourseStateMessage::State::Holds:
            entry.course = CourseHolding::Holds;
            entry.receivedPercent = 0;
            peer.sending.reset();
            break;
        case CourseStateMessage::State::Refused:
            // A later Wants for the same course finds the entry no longer Unknown and is ignored,
            // so the course is not sent again until SetCourse puts the entry back.
            entry.course = CourseHolding::Lacks;
            peer.sending.reset();
            break;
        case CourseStateMessage::State::Wants:
            if (peer.sending) {
                // How far it has come: the sending may go on.
                peer.sending->Acknowledged(state.receivedBytes);
                entry.receivedPercent = peer.sending->Percent();
                break;
            }
            // A fresh ask, once per course: a guest cannot have it sent twice over.
            if (entry.course != CourseHolding::Unknown) break;
            // The package is made once and shared by the guests that want it, so the source is not
            // asked again for a second guest while it is held.
            if (packageHash_ != lobby_.courseHash || !package_) {
                package_ = courseSource_ ? courseSource_(lobby_.courseHash) : nullptr;
                packageHash_ = lobby_.courseHash;
            }
            // No source, no package, an empty one or one too large all end in Lacks. CanStart then
            // stays false while that guest is present, unless it reports Holds or the course
            // changes.
            if (!package_ || package_->empty() || package_->size() > kMaxCoursePackageBytes) {
                entry.course = CourseHolding::Lacks;
                break;
            }
            peer.sending.emplace(lobby_.courseHash, package_, nowMs);
            entry.course = CourseHolding::Receiving;
            entry.receivedPercent = 0;
            break;
    }
    // Progress alone is not marked as a change, so a new percentage travels with the next lobby,
    // at the latest about kLobbyResendMs after the last one.
    if (entry.course != before) Changed();
}

// Next decides what may go out now; the loop sends until it has nothing more to give, and the rest
// follows in later frames.
void LobbyHost::SendCourses(std::int64_t nowMs) {
    for (auto& [peerNumber, peer] : peers_) {
        if (!peer.sending || peer.machine == kNoMachine) continue;
        while (std::optional<CoursePieceMessage> piece = peer.sending->Next(nowMs)) Send(peerNumber, *piece);
    }
}

// Readiness matters only with a seat, holding the course matters for all. A seated, ready guest 1
// and a watching guest 2 still receiving give false until guest 2 reports Holds.
bool LobbyHost::CanStart() const {
    if (raceRunning_) return false;
    // A machine without a seat watches the race and has nothing to be ready with.
    for (int m = 0; m < kMaxMachines; ++m) {
        const LobbyMachine& machine = lobby_.machines[static_cast<std::size_t>(m)];
        if (machine.present && !machine.ready && HasSeat(m)) return false;
        // Every machine races or watches on the course: it must hold it.
        if (machine.present && machine.course != CourseHolding::Holds) return false;
    }
    return std::any_of(lobby_.seats.begin(), lobby_.seats.end(), [](const LobbySeat& seat) { return seat.Taken(); });
}

// Sends the guests the same message it returns, so host and guests begin with the same seed,
// course, laps and seats. Without CanStart nothing is sent or changed.
std::optional<StartMessage> LobbyHost::Start(std::uint64_t seed) {
    if (!CanStart()) return std::nullopt;
    StartMessage start;
    start.seed = seed;
    start.courseHash = lobby_.courseHash;
    start.laps = lobby_.laps;
    start.seats = lobby_.seats;
    for (const auto& [peerNumber, peer] : peers_)
        if (peer.machine != kNoMachine) Send(peerNumber, start);
    raceRunning_ = true;
    // Readiness was for this race only; guests have to give it again for the next one.
    for (int machine = 1; machine < kMaxMachines; ++machine) lobby_.machines[static_cast<std::size_t>(machine)].ready = false;
    Changed();
    endpoint_.Flush();
    return start;
}

void LobbyHost::Update(std::int64_t nowMs) {
    Woke(nowMs);
    // Numbers are collected first because Forget erases from peers_, which would break the loop
    // still walking over it.
    std::vector<int> silent;
    for (const auto& [peerNumber, peer] : peers_) {
        // A connection made at 1000 that has said no hello is let go at the first update after
        // 4000; a machine last heard at 1000 has until 11000.
        const std::int64_t allowed = peer.machine != kNoMachine ? kMachineSilentMs : kLobbySilentMs;
        if (nowMs - peer.lastHeardMs > allowed) silent.push_back(peerNumber);
    }
    for (int peerNumber : silent) {
        // A machine in the game is told goodbye; a stranger's slot is freed at once.
        if (peers_[peerNumber].machine != kNoMachine) endpoint_.Disconnect(peerNumber);
        else endpoint_.Drop(peerNumber);
        // Removed at once, so a Disconnected event that follows finds no peer and the departure
        // stays Silent.
        Forget(peerNumber, Departure::Way::Silent);
    }
    // Runs before the early return below, so downloads move on every frame and not only when a
    // lobby is due.
    SendCourses(nowMs);
    if (!changed_ && nowMs - lastSentMs_ < kLobbyResendMs) return;
    // Pings are read just before sending and do not count as a change, or their constant movement
    // would send a lobby nearly every frame.
    for (const auto& [peerNumber, peer] : peers_)
        if (peer.machine != kNoMachine)
            lobby_.machines[static_cast<std::size_t>(peer.machine)].pingMs =
                std::clamp(endpoint_.RoundTripMs(peerNumber), 0, kMaxPingMs);
    SendLobby();
    changed_ = false;
    lastSentMs_ = nowMs;
}

void LobbyHost::SendLobby() {
    for (const auto& [peerNumber, peer] : peers_) {
        if (peer.machine == kNoMachine) continue;
        // Each guest needs its own yourMachine, so a copy is altered and the shared lobby stays as
        // it is.
        LobbyMessage copy = lobby_;
        copy.yourMachine = peer.machine;
        Send(peerNumber, copy);
    }
}

// Strangers are told too. Clearing the peers means that disconnects arriving afterwards add no
// departures, and the single flush sends out all the goodbyes together.
void LobbyHost::Leave() {
    for (const auto& [peerNumber, peer] : peers_) {
        Send(peerNumber, LeaveMessage{});
        endpoint_.Disconnect(peerNumber);
    }
    endpoint_.Flush();
    peers_.clear();
}

// Hands over the list and leaves an empty one, so a departure is reported once.
std::vector<Departure> LobbyHost::TakeDepartures() { return std::exchange(departures_, {}); }

int LobbyHost::PeerOfMachine(int machine) const {
    for (const auto& [peerNumber, peer] : peers_)
        if (machine != 0 && peer.machine == machine) return peerNumber;
    return -1;
}

int LobbyHost::LongestRoundTripMs() const {
    int longest = 0;
    // Connections without a machine number are left out, so a slow stranger does not raise the
    // result.
    for (const auto& [peerNumber, peer] : peers_)
        if (peer.machine != kNoMachine) longest = std::max(longest, endpoint_.RoundTripMs(peerNumber));
    return longest;
}

void LobbyHost::Send(int peer, const NetMessage& message) {
    const std::vector<std::uint8_t> bytes = EncodeNetMessage(message);
    endpoint_.Send(peer, kReliableChannel, bytes, true);
}
