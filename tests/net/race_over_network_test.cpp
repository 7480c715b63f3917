// The real race shared by machines over a simulated network with latency,
// jitter, loss and doubling: every machine holds the same race state at every
// confirmed frame and reaches the same results, a machine that falls silent
// mid-race has its racers handed to the computer on every machine at the
// same frame, a slow machine that quits at its results finished the race the
// others did, and effects of frames run again are not heard twice.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "menu/scene_state.h"
#include "net/net_race_session.h"
#include "sent_bytes.h"
#include "net/race_inbox.h"
#include "net/race_rollback_game.h"
#include "platform/network/simulated_network.h"
#include "race/course.h"
#include "race/item.h"
#include "race/race_state.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

namespace {
// What a machine's player does: drives like a strong computer would, from the
// race as this machine sees it; on keys, only eight directions can be held.
SeatControls PlayerHand(const CCourse& course, int seat, DriverMemory& memory, bool keys) {
    const Car& car = *course.cars[seat];
    DriverView view;
    view.car.x = car.state.position.x;
    view.car.z = car.state.position.z;
    view.car.vx = car.state.velocity.x;
    view.car.vz = car.state.velocity.z;
    view.car.heading = car.state.heading;
    view.car.throttle = car.state.throttle;
    view.car.spinFrames = car.state.spinFrames;
    view.car.itemKind = car.state.itemKind;
    view.car.topSpeed = car.topSpeed;
    view.car.turnRate = car.baseTurnRate;
    view.car.brakeRate = car.brakeRate;
    view.started = course.race.raceStartTime >= 0;
    view.nextGate = course.NextGate(seat);
    SeatControls hand = DecideControls(SeatDriver::ComStrong, course.drivingLine, view, memory);
    // A player's hand travels as what is held; the hold counts are the race's business.
    for (int& hold : hand.holdFrames) hold = hold > 0 ? 1 : 0;
    if (keys && hand.directionActive) {
        constexpr double kEighth = std::numbers::pi / 4;
        hand.directionAngle = std::fmod(std::round(hand.directionAngle / kEighth), 8.0) * kEighth;
    }
    return hand;
}

bool RaceScene() { return IsRaceOn(CCourse::GetInstance()->race.phase); }

// Each machine's own copy of the race lives in its state, swapped into the
// one race the process has around each of the machine's ticks.
struct Machine {
    RaceState world;
    std::unique_ptr<RaceRollbackGame> game;
    std::unique_ptr<NetEndpoint> endpoint;
    // The host's race may read through the inbox the game's reader fills.
    std::unique_ptr<RaceInbox> inbox;
    std::unique_ptr<NetRaceSession> session;
    DriverMemory hands[kSeatCount];
    std::vector<std::uint64_t> confirmedHashes;
    int confirmedEnd = -1;  // the confirmed frame the race ended at
    int endFrame = -1;  // the same, once the results show: the others hold this machine's inputs to it
    bool left = false;  // its players quit the game from the results
};

class NullEffects : public EffectOutput {
public:
    void Play(int) override {}
    void Stop(int) override {}
};

struct Outcome {
    bool agreed = true;
    int deepestRollback = 0;
    std::uint64_t ticksWaited = 0;  // on the machine that waited most
    int lateAnswers = 0;  // frames whose own players' controls were not the hand of the tick that ran them
    std::uint64_t framesResimulated = 0;
    double bytesPerSecond = 0;
    double wireBytesPerSecond = 0;  // with the packets' headers
    int endFrame = -1;
};

// A race over one link; players on keys (eight directions) or sticks.
struct RaceCase {
    int machines;
    LinkConditions link;
    std::array<int, kSeatCount> owner;
    bool keys;
};

class RaceOverNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start());
        course = CCourse::GetInstance();
        items = CItem::GetInstance();
    }
    void TearDown() override {
        machines.clear();
        game.Stop();
    }

    // Races one lap per case, checks every machine agrees, prints the figures.
    void RaceEach(std::span<const RaceCase> cases);

    // Seat s is driven from machine owner[s] (kNoMachine: a computer).
    void StartRace(int machineCount, const std::array<int, kSeatCount>& owner, SimulatedNetwork& network, int delay) {
        course->race.lapCount = 1;
        ASSERT_EQ(course->SelectCourse(1), 0);
        const int sushi[kSeatCount] = {Tuna, Salmon, Squid, Octopus};
        NetRaceSetup setup;
        for (int seat = 0; seat < kSeatCount; ++seat) {
            course->SetRacer(sushi[seat], seat);
            course->cars[seat]->SetFreeSteering(true);
            const int machine = owner[static_cast<std::size_t>(seat)];
            course->race.seatDriver[seat] = machine == kNoMachine ? SeatDriver::ComMedium : SeatDriver::Player;
            setup.seatOwner[static_cast<std::size_t>(seat)] = machine;
        }
        setup.inputDelay = delay;
        course->race.raceSeed = 4242;
        course->race.raceInput = RaceInputFrame{};
        course->StartRace();
        course->drivingLine.Build(course->CurrentCourse());
        sceneState = RaceCountdown;
        for (int m = 0; m < machineCount; ++m) {
            auto machine = std::make_unique<Machine>();
            machine->endpoint = network.AddMachine();
            machine->game = std::make_unique<RaceRollbackGame>(*course, effects);
            machine->world = course->race;
            machines.push_back(std::move(machine));
        }
        for (int m = 1; m < machineCount; ++m) network.Connect(0, m);
        if (floodPerTick > 0) {
            stranger = network.AddMachine();
            network.Connect(0, machineCount);
            machines[0]->inbox = std::make_unique<RaceInbox>(*machines[0]->endpoint);
        }
        for (int m = 0; m < machineCount; ++m) {
            setup.localMachine = m;
            Machine& machine = *machines[static_cast<std::size_t>(m)];
            NetEndpoint& reads = machine.inbox ? static_cast<NetEndpoint&>(*machine.inbox) : *machine.endpoint;
            machine.session = std::make_unique<NetRaceSession>(*machine.game, reads, setup);
            if (m == 0)
                for (int guest = 1; guest < machineCount; ++guest) machine.session->AddPeer(guest, guest);
            else
                machine.session->AddPeer(0, 0);
        }
        this->owner = owner;
    }

    // Runs every machine until each has confirmed the race's end (or gave up).
    Outcome Run(SimulatedNetwork& network, bool keys, int silencedMachine = -1, int silenceAtTick = -1) {
        Outcome outcome;
        std::int64_t nowMs = 0;
        const auto finished = [&] {
            for (std::size_t m = 0; m < machines.size(); ++m)
                if (static_cast<int>(m) != silencedMachine && machines[m]->endFrame < 0) return false;
            return true;
        };
        for (int tick = 0; tick < 6000 && !finished(); ++tick) {
            // A slow machine runs every other tick only.
            nowMs = static_cast<std::int64_t>(tick) * 1000 / 60;
            network.AdvanceTo(nowMs);
            if (tick == silenceAtTick) network.Silence(silencedMachine);
            Flood(tick);
            for (std::size_t m = 0; m < machines.size(); ++m) {
                if (static_cast<int>(m) == silencedMachine && tick >= silenceAtTick && silenceAtTick >= 0) continue;
                if (static_cast<int>(m) == pacedMachine && tick % 2 == 1) continue;
                Machine& machine = *machines[m];
                if (machine.left) continue;
                course->RestoreRace(machine.world);
                ReadIntoInbox(machine, nowMs);
                if (RaceScene()) {
                    SeatControls local[kSeatCount];
                    for (int seat = 0; seat < kSeatCount; ++seat)
                        if (owner[static_cast<std::size_t>(seat)] == static_cast<int>(m))
                            local[seat] = PlayerHand(*course, seat, machine.hands[seat], keys);
                    if (machine.session->Tick(nowMs, local)) {
                        const SteppedFrame* ran = machine.game->Stepped(machine.session->Rollback().CurrentFrame() - 1);
                        for (int seat = 0; seat < kSeatCount && ran; ++seat)
                            if (owner[static_cast<std::size_t>(seat)] == static_cast<int>(m) &&
                                !(ToWire(ran->input.seats[seat]) == ToWire(local[seat])))
                                outcome.lateAnswers += 1;
                    }
                } else {
                    machine.session->Pump(nowMs);
                }
                const RollbackSession& rollback = machine.session->Rollback();
                for (int frame = static_cast<int>(machine.confirmedHashes.size());
                     frame <= rollback.ConfirmedFrame() && machine.confirmedEnd < 0; ++frame) {
                    machine.confirmedHashes.push_back(rollback.HashAfter(frame));
                    const SteppedFrame* stepped = machine.game->Stepped(frame);
                    EXPECT_NE(stepped, nullptr);
                    if (stepped && stepped->phaseAfter == RacePhase::Results) machine.confirmedEnd = frame;
                }
                // The results show as the game shows them.
                if (machine.endFrame < 0 && machine.confirmedEnd >= 0 && machine.session->Delivered(machine.confirmedEnd))
                    machine.endFrame = machine.confirmedEnd;
                machine.world = course->race;
                if (machine.endFrame >= 0 && leaveAtResults) {
                    machine.session->Leave();
                    machine.left = true;
                }
            }
        }
        EXPECT_TRUE(finished()) << "the race did not end on every machine";
        const Machine& first = *machines[0];
        outcome.endFrame = first.endFrame;
        for (std::size_t m = 0; m < machines.size(); ++m) {
            if (static_cast<int>(m) == silencedMachine) continue;
            const Machine& machine = *machines[m];
            outcome.agreed = outcome.agreed && machine.confirmedHashes == first.confirmedHashes &&
                             machine.endFrame == first.endFrame && !machine.session->Desynced();
            for (int seat = 0; seat < kSeatCount; ++seat) {
                EXPECT_EQ(machine.world.lapTimes[seat], first.world.lapTimes[seat]) << "machine " << m;
                EXPECT_EQ(machine.world.totalTime[seat], first.world.totalTime[seat]) << "machine " << m;
            }
            const RollbackFigures& figures = machine.session->Rollback().Figures();
            outcome.deepestRollback = std::max(outcome.deepestRollback, figures.deepestRollback);
            outcome.framesResimulated += figures.framesResimulated;
            outcome.ticksWaited = std::max(outcome.ticksWaited, machine.session->Figures().ticksWaited);
            outcome.bytesPerSecond =
                std::max(outcome.bytesPerSecond, machine.session->Figures().bytesSent / (nowMs / 1000.0));
        outcome.wireBytesPerSecond = std::max(outcome.wireBytesPerSecond, OnTheWire(machine.session->Figures()) / (nowMs / 1000.0));
        }
        return outcome;
    }

    // A machine that runs every other tick only, a slow one; and every
    // machine quitting the game the moment its results show.
    int pacedMachine = -1;
    bool leaveAtResults = false;

    // A stranger connected to the host, sending it this many input messages
    // a tick, and the host's race reading through an inbox as the game's does.
    int floodPerTick = 0;
    std::unique_ptr<NetEndpoint> stranger;
    std::uint64_t flooded = 0;
    void Flood(int tick) {
        if (!stranger) return;
        InputMessage inputs;
        inputs.senderFrame = tick;
        inputs.seats.push_back({1, tick, {WireControls{1, 0}}});
        const std::vector<std::uint8_t> bytes = EncodeInputMessage(inputs);
        for (int i = 0; i < floodPerTick; ++i) stranger->Send(0, kInputChannel, bytes, false);
        flooded += static_cast<std::uint64_t>(floodPerTick);
    }
    // The game's one reader: machines in the game are the guests, 1 and up.
    void ReadIntoInbox(Machine& machine, std::int64_t nowMs) {
        if (!machine.inbox) return;
        const int strangerPeer = static_cast<int>(machines.size());
        NetEvent event;
        while (machine.endpoint->Poll(event)) machine.inbox->Add(event, event.peer != strangerPeer, nowMs);
    }

    Sandbox sandbox;
    HeadlessGame game;
    CCourse* course = nullptr;
    CItem* items = nullptr;
    NullEffects effects;
    std::vector<std::unique_ptr<Machine>> machines;
    std::array<int, kSeatCount> owner{};
};
}  // namespace

