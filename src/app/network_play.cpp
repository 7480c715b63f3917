#include "app/network_play.h"

#include <algorithm>
#include <iterator>

#include "app/command_line.h"
#include "app/network_start_setup.h"
#include "menu/scene_state.h"
#include "input/input.h"
#include "menu/menu.h"
#include "net/lobby_guest.h"
#include "net/lobby_host.h"
#include "net/local_hello.h"
#include "net/network_lobby.h"
#include "net/race_inbox.h"
#include "platform/network/net_endpoint.h"
#include "platform/random.h"
#include "platform/system.h"
#include "race/course.h"

namespace {
// The host listens for more machines than a game holds, to tell the extra
// ones why they cannot join.
constexpr int kListenPeers = 8;

struct Session {
    bool host = false;
    bool usesNetwork = false;  // StartNetwork was called for it
    std::string address;       // joining: where to
    std::unique_ptr<NetEndpoint> endpoint;
    std::unique_ptr<RaceInbox> race;
    std::unique_ptr<LobbyHost> lobbyHost;
    std::unique_ptr<LobbyGuest> lobbyGuest;
    // Who of this machine's players asked for each seat.
    std::array<int, kSeatCount> seatPlayer{-1, -1, -1, -1};
    std::optional<NetworkRaceStart> raceStart;
    std::int64_t nowMs = 0;
};

std::unique_ptr<Session> g_session;

// The lobby as the menu pages see it, while a network game is on.
NetworkLobby& LobbyPages();
void ShowLobbyToMenu(NetworkLobby* lobby) {
    if (CMenu* menu = CMenu::GetInstance()) menu->network = lobby;
}

// The first byte of each message of the lobby; everything else is the race's.
std::uint8_t KindOf(const NetMessage& message) { return EncodeNetMessage(message)[0]; }
bool LobbyKind(std::uint8_t kind) {
    static const std::uint8_t kinds[] = {KindOf(HelloMessage{}), KindOf(RefusalMessage{}), KindOf(LobbyMessage{}),
                                         KindOf(SeatRequestMessage{}), KindOf(ReadyMessage{}), KindOf(StartMessage{})};
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}
const std::uint8_t kLeaveKind = KindOf(LeaveMessage{});

bool RaceScene(int scene) { return scene >= RaceSetup && scene <= RaceFinished; }
// The pages of the lobby and before it: the race and its results are behind.
bool LobbyScene(int scene) { return scene <= SushiSelect; }

int LocalMachine() {
    if (!g_session || g_session->host) return 0;
    return g_session->lobbyGuest->Machine();
}

const LobbyMessage* Lobby() {
    if (!g_session) return nullptr;
    if (g_session->host) return &g_session->lobbyHost->Lobby();
    if (g_session->lobbyGuest->GetState() != LobbyGuest::State::InLobby) return nullptr;
    return &g_session->lobbyGuest->Lobby();
}

bool OwnSeat(const LobbyMessage& lobby, int seat) {
    return seat >= 0 && seat < kSeatCount && lobby.seats[static_cast<std::size_t>(seat)].owner == LocalMachine();
}

void SendRequest(const SeatRequestMessage& request) {
    if (g_session->host) g_session->lobbyHost->Request(request);
    else g_session->lobbyGuest->Request(request);
}

// Seats the lobby gives this machine keep the player who asked; one the
// lobby took back forgets them; one nobody here asked for (another page
// asked) goes to the first player without a seat.
void MatchSeatPlayers() {
    const LobbyMessage* lobby = Lobby();
    if (!lobby) return;
    std::array<int, kSeatCount>& players = g_session->seatPlayer;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const LobbySeat& entry = lobby->seats[static_cast<std::size_t>(seat)];
        // A free seat may be one asked for whose grant is still on its way.
        if (entry.Taken() && entry.owner != LocalMachine()) players[static_cast<std::size_t>(seat)] = -1;
    }
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!OwnSeat(*lobby, seat) || players[static_cast<std::size_t>(seat)] != -1) continue;
        for (int player = 0; player < kPlayerCount; ++player)
            if (std::find(players.begin(), players.end(), player) == players.end()) {
                players[static_cast<std::size_t>(seat)] = player;
                break;
            }
    }
}

void LeaveCurrentPage() {
    // Keys being bound are kept, as on quitting from that page.
    if (sceneState == KeyConfig) CInput::GetInstance()->SaveBindings();
    if (CMenu* menu = CMenu::GetInstance()) {
        menu->ClearEntries();
        menu->leaveHook = &CMenu::DoNothing;
    }
}

