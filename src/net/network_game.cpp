/*
 * Runs one machine's side of a network game, as host or guest; host_ decides which of the two
 * lobby objects exists, and the other pointer stays null. Pump drains the endpoint through Route,
 * which sorts packets by their first byte between the lobby and the race's inbox, then moves the
 * lobby on and queues events for TakeEvent. Seat changes go out as requests, while seatPlayer_
 * remembers at once which local player asked. Both sides enter a race through BeginRace: the host
 * from StartRace, a guest from Pump when the host's start message has come.
 */
#include "net/network_game.h"

#include "net/invite_link.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "input/input_action.h"
#include "net/lobby_guest.h"
#include "net/lobby_host.h"
#include "net/local_hello.h"
#include "net/race_inbox.h"
#include "net/reason_text.h"
#include "platform/network/net_endpoint.h"
#include "platform/random.h"
#include "platform/text/catalogue.h"

namespace {
// The first byte of each message of the lobby; everything else is the race's.
std::uint8_t KindOf(const NetMessage& message) { return EncodeNetMessage(message)[0]; }
// The table is built once, on the first call, by encoding an empty message of each kind, so the
// byte values stay defined in the protocol alone. A new lobby message has to be added here, or
// Route hands it to the race.
bool LobbyKind(std::uint8_t kind) {
    static const std::uint8_t kinds[] = {KindOf(HelloMessage{}), KindOf(RefusalMessage{}), KindOf(LobbyMessage{}),
                                         KindOf(SeatRequestMessage{}), KindOf(ReadyMessage{}), KindOf(StartMessage{}),
                                         KindOf(CourseStateMessage{}), KindOf(CoursePieceMessage{})};
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}
// Kept out of LobbyKind because Route gives a goodbye to both the lobby and the race.
const std::uint8_t kLeaveKind = KindOf(LeaveMessage{});
}  // namespace

NetworkGame::NetworkGame(std::unique_ptr<NetEndpoint> endpoint, bool host, const HelloMessage& hello,
                         std::int64_t nowMs, std::string address)
    : host_(host), address_(std::move(address)), endpoint_(std::move(endpoint)), machineName_(hello.machineName),
      nowMs_(nowMs) {
    // The inbox and the lobby are built on the endpoint that endpoint_ owns. endpoint_ is declared
    // before them in the class, so it is destroyed after them; keep that order.
    race_ = std::make_unique<RaceInbox>(*endpoint_);
    if (host_) lobbyHost_ = std::make_unique<LobbyHost>(*endpoint_, hello);
    else lobbyGuest_ = std::make_unique<LobbyGuest>(*endpoint_, hello, nowMs);
}

// Defaulted here rather than in the header, where RaceInbox is only forward-declared: unique_ptr
// needs the complete type to delete it.
NetworkGame::~NetworkGame() = default;

// The order matters: all waiting packets are routed first, so the lobby's Update and the checks
// after it work on the newest state, and seats are matched to players last.
void NetworkGame::Pump(std::int64_t nowMs, NetworkGameStage stage) {
    // Route stamps what it passes on with this time.
    nowMs_ = nowMs;
    NetEvent event;
    while (endpoint_->Poll(event)) Route(event);
    if (host_) {
        // Departures are taken in every stage, even when a race means no notice is shown;
        // otherwise those of a race would pile up and be announced after it.
        lobbyHost_->Update(nowMs);
        // A race tells of the machines that leave it itself.
        for (const Departure& departure : lobbyHost_->TakeDepartures())
            if (stage != NetworkGameStage::Race) events_.push_back(NoticeEvent{DepartureNotice(departure, false)});
        // Back in the lobby: latecomers may join again.
        if (lobbyHost_->RaceRunning() && stage == NetworkGameStage::Lobby) lobbyHost_->RaceOver();
        MatchSeatPlayers();
        return;
    }
    LobbyGuest& lobby = *lobbyGuest_;
    lobby.Update(nowMs);
    const bool racing = stage == NetworkGameStage::Race;
    // The start is taken out of the lobby even while racing, so one that comes during a race is
    // dropped and can't begin another race later.
    if (std::optional<StartMessage> start = lobby.TakeStart(); start && !racing) return BeginRace(*start);
    // A race under way sees to a lost host itself.
    if (racing) return;
    // Either ending queues a GameOverEvent on each Pump for as long as the state lasts, so the
    // game has to close the network game on the first one it takes.
    switch (lobby.GetState()) {
        case LobbyGuest::State::Refused:
            events_.push_back(GameOverEvent{Tr("参加できませんでした: {1}", {ShownReason(lobby.Reason())})});
            return;
        case LobbyGuest::State::HostGone:
            events_.push_back(GameOverEvent{Tr("ネットワーク対戦が終わりました: {1}", {ShownReason(lobby.Reason())})});
            return;
        default:
            break;
    }
    MatchSeatPlayers();
}