void RaceOverNetwork::RaceEach(std::span<const RaceCase> cases) {
    for (const auto& [machineCount, link, owner, keys] : cases) {
        SCOPED_TRACE(testing::Message() << machineCount << " machines, " << link.latencyMs << " ms one way");
        machines.clear();
        SimulatedNetwork network(11);
        network.SetConditions(link);
        StartRace(machineCount, owner, network, InputDelayFor(2 * link.latencyMs));
        const Outcome outcome = Run(network, keys);
        EXPECT_TRUE(outcome.agreed);
        if (2 * link.latencyMs <= 100 && link.lossRate <= 0.05) {
            // Up to a 100 ms round trip and 5 % loss, every player's own
            // racer answers in the frame the hand moved, and nobody waits.
            EXPECT_EQ(outcome.lateAnswers, 0);
            EXPECT_EQ(outcome.ticksWaited, 0u);
        }
        // Everybody finished the lap: the race really ran.
        for (int seat = 0; seat < kSeatCount; ++seat) EXPECT_GT(machines[0]->world.totalTime[seat], 0) << seat;
        std::printf("%d machines, %3d ms one way ±%2d, loss %2.0f %%, %s: race of %d frames, deepest rollback %2d, "
                    "%llu frames re-run, %llu ticks waited, %5.0f bytes/s sent (%5.0f with headers) at most\n",
                    machineCount, link.latencyMs, link.jitterMs, link.lossRate * 100, keys ? "keys" : "sticks",
                    outcome.endFrame + 1,
                    outcome.deepestRollback, static_cast<unsigned long long>(outcome.framesResimulated),
                    static_cast<unsigned long long>(outcome.ticksWaited),
                    outcome.bytesPerSecond, outcome.wireBytesPerSecond);
    }
}