void BeginRace(const StartMessage& start) {
    Session& session = *g_session;
    MatchSeatPlayers();
    if (CCourse* course = CCourse::GetInstance()) SetUpRaceFromStart(*course, start);
    NetworkRaceStart race;
    race.start = start;
    race.localMachine = LocalMachine();
    if (const LobbyMessage* lobby = Lobby())
        for (int machine = 0; machine < kMaxMachines; ++machine)
            race.machineNames[static_cast<std::size_t>(machine)] = lobby->machines[static_cast<std::size_t>(machine)].name;
    if (session.host) {
        for (int machine = 1; machine < kMaxMachines; ++machine)
            race.peerOfMachine[static_cast<std::size_t>(machine)] = session.lobbyHost->PeerOfMachine(machine);
        race.roundTripMs = session.lobbyHost->LongestRoundTripMs();
    } else {
        race.peerOfMachine[0] = session.lobbyGuest->HostPeer();
        race.roundTripMs = session.endpoint->RoundTripMs(session.lobbyGuest->HostPeer());
    }
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (start.seats[static_cast<std::size_t>(seat)].owner == race.localMachine &&
            start.seats[static_cast<std::size_t>(seat)].driver == SeatDriver::Player)
            race.localPlayerOfSeat[static_cast<std::size_t>(seat)] = session.seatPlayer[static_cast<std::size_t>(seat)];
    session.raceStart = race;
    // Nothing of an earlier race is served to this one.
    session.race->Clear();
    LeaveCurrentPage();
    sceneState = RaceSetup;
}

void Route(Session& session, const NetEvent& event) {
    // Goodbyes and lost or new connections concern both.
    const bool received = event.type == NetEventType::Received;
    const std::uint8_t kind = received && !event.data.empty() ? event.data[0] : 0;
    const bool toBoth = !received || kind == kLeaveKind;
    const bool fromRace = received && !toBoth && !LobbyKind(kind);
    // Only a machine let into the game is heard by the race.
    const bool fromMachine = session.host ? session.lobbyHost->MachineOfPeer(event.peer) != kNoMachine
                                          : event.peer == session.lobbyGuest->HostPeer();
    const bool queued = (fromRace || toBoth) && session.race->Add(event, fromMachine, session.nowMs);
    if (fromRace) {
        if (!queued) return;
        if (session.host) session.lobbyHost->Heard(event.peer, session.nowMs);
        else session.lobbyGuest->Heard(event.peer, session.nowMs);
        return;
    }
    if (session.host) session.lobbyHost->Handle(event, session.nowMs);
    else session.lobbyGuest->Handle(event, session.nowMs);
}

void Open(std::unique_ptr<NetEndpoint> endpoint, bool host, const std::string& machineName, std::int64_t nowMs) {
    auto session = std::make_unique<Session>();
    session->host = host;
    session->nowMs = nowMs;
    session->endpoint = std::move(endpoint);
    session->race = std::make_unique<RaceInbox>(*session->endpoint);
    const HelloMessage hello = LocalHello(GameVersion(), machineName, kCourseFiles);
    if (host) {
        session->lobbyHost = std::make_unique<LobbyHost>(*session->endpoint, hello);
        if (const CCourse* course = CCourse::GetInstance())
            session->lobbyHost->SetCourse(course->courseIndex, static_cast<int>(course->lapCount));
    } else {
        session->lobbyGuest = std::make_unique<LobbyGuest>(*session->endpoint, hello, nowMs);
    }
    g_session = std::move(session);
    ShowLobbyToMenu(&LobbyPages());
    if (CMenu* menu = CMenu::GetInstance()) menu->titleNotice.clear();
    // The host chooses the course; a guest waits for the lobby on the sushi page.
    sceneState = host ? CourseSelectSetup : SushiSelectSetup;
}

void Close() {
    if (!g_session) return;
    if (g_session->host) g_session->lobbyHost->Leave();
    else g_session->lobbyGuest->Leave();
    g_session->endpoint->Flush();
    const bool usesNetwork = g_session->usesNetwork;
    ShowLobbyToMenu(nullptr);
    g_session.reset();
    if (usesNetwork) StopNetwork();
}
}  // namespace

bool StartNetworkGame(bool host, const std::string& address, int port, std::string& error) {
    if (g_session) return true;
    if (!StartNetwork()) {
        error = "the network cannot be started";
        return false;
    }
    std::unique_ptr<NetEndpoint> endpoint =
        host ? OpenHostEndpoint(port, kListenPeers, error) : OpenClientEndpoint(address, port, error);
    if (!endpoint) {
        StopNetwork();
        return false;
    }
    Open(std::move(endpoint), host, SystemUserName(), NowMilliseconds());
    g_session->usesNetwork = true;
    g_session->address = address + ":" + std::to_string(port);
    return true;
}

void StartNetworkGameOn(std::unique_ptr<NetEndpoint> endpoint, bool host, const std::string& machineName,
                        std::int64_t nowMs) {
    Close();
    Open(std::move(endpoint), host, machineName, nowMs);
}

bool InNetworkGame() { return g_session != nullptr; }
bool HostingNetworkGame() { return g_session && g_session->host; }

