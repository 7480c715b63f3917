#include "app/network_race.h"

#include <memory>
#include <utility>

#include "app/network_play.h"
#include "app/replay_session.h"
#include "menu/scene_state.h"
#include "input/input.h"
#include "media/music.h"
#include "net/departure.h"
#include "net/net_race_session.h"
#include "net/race_rollback_game.h"
#include "platform/system.h"
#include "race/course.h"
#include "race/item.h"
#include "platform/text/catalogue.h"

namespace {
// After the race, the other machines are answered this long at most.
constexpr std::int64_t kAftermathMs = 10000;
constexpr const char* kHostGoneText = "ホストとの接続が切れました";

// The effects a network race finally keeps, heard through the game's sound slots.
class SpeakerEffects : public EffectOutput {
public:
    explicit SpeakerEffects(const CMusic& music) : music_(music) {}
    void Play(int slot) override { music_.PlayEffect(slot); }
    void Stop(int slot) override { music_.StopEffect(slot); }

private:
    const CMusic& music_;
};

struct NetworkRace {
    NetworkRaceStart start;
    NetEndpoint* endpoint = nullptr;  // the network game's, while it lasts
    std::unique_ptr<SpeakerEffects> speakers;
    std::unique_ptr<RaceRollbackGame> game;
    std::unique_ptr<NetRaceSession> session;
    unsigned localSeats = 0;
    int recordedUpTo = -1;
    int endFrame = -1;  // the confirmed frame the race ended at, -1 while it runs
    std::size_t outOfStepTold = 0;  // of the session's machines out of step
    std::size_t departuresTold = 0;  // of the session's machines gone
    std::vector<std::string> notices;
    bool running = false;  // the race scene is this race's
    std::int64_t endedAtMs = -1;
};

std::unique_ptr<NetworkRace>& Current() {
    static std::unique_ptr<NetworkRace> race;
    return race;
}

std::string MachineName(const NetworkRace& race, int machine) {
    return MachineLabel(machine, race.start.machineNames[static_cast<std::size_t>(machine)]);
}

// This machine went apart from the host's race: it is the one out.
std::string OwnOutOfStepText(const NetworkRace& race) {
    return Tr("このマシン（{1}）はホストと同期がずれ、フレーム{2}でレースを外れました。リプレイを Data/Replay/last.zrp に保存しました",
              {MachineName(race, race.start.localMachine), std::to_string(race.session->DesyncFrame())});
}

// Another machine went apart from the host's race and was dropped.
void TellOutOfStep(NetworkRace& race) {
    const std::vector<OutOfStep>& dropped = race.session->OutOfStepMachines();
    for (; race.outOfStepTold < dropped.size(); ++race.outOfStepTold) {
        const OutOfStep& out = dropped[race.outOfStepTold];
        race.notices.push_back(Tr("{1}は同期がずれ、フレーム{2}でレースを外れました。COMが代わりに走ります",
                                  {MachineName(race, out.machine), std::to_string(out.frame)}));
    }
}

// The host went: how, as far as this machine can tell.
std::string HostGoneText(const NetworkRace& race) {
    for (const Departure& departure : race.session->Departures()) {
        if (departure.machine != 0) continue;
        if (departure.way == Departure::Way::Left) return Tr("ホストがゲームを終えました");
        if (departure.way == Departure::Way::Silent)
            return Tr("ホストから{1}秒間応答がありません", {std::to_string(NetRaceSession::kSilentMs / 1000)});
    }
    return Tr(kHostGoneText);
}

// The host handed this machine's racers to the computer: it was not heard
// from, because it was stopped itself or its packets did not get through.
std::string HandedOverText(const NetworkRace& race) {
    const std::int64_t stalledMs = race.session->OwnStallMs();
    if (stalledMs >= NetRaceSession::kSilentMs)
        return Tr("このマシンが{1}秒止まっていたため、ホストはこのマシンをレースから外しました。COMが代わりに走っています",
                  {std::to_string(stalledMs / 1000)});
    return Tr("このマシンの入力がホストに{1}秒間届かず、レースから外されました。COMが代わりに走っています",
              {std::to_string(NetRaceSession::kSilentMs / 1000)});
}

// Other machines gone from the race (on the host: the guests): each is named
// once, and whether the computer drives on for its racers.
void TellDepartures(NetworkRace& race) {
    const std::vector<Departure>& gone = race.session->Departures();
    for (; race.departuresTold < gone.size(); ++race.departuresTold) {
        Departure departure = gone[race.departuresTold];
        departure.name = race.start.machineNames[static_cast<std::size_t>(departure.machine)];
        bool racers = false;
        for (const LobbySeat& seat : race.start.start.seats)
            racers = racers || (seat.owner == departure.machine && seat.driver == SeatDriver::Player);
        race.notices.push_back(DepartureNotice(departure, racers));
    }
}

// This machine's players' controls, on the seats they hold.
void LocalControls(const NetworkRace& race, SeatControls (&seats)[kSeatCount]) {
    const CInput* input = CInput::GetInstance();
    int nextPlayer = 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!(race.localSeats & (1u << seat))) continue;
        int player = race.start.localPlayerOfSeat[static_cast<std::size_t>(seat)];
        // Without a say, the machine's players take its seats in order.
        if (player < 0 || player >= kPlayerCount) player = nextPlayer;
        nextPlayer += 1;
        if (input) seats[seat] = input->SeatControlsOf(player);
    }
}