// Two tests rather than one, so neither runs long under the sanitizers.
TEST_F(RaceOverNetwork, TwoAndThreeMachinesReachTheSameResults) {
    const RaceCase cases[] = {
        {2, {0, 0, 0.0, 0.0}, {0, 0, 1, kNoMachine}, false},
        {2, {50, 20, 0.05, 0.05}, {0, 1, 1, kNoMachine}, true},
        {2, {50, 20, 0.05, 0.05}, {0, 1, 1, kNoMachine}, false},
        {3, {50, 20, 0.05, 0.05}, {0, 1, 2, kNoMachine}, false},
    };
    RaceEach(cases);
}

TEST_F(RaceOverNetwork, FourMachinesReachTheSameResults) {
    const RaceCase cases[] = {
        {4, {50, 20, 0.05, 0.05}, {0, 1, 2, 3}, true},
        {4, {50, 20, 0.05, 0.05}, {0, 1, 2, 3}, false},
        {4, {75, 40, 0.10, 0.05}, {0, 1, 2, 3}, false},
    };
    RaceEach(cases);
}

TEST_F(RaceOverNetwork, ASilentMachinesRacerIsDrivenByTheComputerOnEveryMachine) {
    SimulatedNetwork network(5);
    network.SetConditions({30, 10, 0.05, 0.0});
    StartRace(3, {0, 1, 2, kNoMachine}, network, 1);
    const Outcome outcome = Run(network, true, 2, 300);
    EXPECT_TRUE(outcome.agreed);
    for (int m = 0; m < 2; ++m) {
        const RaceState& world = machines[static_cast<std::size_t>(m)]->world;
        EXPECT_EQ(world.seatDriver[2], kHandOverDriver) << "machine " << m;
        EXPECT_GT(world.totalTime[2], 0) << "the handed-over racer finished, machine " << m;
    }
    EXPECT_EQ(machines[0]->session->Rollback().HandedOverFrom(2), machines[1]->session->Rollback().HandedOverFrom(2));
}