void PumpNetworkGame(std::int64_t nowMs) {
    if (!g_session) return;
    Session& session = *g_session;
    session.nowMs = nowMs;
    NetEvent event;
    while (session.endpoint->Poll(event)) Route(session, event);
    if (session.host) {
        LobbyHost& lobby = *session.lobbyHost;
        lobby.Update(nowMs);
        // Back in the lobby: latecomers may join again.
        if (lobby.RaceRunning() && LobbyScene(sceneState)) lobby.RaceOver();
        MatchSeatPlayers();
        return;
    }
    LobbyGuest& lobby = *session.lobbyGuest;
    lobby.Update(nowMs);
    if (std::optional<StartMessage> start = lobby.TakeStart(); start && !RaceScene(sceneState)) return BeginRace(*start);
    // A race under way sees to a lost host itself.
    if (RaceScene(sceneState)) return;
    switch (lobby.GetState()) {
        case LobbyGuest::State::Refused:
            return EndNetworkGame("参加できませんでした: " + lobby.Reason());
        case LobbyGuest::State::HostGone:
            return EndNetworkGame("ネットワーク対戦が終わりました: " + lobby.Reason());
        default:
            break;
    }
    MatchSeatPlayers();
}

NetEndpoint* NetworkRaceEndpoint() { return g_session ? g_session->race.get() : nullptr; }

std::optional<NetworkRaceStart> TakeNetworkRaceStart() {
    if (!g_session) return std::nullopt;
    std::optional<NetworkRaceStart> start = std::move(g_session->raceStart);
    g_session->raceStart.reset();
    return start;
}

void EndNetworkGame(const std::string& message) {
    Close();
    if (CMenu* menu = CMenu::GetInstance()) menu->titleNotice = message;
    LeaveCurrentPage();
    sceneState = TitleSetup;
}

void StopNetworkGame() { Close(); }

namespace {
// The lobby as the menu pages see it.
class SessionLobby final : public NetworkLobby {
public:
    bool Hosting() const override { return HostingNetworkGame(); }
    const LobbyMessage* Lobby() const override { return ::Lobby(); }
    int LocalMachine() const override { return ::LocalMachine(); }

    std::string JoinStatus() const override {
        if (!g_session || g_session->host) return {};
        switch (g_session->lobbyGuest->GetState()) {
            case LobbyGuest::State::Connecting: return "ホストに接続しています… " + g_session->address;
            case LobbyGuest::State::Joining: return "ホストの返事を待っています…";
            default: return {};
        }
    }

    int SeatPlayer(int seat) const override {
        const LobbyMessage* lobby = Lobby();
        if (!lobby || !OwnSeat(*lobby, seat)) return -1;
        return g_session->seatPlayer[static_cast<std::size_t>(seat)];
    }

    void ClaimSeat(int seat, int localPlayer) override {
        const LobbyMessage* lobby = Lobby();
        if (!lobby || seat < 0 || seat >= kSeatCount || localPlayer < 0 || localPlayer >= kPlayerCount) return;
        if (lobby->seats[static_cast<std::size_t>(seat)].Taken()) return;
        // One seat a player: a seat they had, or had asked for, is let go.
        for (int other = 0; other < kSeatCount; ++other) {
            if (g_session->seatPlayer[static_cast<std::size_t>(other)] != localPlayer) continue;
            if (OwnSeat(*lobby, other)) ReleaseSeat(other);
            g_session->seatPlayer[static_cast<std::size_t>(other)] = -1;
        }
        // A new racer starts as the seat's number: tuna, salmon, squid, octopus.
        SendRequest({SeatRequestMessage::Kind::Claim, seat, seat % kSushiKinds, true});
        g_session->seatPlayer[static_cast<std::size_t>(seat)] = localPlayer;
    }

    void ReleaseSeat(int seat) override {
        const LobbyMessage* lobby = Lobby();
        if (!lobby || !OwnSeat(*lobby, seat)) return;
        SendRequest({SeatRequestMessage::Kind::Release, seat, 0, true});
        g_session->seatPlayer[static_cast<std::size_t>(seat)] = -1;
    }

    void ChooseRacer(int seat, int sushi, bool freeSteering) override {
        if (!Lobby() || seat < 0 || seat >= kSeatCount || sushi < 0 || sushi >= kSushiKinds) return;
        SendRequest({SeatRequestMessage::Kind::Choose, seat, sushi, freeSteering});
    }

    void SetComputer(int seat, SeatDriver driver) override {
        if (HostingNetworkGame()) g_session->lobbyHost->SetComputer(seat, driver);
    }

    void SetCourse(int course, int laps) override {
        if (HostingNetworkGame()) g_session->lobbyHost->SetCourse(course, laps);
    }

    void SetReady(bool ready) override {
        if (g_session && !g_session->host) g_session->lobbyGuest->SetReady(ready);
    }

    bool Ready() const override {
        if (!g_session) return false;
        return g_session->host || g_session->lobbyGuest->Ready();
    }

    bool CanStart() const override { return HostingNetworkGame() && g_session->lobbyHost->CanStart(); }

    bool StartRace() override {
        if (!HostingNetworkGame()) return false;
        const std::optional<StartMessage> start = g_session->lobbyHost->Start(NewRaceSeed());
        if (!start) return false;
        BeginRace(*start);
        return true;
    }
};

NetworkLobby& LobbyPages() {
    static SessionLobby lobby;
    return lobby;
}
}  // namespace

NetworkLobby* CurrentNetworkLobby() { return g_session ? &LobbyPages() : nullptr; }

bool NetworkRaceRunning() { return HostingNetworkGame() && g_session->lobbyHost->RaceRunning(); }