std::optional<NetworkGameEvent> NetworkGame::TakeEvent() {
    if (events_.empty()) return std::nullopt;
    // Moved out before the pop, which destroys the front element.
    NetworkGameEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

NetEndpoint& NetworkGame::RaceEndpoint() { return *race_; }

bool NetworkGame::RaceRunning() const { return host_ && lobbyHost_->RaceRunning(); }

void NetworkGame::Leave() {
    if (host_) lobbyHost_->Leave();
    else lobbyGuest_->Leave();
    // The goodbye is pushed out now, as the caller may destroy the endpoint right after and no
    // later Pump would do it.
    endpoint_->Flush();
}

void NetworkGame::Route(const NetEvent& event) {
    // Goodbyes and lost or new connections concern both.
    const bool received = event.type == NetEventType::Received;
    // 0 stands for "no kind": a connection event or an empty packet. An empty packet is no lobby
    // kind, so it takes the race's way.
    const std::uint8_t kind = received && !event.data.empty() ? event.data[0] : 0;
    const bool toBoth = !received || kind == kLeaveKind;
    const bool fromRace = received && !toBoth && !LobbyKind(kind);
    // Only a machine let into the game is heard by the race.
    const bool fromMachine =
        host_ ? lobbyHost_->MachineOfPeer(event.peer) != kNoMachine : event.peer == lobbyGuest_->HostPeer();
    // The race gets the event before the lobby handles it, and fromMachine is worked out before
    // that too: a goodbye may cost the peer its place in the lobby, and the race must still hear
    // it from a known machine.
    const bool queued = (fromRace || toBoth) && race_->Add(event, fromMachine, nowMs_);
    if (fromRace) {
        // Race traffic the inbox did not take, such as that of a peer with no machine, does not
        // count as a sign of life for the lobby.
        if (!queued) return;
        // Race packets never reach the lobby's Handle, so this is how the lobby learns that the
        // peer is still talking.
        if (host_) lobbyHost_->Heard(event.peer, nowMs_);
        else lobbyGuest_->Heard(event.peer, nowMs_);
        return;
    }
    if (host_) lobbyHost_->Handle(event, nowMs_);
    else lobbyGuest_->Handle(event, nowMs_);
}

void NetworkGame::BeginRace(const StartMessage& start) {
    // Seats may have been granted since the last match, for instance by packets of this same Pump;
    // without this their players would be missing from localPlayerOfSeat.
    MatchSeatPlayers();
    NetworkRaceStart race;
    race.start = start;
    race.localMachine = LocalMachine();
    // Without a lobby to read, the names stay empty.
    if (const LobbyMessage* lobby = Lobby())
        for (int machine = 0; machine < kMaxMachines; ++machine)
            race.machineNames[static_cast<std::size_t>(machine)] = lobby->machines[static_cast<std::size_t>(machine)].name;
    if (host_) {
        // Machine 0 is the host itself and has no peer, so its entry keeps the default of -1.
        for (int machine = 1; machine < kMaxMachines; ++machine)
            race.peerOfMachine[static_cast<std::size_t>(machine)] = lobbyHost_->PeerOfMachine(machine);
        race.roundTripMs = lobbyHost_->LongestRoundTripMs();
    } else {
        // A guest is connected to the host alone; the other guests' entries stay -1.
        race.peerOfMachine[0] = lobbyGuest_->HostPeer();
        race.roundTripMs = endpoint_->RoundTripMs(lobbyGuest_->HostPeer());
    }
    // A seat counts as a local player's only if this machine owns it and a player drives it; the
    // others keep -1.
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (start.seats[static_cast<std::size_t>(seat)].owner == race.localMachine &&
            start.seats[static_cast<std::size_t>(seat)].driver == SeatDriver::Player)
            race.localPlayerOfSeat[static_cast<std::size_t>(seat)] = seatPlayer_[static_cast<std::size_t>(seat)];
    // Nothing of an earlier race is served to this one.
    race_->Clear();
    events_.push_back(RaceStartsEvent{std::move(race)});
}

// ---- The lobby as the pages show and change it

const LobbyMessage* NetworkGame::Lobby() const {
    // The host always has a lobby, a guest only while it is let in. Callers must test for null,
    // also after a refusal or a lost host.
    if (host_) return &lobbyHost_->Lobby();
    if (lobbyGuest_->GetState() != LobbyGuest::State::InLobby) return nullptr;
    return &lobbyGuest_->Lobby();
}

int NetworkGame::LocalMachine() const { return host_ ? 0 : lobbyGuest_->Machine(); }

std::string NetworkGame::InviteLine() const {
    // Invites are an optional second interface of the endpoint. The cast gives null for an
    // endpoint without it, and the line is then empty, here as in the other methods that ask for
    // it.
    const auto* invite = dynamic_cast<const InviteInfo*>(endpoint_.get());
    if (!invite || !host_) return {};
    const std::string code = invite->Code();
    return code.empty() ? invite->Status() : Tr("招待コード　{1}", {code});
}

std::string NetworkGame::InviteCode() const {
    const auto* invite = dynamic_cast<const InviteInfo*>(endpoint_.get());
    return invite && host_ ? invite->Code() : std::string();
}

std::string NetworkGame::PathTo(int machine) const {
    const auto* invite = dynamic_cast<const InviteInfo*>(endpoint_.get());
    if (!invite || machine == LocalMachine()) return {};
    // A guest knows only its own way to the host.
    if (!host_) return machine == 0 ? PathText(invite->PathOf(0)) : std::string();
    // The lobby counts machines and the endpoint counts peers, so the number has to be translated;
    // a negative peer means nobody is connected as that machine.
    const int peer = lobbyHost_->PeerOfMachine(machine);
    return peer < 0 ? std::string() : PathText(invite->PathOf(peer));
}

std::string NetworkGame::RouterPort() const {
    const auto* invite = dynamic_cast<const InviteInfo*>(endpoint_.get());
    if (!invite || !host_) return {};
    const RouterPortStatus router = invite->RouterPort();
    return router.state == RouterPortState::Opened ? router.method + " " + AddressText(router.address) : std::string();
}

std::string NetworkGame::RouterLine() const {
    const auto* invite = dynamic_cast<const InviteInfo*>(endpoint_.get());
    return invite && host_ ? RouterPortText(invite->RouterPort()) : std::string();
}

std::string NetworkGame::JoinStatus() const {
    if (host_) return {};
    const auto* invite = dynamic_cast<const InviteInfo*>(endpoint_.get());
    switch (lobbyGuest_->GetState()) {
        case LobbyGuest::State::Connecting:
            // The endpoint's own account of connecting comes first; the typed address is the
            // fallback.
            if (invite && !invite->Status().empty()) return invite->Status();
            return Tr("ホストに接続しています… {1}", {address_});
        case LobbyGuest::State::Joining: return Tr("ホストの返事を待っています…");
        default: return {};
    }
}

bool NetworkGame::OwnSeat(const LobbyMessage& lobby, int seat) const {
    // The range is tested before the index, so callers may pass any number.
    return seat >= 0 && seat < kSeatCount && lobby.seats[static_cast<std::size_t>(seat)].owner == LocalMachine();
}

void NetworkGame::SendRequest(const SeatRequestMessage& request) {
    if (host_) lobbyHost_->Request(request);
    else lobbyGuest_->Request(request);
}

// Seats the lobby gives this machine keep the player who asked; one the
// lobby took back forgets them; one nobody here asked for (another page
// asked) goes to the first player without a seat.
void NetworkGame::MatchSeatPlayers() {
    const LobbyMessage* lobby = Lobby();
    if (!lobby) return;
    std::array<int, kSeatCount>& players = seatPlayer_;
    // Seats lost to others are cleared first, so that their players count as free in the second
    // loop.
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const LobbySeat& entry = lobby->seats[static_cast<std::size_t>(seat)];
        // A free seat may be one asked for whose grant is still on its way.
        if (entry.Taken() && entry.owner != LocalMachine()) players[static_cast<std::size_t>(seat)] = -1;
    }
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!OwnSeat(*lobby, seat) || players[static_cast<std::size_t>(seat)] != -1) continue;
        // The lowest player without a seat gets it. With seatPlayer_ at {0, -1, -1, -1} and seat 2
        // newly ours, player 0 is found in the list and player 1 is not, so seat 2 goes to player
        // 1. With every player seated it stays at -1.
        for (int player = 0; player < kPlayerCount; ++player)
            if (std::find(players.begin(), players.end(), player) == players.end()) {
                players[static_cast<std::size_t>(seat)] = player;
                break;
            }
    }
}