TEST_F(RaceOverNetwork, AGuestThatQuitsAtItsResultsFinishedTheSameRaceAsTheHost) {
    // The guest runs at half the pace, so the host is ahead and its inputs
    // are there the moment the guest reaches the end; the guest's own last
    // inputs are still on their way (or lost) then. Were its results shown at
    // once, it would quit before the host had them, and the host would hand
    // its racer to the computer for the last frames of a race the guest
    // finished itself.
    const struct {
        LinkConditions link;
        std::uint32_t seed;
    } cases[] = {{{40, 10, 0.20, 0.0}, 1}, {{40, 10, 0.20, 0.0}, 2}, {{60, 0, 0.30, 0.0}, 5}, {{0, 0, 0.0, 0.0}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.link.latencyMs << " ms one way, loss " << c.link.lossRate << ", seed " << c.seed);
        machines.clear();
        pacedMachine = 1;
        leaveAtResults = true;
        SimulatedNetwork network(c.seed);
        network.SetConditions(c.link);
        StartRace(2, {0, 1, kNoMachine, kNoMachine}, network, InputDelayFor(2 * c.link.latencyMs));
        const Outcome outcome = Run(network, true);
        EXPECT_TRUE(outcome.agreed);
        EXPECT_GT(machines[0]->session->Rollback().HandedOverFrom(1), machines[0]->endFrame)
            << "the guest's racer was handed to the computer before the race's end";
        EXPECT_EQ(machines[0]->world.seatDriver[1], SeatDriver::Player);
    }
}