// Hands on the frames confirmed since the last call; true once the race's end is among them.
bool ConfirmFrames(NetworkRace& race, RaceStepSink& sink) {
    bool ended = false;
    for (int frame = race.recordedUpTo + 1; frame <= race.session->Rollback().ConfirmedFrame(); ++frame) {
        const SteppedFrame* stepped = race.game->Stepped(frame);
        if (!stepped) break;  // cannot happen: confirmed frames stay in the record
        race.recordedUpTo = frame;
        ended = !IsRaceOn(stepped->phaseAfter);
        if (stepped->handedOver) sink.HandedOver(stepped->handedOver);
        sink.Confirmed(stepped->input, ended, race.session->Rollback().HashAfter(frame));
        if (ended) break;
    }
    return ended;
}

void FinishRace(NetworkRace& race) {
    race.running = false;
    race.endedAtMs = NowMilliseconds();
    CCourse* course = CCourse::GetInstance();
    course->KeepRecords(race.localSeats);
    course->recordsLater = false;
    race.game->Release();
}
}  // namespace

bool BeginNetworkRace(const NetworkRaceStart& start) {
    NetEndpoint* endpoint = NetworkRaceEndpoint();
    CCourse* course = CCourse::GetInstance();
    if (!endpoint || !course) return false;
    DropNetworkRace();
    auto race = std::make_unique<NetworkRace>();
    race->start = start;
    race->endpoint = endpoint;

    NetRaceSetup setup;
    setup.localMachine = start.localMachine;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const LobbySeat& lobbySeat = start.start.seats[static_cast<std::size_t>(seat)];
        const bool player = lobbySeat.owner != kNoMachine && lobbySeat.driver == SeatDriver::Player;
        setup.seatOwner[static_cast<std::size_t>(seat)] = player ? lobbySeat.owner : kNoMachine;
        if (player && lobbySeat.owner == start.localMachine) race->localSeats |= 1u << seat;
    }
    setup.inputDelay = InputDelayFor(start.roundTripMs);

    // Every machine starts from the same state: the same seed, and no input
    // carried over from whatever this machine did before.
    course->race.raceSeed = static_cast<std::uint32_t>(start.start.seed);
    course->race.raceInput = RaceInputFrame{};
    course->recordsLater = true;
    course->StartRace();
    sceneState = RaceCountdown;

    CMusic* music = CMusic::GetInstance();
    race->speakers = std::make_unique<SpeakerEffects>(*music);
    race->game = std::make_unique<RaceRollbackGame>(*course, *race->speakers);
    race->session = std::make_unique<NetRaceSession>(*race->game, *endpoint, setup);
    for (int machine = 0; machine < kMaxMachines; ++machine) {
        const int peer = start.peerOfMachine[static_cast<std::size_t>(machine)];
        if (peer >= 0 && machine != start.localMachine) race->session->AddPeer(peer, machine);
    }
    race->running = true;
    Current() = std::move(race);
    return true;
}

bool NetworkRaceUnderWay() { return Current() && Current()->running; }

const NetworkRaceStart* CurrentNetworkRaceStart() { return Current() ? &Current()->start : nullptr; }

namespace {
// The race when its network game is still on; otherwise it is dropped.
NetworkRace* LiveRace() {
    NetworkRace* race = Current().get();
    if (race && (!InNetworkGame() || NetworkRaceEndpoint() != race->endpoint)) {
        DropNetworkRace();
        return nullptr;
    }
    return race;
}
}  // namespace

bool NetworkRaceFrames::Advance(CCourse& /*course*/, RaceStepSink& sink) {
    NetworkRace* race = LiveRace();
    if (!race || !race->running) return false;
    const std::int64_t now = NowMilliseconds();
    // Past the race's last frame only confirmations are awaited. The steps
    // run (and run again) inside the rollback, whose sound record is heard.
    const bool ticked = IsRaceRunning(sceneState);
    if (ticked) {
        SeatControls local[kSeatCount];
        LocalControls(*race, local);
        race->session->Tick(now, local);
    } else {
        race->session->Pump(now);
    }
    TellOutOfStep(*race);
    // The host tells of guests that left; a guest's only peer is the host,
    // whose going ends the game below.
    if (race->start.localMachine == 0) TellDepartures(*race);
    // Out of the race while the host races on: the race is kept as it stood,
    // and this machine waits in the game, on its title page, for the next.
    if (race->session->HandedOver()) {
        const std::string told = HandedOverText(*race);
        KeepUnfinishedRace();
        DropNetworkRace();
        ShowTitleInNetworkGame(told);
        return ticked;
    }
    // A race that cannot go on is kept as it stands, and the network game ends.
    const std::string ending = race->session->Desynced()  ? OwnOutOfStepText(*race)
                               : race->session->HostGone() ? HostGoneText(*race)
                                                           : "";
    if (!ending.empty()) {
        KeepUnfinishedRace();
        DropNetworkRace();
        EndNetworkGame(ending);
        return ticked;
    }
    if (race->endFrame < 0 && ConfirmFrames(*race, sink)) race->endFrame = race->recordedUpTo;
    // The results wait until the others hold this machine's inputs to the
    // end: only then is the race over for every machine alike.
    if (race->endFrame >= 0 && race->session->Delivered(race->endFrame)) FinishRace(*race);
    return ticked;
}

void PumpFinishedNetworkRace() {
    NetworkRace* race = LiveRace();
    if (!race || race->running || !race->session) return;
    const std::int64_t now = NowMilliseconds();
    race->session->Pump(now);
    if (now - race->endedAtMs > kAftermathMs) race->session.reset();
}

std::vector<std::string> TakeNetworkRaceNotices() {
    if (!Current()) return {};
    return std::exchange(Current()->notices, {});
}

void DropNetworkRace() {
    if (!Current()) return;
    if (CCourse* course = CCourse::GetInstance()) course->recordsLater = false;
    Current().reset();
}