int NetworkGame::SeatPlayer(int seat) const {
    const LobbyMessage* lobby = Lobby();
    // A seat only asked for gives -1 here, although seatPlayer_ already holds its player.
    if (!lobby || !OwnSeat(*lobby, seat)) return -1;
    return seatPlayer_[static_cast<std::size_t>(seat)];
}

void NetworkGame::ClaimSeat(int seat, int localPlayer) {
    const LobbyMessage* lobby = Lobby();
    if (!lobby || seat < 0 || seat >= kSeatCount || localPlayer < 0 || localPlayer >= kPlayerCount) return;
    if (lobby->seats[static_cast<std::size_t>(seat)].Taken()) return;
    // One seat a player: a seat they had, or had asked for, is let go.
    for (int other = 0; other < kSeatCount; ++other) {
        if (seatPlayer_[static_cast<std::size_t>(other)] != localPlayer) continue;
        if (OwnSeat(*lobby, other)) ReleaseSeat(other);
        seatPlayer_[static_cast<std::size_t>(other)] = -1;
    }
    // A new racer starts as the seat's number: tuna, salmon, squid, octopus.
    SendRequest({SeatRequestMessage::Kind::Claim, seat, seat % kSushiKinds, true});
    // Set after the loop above, which would wipe it, and before the host's grant is known:
    // MatchSeatPlayers leaves the entry alone while the seat is free and clears it if another
    // machine gets the seat.
    seatPlayer_[static_cast<std::size_t>(seat)] = localPlayer;
}