TEST_F(RaceOverNetwork, ARaceThatWentApartIsCaughtWithinTwoSeconds) {
    // Inputs arrive before they are needed, so no rollback undoes the nudge.
    SimulatedNetwork network(9);
    StartRace(2, {0, 1, kNoMachine, kNoMachine}, network, 2);
    // Something outside the race nudges the guest's racer: from then on the
    // machines disagree, and the fingerprints of confirmed frames show it.
    constexpr int kNudgeTick = 240;
    int caughtAt = -1;
    std::string message;
    for (int tick = 0; tick < kNudgeTick + 300 && caughtAt < 0; ++tick) {
        const std::int64_t nowMs = static_cast<std::int64_t>(tick) * 1000 / 60;
        network.AdvanceTo(nowMs);
        for (std::size_t m = 0; m < machines.size(); ++m) {
            Machine& machine = *machines[m];
            course->RestoreRace(machine.world);
            if (m == 1 && tick == kNudgeTick) course->cars[1]->state.position.x += 0.5;
            SeatControls local[kSeatCount];
            local[m] = PlayerHand(*course, static_cast<int>(m), machine.hands[m], true);
            machine.session->Tick(nowMs, local);
            machine.world = course->race;
            if (machine.session->Desynced() && caughtAt < 0) {
                caughtAt = tick;
                message = machine.session->DesyncMessage();
            }
        }
    }
    ASSERT_GE(caughtAt, kNudgeTick);
    EXPECT_LE(caughtAt - kNudgeTick, 120);
    EXPECT_NE(message.find("frame"), std::string::npos) << message;
}

TEST_F(RaceOverNetwork, AStrangersFloodLeavesTheRaceAsItWasWithout) {
    // 70,000 input messages a second (1,167 a tick) from a connection that
    // is no machine of the game, on a clean link so that both races take
    // exactly the same course but for the flood.
    const std::array<int, kSeatCount> owner = {0, 1, kNoMachine, kNoMachine};
    std::vector<std::uint64_t> undisturbed;
    int undisturbedEnd = -1;
    for (int perTick : {0, 1167}) {
        SCOPED_TRACE(testing::Message() << perTick << " stranger's messages a tick");
        machines.clear();
        stranger.reset();
        flooded = 0;
        floodPerTick = perTick;
        SimulatedNetwork network(21);
        StartRace(2, owner, network, 0);
        const Outcome outcome = Run(network, false);
        EXPECT_TRUE(outcome.agreed);
        EXPECT_EQ(outcome.ticksWaited, 0u);
        EXPECT_EQ(outcome.lateAnswers, 0);
        EXPECT_FALSE(machines[0]->session->MachineGone(1));
        EXPECT_FALSE(machines[1]->session->HostGone());
        if (perTick == 0) {
            undisturbed = machines[0]->confirmedHashes;
            undisturbedEnd = outcome.endFrame;
        } else {
            EXPECT_EQ(outcome.endFrame, undisturbedEnd);
            EXPECT_EQ(machines[0]->confirmedHashes, undisturbed) << "the same race, frame for frame";
        }
        const RaceInbox* inbox = machines[0]->inbox.get();
        std::printf("%5d stranger's messages a tick: race of %d frames, deepest rollback %d, %llu ticks waited; "
                    "%llu sent by the stranger, %llu dropped unread by the host's inbox, %llu of the guest's refused\n",
                    perTick, outcome.endFrame + 1, outcome.deepestRollback,
                    static_cast<unsigned long long>(outcome.ticksWaited), static_cast<unsigned long long>(flooded),
                    static_cast<unsigned long long>(inbox ? inbox->DroppedFromStrangers() : 0),
                    static_cast<unsigned long long>(inbox ? inbox->Dropped() - inbox->DroppedFromStrangers() : 0));
    }
}