void NetworkGame::ReleaseSeat(int seat) {
    const LobbyMessage* lobby = Lobby();
    if (!lobby || !OwnSeat(*lobby, seat)) return;
    // A release needs no sushi or steering, but the message carries both, and 0 and true lie in
    // the ranges its reader accepts.
    SendRequest({SeatRequestMessage::Kind::Release, seat, 0, true});
    seatPlayer_[static_cast<std::size_t>(seat)] = -1;
}

void NetworkGame::ChooseRacer(int seat, int sushi, bool freeSteering) {
    // Ownership is not tested here, since the host may also choose for its computers' seats.
    if (!Lobby() || seat < 0 || seat >= kSeatCount || sushi < 0 || sushi >= kSushiKinds) return;
    SendRequest({SeatRequestMessage::Kind::Choose, seat, sushi, freeSteering});
}

void NetworkGame::SetComputer(int seat, SeatDriver driver) {
    if (host_) lobbyHost_->SetComputer(seat, driver);
}

void NetworkGame::SetCourse(std::uint64_t courseHash, const std::string& courseName, int laps) {
    if (host_) lobbyHost_->SetCourse(courseHash, courseName, laps);
}

void NetworkGame::SetCourseSource(LobbyHost::CoursePackageSource source) {
    if (host_) lobbyHost_->SetCourseSource(std::move(source));
}

void NetworkGame::SetCourseShelf(LobbyGuest::CourseShelf shelf) {
    if (!host_) lobbyGuest_->SetCourseShelf(std::move(shelf));
}

LobbyGuest::Received NetworkGame::ReceivedCourses() const {
    return host_ ? LobbyGuest::Received{} : lobbyGuest_->ReceivedCourses();
}

std::string NetworkGame::CourseLine() const {
    if (host_ || !Lobby()) return {};
    switch (lobbyGuest_->CourseState()) {
        case CourseHolding::Receiving:
            return Tr("コースを受信しています… {1}%", {std::to_string(lobbyGuest_->CoursePercent())});
        case CourseHolding::Lacks:
            return Tr("コース受信失敗：{1}", {ShownReason(lobbyGuest_->CourseRefusal())});
        default:
            return {};
    }
}

void NetworkGame::SetReady(bool ready) {
    if (host_) return;
    // Ready to race means with a seat to race in (or one asked for, which the
    // host grants before it reads the readiness); the host holds to that too.
    const LobbyMessage* lobby = Lobby();
    bool seated = false;
    for (int seat = 0; lobby && seat < kSeatCount; ++seat)
        seated = seated || OwnSeat(*lobby, seat) || seatPlayer_[static_cast<std::size_t>(seat)] != -1;
    // Only getting ready needs a seat; taking readiness back always goes through.
    if (ready && !seated) return;
    lobbyGuest_->SetReady(ready);
}

bool NetworkGame::Ready() const { return host_ || lobbyGuest_->Ready(); }

bool NetworkGame::CanStart() const { return host_ && lobbyHost_->CanStart(); }

void NetworkGame::RenameMachine(const std::string& name) {
    // Cleaned before it is kept or sent: a reader drops a whole message whose text is not clean.
    machineName_ = CleanMachineName(name);
    if (host_) lobbyHost_->RenameHost(machineName_);
    else lobbyGuest_->Rename(machineName_);
}

bool NetworkGame::StartRace() {
    if (!host_) return false;
    const std::optional<StartMessage> start = lobbyHost_->Start(NewRaceSeed());
    if (!start) return false;
    // The host gets no start message of its own, so it enters the race here with the same one; the
    // race itself follows when the game takes the queued event.
    BeginRace(*start);
    return true;
}
