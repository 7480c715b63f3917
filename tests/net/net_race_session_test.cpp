// Machines racing over a simulated network with latency, jitter, loss and
// doubling: every machine must hold the same state at every confirmed frame,
// whatever the link does, and say how deep it had to roll back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

#include "mixing_game.h"
#include "sent_bytes.h"
#include "net/net_race_session.h"
#include "platform/network/simulated_network.h"

namespace {
// What a seat's player holds at a moment: changes every few frames.
SeatControls Hand(int seat, int tick) {
    std::mt19937 random(static_cast<std::uint32_t>(seat * 100003 + tick / 5));
    SeatControls controls;
    controls.holdFrames[Accelerate] = random() % 3 != 0 ? 1 : 0;
    controls.directionActive = random() % 2 == 0;
    controls.directionAngle = controls.directionActive ? (random() % 628) / 100.0 : -1.0;
    return controls;
}

struct Machine {
    MixingGame game;
    std::unique_ptr<NetEndpoint> endpoint;
    std::unique_ptr<NetRaceSession> session;
    std::vector<std::uint64_t> confirmedHashes;  // after each confirmed frame
};

// The host is machine 0; guests connect to it alone.
std::vector<std::unique_ptr<Machine>> Machines(SimulatedNetwork& network, int machineCount, NetRaceSetup setup) {
    std::vector<std::unique_ptr<Machine>> machines;
    for (int m = 0; m < machineCount; ++m) {
        machines.push_back(std::make_unique<Machine>());
        machines.back()->endpoint = network.AddMachine();
    }
    for (int m = 1; m < machineCount; ++m) network.Connect(0, m);
    for (int m = 0; m < machineCount; ++m) {
        setup.localMachine = m;
        Machine& machine = *machines[static_cast<std::size_t>(m)];
        machine.session = std::make_unique<NetRaceSession>(machine.game, *machine.endpoint, setup);
        if (m == 0)
            for (int guest = 1; guest < machineCount; ++guest) machine.session->AddPeer(guest, guest);
        else
            machine.session->AddPeer(0, 0);
    }
    return machines;
}

struct Outcome {
    bool agreed = true;
    int deepestRollback = 0;
    std::uint64_t framesResimulated = 0;
    double bytesPerSecond = 0;      // the most any machine sent
    double wireBytesPerSecond = 0;  // the same with the packets' headers
    double stepMicroseconds = 0;
};

// Plays `frames` frames on `machineCount` machines; seat s belongs to machine
// s % machineCount, except that with two machines seat 3 is a computer's.
Outcome Race(int machineCount, const LinkConditions& link, int frames) {
    SimulatedNetwork network(7 + static_cast<std::uint32_t>(link.latencyMs));
    network.SetConditions(link);
    NetRaceSetup setup;
    for (int seat = 0; seat < kSeatCount; ++seat) setup.seatOwner[static_cast<std::size_t>(seat)] = seat % machineCount;
    if (machineCount == 2) setup.seatOwner[3] = kNoMachine;
    setup.inputDelay = InputDelayFor(2 * link.latencyMs);

    std::vector<std::unique_ptr<Machine>> machines = Machines(network, machineCount, setup);
    Outcome outcome;
    const auto started = std::chrono::steady_clock::now();
    std::int64_t nowMs = 0;
    int tick = 0;
    auto allConfirmed = [&] {
        for (const auto& machine : machines)
            if (machine->session->Rollback().ConfirmedFrame() < frames - 1) return false;
        return true;
    };
    for (; !allConfirmed() && tick < 4 * frames; ++tick) {
        nowMs = static_cast<std::int64_t>(tick) * 1000 / 60;
        network.AdvanceTo(nowMs);
        for (auto& machine : machines) {
            SeatControls local[kSeatCount];
            for (int seat = 0; seat < kSeatCount; ++seat) local[seat] = Hand(seat, tick);
            if (machine->session->Rollback().CurrentFrame() < frames) machine->session->Tick(nowMs, local);
            else machine->session->Pump(nowMs);
            const RollbackSession& rollback = machine->session->Rollback();
            for (int frame = static_cast<int>(machine->confirmedHashes.size());
                 frame <= std::min(rollback.ConfirmedFrame(), frames - 1); ++frame)
                machine->confirmedHashes.push_back(rollback.HashAfter(frame));
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(allConfirmed()) << "stalled after " << tick << " ticks";
    std::uint64_t steps = 0;
    for (const auto& machine : machines) {
        const Machine& first = *machines[0];
        outcome.agreed = outcome.agreed && machine->confirmedHashes == first.confirmedHashes &&
                         !machine->session->Desynced();
        const RollbackFigures& figures = machine->session->Rollback().Figures();
        outcome.deepestRollback = std::max(outcome.deepestRollback, figures.deepestRollback);
        outcome.framesResimulated += figures.framesResimulated;
        outcome.bytesPerSecond =
            std::max(outcome.bytesPerSecond, machine->session->Figures().bytesSent / (nowMs / 1000.0));
        outcome.wireBytesPerSecond = std::max(outcome.wireBytesPerSecond, OnTheWire(machine->session->Figures()) / (nowMs / 1000.0));
        steps += static_cast<std::uint64_t>(frames) + figures.framesResimulated;
        EXPECT_EQ(machine->game.shownFrames, frames);  // re-run frames are not shown twice
    }
    outcome.stepMicroseconds = seconds * 1e6 / static_cast<double>(steps);
    return outcome;
}
}  // namespace

TEST(NetRaceSession, EveryMachineHoldsTheSameStateAtEveryConfirmedFrame) {
    const struct {
        int machines;
        LinkConditions link;
    } cases[] = {
        {2, {0, 0, 0.0, 0.0}},     {2, {30, 10, 0.02, 0.02}},  {2, {50, 20, 0.05, 0.05}},
        {2, {75, 30, 0.10, 0.05}}, {4, {0, 0, 0.0, 0.0}},      {4, {50, 20, 0.05, 0.05}},
        {4, {75, 40, 0.10, 0.10}}, {2, {150, 20, 0.05, 0.05}},
    };
    for (const auto& [machines, link] : cases) {
        SCOPED_TRACE(testing::Message() << machines << " machines, " << link.latencyMs << " ms one way");
        const Outcome outcome = Race(machines, link, 900);
        EXPECT_TRUE(outcome.agreed);
        EXPECT_LE(outcome.deepestRollback, RollbackSession::kRingFrames);
        std::printf("%d machines, %3d ms one way ±%2d, loss %2.0f %%, doubled %2.0f %%: deepest rollback %2d frames, "
                    "%6llu frames re-run, %5.0f bytes/s sent (%5.0f with headers), %.2f µs a step\n",
                    machines, link.latencyMs, link.jitterMs, link.lossRate * 100, link.duplicateRate * 100,
                    outcome.deepestRollback, static_cast<unsigned long long>(outcome.framesResimulated),
                    outcome.bytesPerSecond, outcome.wireBytesPerSecond, outcome.stepMicroseconds);
    }
}

TEST(NetRaceSession, AMachineThatLeavesOrFallsSilentIsNoticed) {
    enum class Fault { Leaves, Silenced };
    const struct {
        const char* what;
        int machine;
        Fault fault;
    } cases[] = {
        {"a guest says goodbye", 2, Fault::Leaves},
        {"a guest's cable is pulled", 1, Fault::Silenced},
        {"the host says goodbye", 0, Fault::Leaves},
        {"the host's cable is pulled", 0, Fault::Silenced},
    };
    for (const auto& [what, lost, fault] : cases) {
        SCOPED_TRACE(what);
        SimulatedNetwork network(3);
        network.SetConditions({30, 5, 0.05, 0.0});
        NetRaceSetup setup;
        setup.seatOwner = {0, 1, 2, kNoMachine};
        std::vector<std::unique_ptr<Machine>> machines = Machines(network, 3, setup);
        constexpr int kFaultTick = 120;
        int noticedAt = -1;
        for (int tick = 0; tick < kFaultTick + 300 && noticedAt < 0; ++tick) {
            const std::int64_t nowMs = static_cast<std::int64_t>(tick) * 1000 / 60;
            network.AdvanceTo(nowMs);
            if (tick == kFaultTick) {
                if (fault == Fault::Leaves) machines[static_cast<std::size_t>(lost)]->session->Leave();
                else network.Silence(lost);
            }
            for (int m = 0; m < 3; ++m) {
                if (m == lost && tick >= kFaultTick) continue;
                SeatControls local[kSeatCount];
                machines[static_cast<std::size_t>(m)]->session->Tick(nowMs, local);
            }
            const int watcher = lost == 0 ? 1 : 0;
            const NetRaceSession& watching = *machines[static_cast<std::size_t>(watcher)]->session;
            if (lost == 0 ? watching.HostGone() : watching.MachineGone(lost)) noticedAt = tick;
        }
        ASSERT_GE(noticedAt, kFaultTick);
        const int silentTicks = static_cast<int>(NetRaceSession::kSilentMs * 60 / 1000);
        if (fault == Fault::Leaves) {
            EXPECT_LE(noticedAt, kFaultTick + 10);
        } else {
            EXPECT_NEAR(noticedAt, kFaultTick + silentTicks, 10);
        }
        // The other machines were never taken for gone.
        for (int m = 1; m < 3; ++m) {
            if (m != lost) {
                EXPECT_FALSE(machines[0]->session->MachineGone(m));
            }
        }
    }
}

// A guest whose process is stopped for a while (or a machine put to sleep
// with its host) comes back to the truth: a short stop costs nothing, a long
// one leaves it out of the race while the host races on, and the host is
// never taken for lost.
TEST(NetRaceSession, AGuestStoppedForAWhileCarriesOnOrIsToldItWasLeftOut) {
    const struct {
        const char* what;
        int stopMs;
        bool hostStopsToo;  // both asleep; the guest looks first on waking
        bool leftOut;
    } cases[] = {
        {"the guest stopped for two seconds", 2000, false, false},
        {"the guest stopped for five seconds", 5000, false, true},
        {"both asleep for five seconds", 5000, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedNetwork network(5);
        network.SetConditions({20, 5, 0.02, 0.0});
        NetRaceSetup setup;
        setup.seatOwner = {0, 1, kNoMachine, kNoMachine};
        std::vector<std::unique_ptr<Machine>> machines = Machines(network, 2, setup);
        NetRaceSession& host = *machines[0]->session;
        NetRaceSession& guest = *machines[1]->session;
        std::int64_t nowMs = 0;
        auto tick = [&](NetRaceSession& session, int t) {
            SeatControls local[kSeatCount];
            for (int seat = 0; seat < kSeatCount; ++seat) local[seat] = Hand(seat, t);
            session.Tick(nowMs, local);
        };
        int t = 0;
        for (; t < 120; ++t) {
            nowMs = t * 1000 / 60;
            network.AdvanceTo(nowMs);
            tick(host, t);
            tick(guest, t);
        }
        const int guestFrameBefore = guest.Rollback().CurrentFrame();
        const int stopTicks = c.stopMs * 60 / 1000;
        for (int stopped = 0; stopped < stopTicks; ++stopped, ++t) {
            nowMs = t * 1000 / 60;
            network.AdvanceTo(nowMs);
            if (!c.hostStopsToo) tick(host, t);
        }
        bool hostLost = false;
        for (int after = 0; after < 4 * 60; ++after, ++t) {
            nowMs = t * 1000 / 60;
            network.AdvanceTo(nowMs);
            tick(guest, t);
            tick(host, t);
            hostLost = hostLost || guest.HostGone();
        }
        EXPECT_FALSE(hostLost) << "the host was fine all along";
        EXPECT_EQ(guest.HandedOver(), c.leftOut);
        EXPECT_EQ(host.MachineGone(1), c.leftOut);
        EXPECT_FALSE(guest.Desynced());
        EXPECT_NEAR(static_cast<double>(guest.OwnStallMs()), c.stopMs, 50.0);
        if (!c.leftOut) {
            EXPECT_GT(guest.Rollback().ConfirmedFrame(), guestFrameBefore + 120) << "the race went on";
        }
    }
}

namespace {
// Runs every machine but those that are out of the race, guests first when
// asked (their fingerprints then reach the host before it has confirmed
// those frames itself, and wait there).
void RunApart(SimulatedNetwork& network, std::vector<std::unique_ptr<Machine>>& machines, int ticks, bool guestsFirst) {
    const int count = static_cast<int>(machines.size());
    for (int tick = 0; tick < ticks; ++tick) {
        const std::int64_t nowMs = static_cast<std::int64_t>(tick) * 1000 / 60;
        network.AdvanceTo(nowMs);
        for (int i = 0; i < count; ++i) {
            Machine& machine = *machines[static_cast<std::size_t>(guestsFirst ? (i + 1) % count : i)];
            // A machine out of the race leaves it.
            if (machine.session->Desynced()) continue;
            SeatControls local[kSeatCount];
            for (int seat = 0; seat < kSeatCount; ++seat) local[seat] = Hand(seat, tick);
            machine.session->Tick(nowMs, local);
            const RollbackSession& rollback = machine.session->Rollback();
            for (int frame = static_cast<int>(machine.confirmedHashes.size()); frame <= rollback.ConfirmedFrame(); ++frame)
                machine.confirmedHashes.push_back(rollback.HashAfter(frame));
        }
    }
}
}  // namespace

TEST(NetRaceSession, AGuestOutOfStepWithTheHostIsTheOneDropped) {
    for (bool guestsFirst : {false, true}) {
        SCOPED_TRACE(guestsFirst ? "guests tick first" : "the host ticks first");
        SimulatedNetwork network(5);
        network.SetConditions({20, 5, 0.02, 0.0});
        NetRaceSetup setup;
        setup.seatOwner = {0, 1, 2, kNoMachine};
        std::vector<std::unique_ptr<Machine>> machines = Machines(network, 3, setup);
        // Machine 3 (the second guest) goes its own way from frame 200: its
        // first fingerprint after that is of frame 239.
        machines[2]->game.apartFrom = 200;
        RunApart(network, machines, 700, guestsFirst);

        const NetRaceSession& host = *machines[0]->session;
        const NetRaceSession& stayed = *machines[1]->session;
        const NetRaceSession& apart = *machines[2]->session;
        const std::vector<OutOfStep> dropped = {{2, 239}};
        ASSERT_TRUE(apart.Desynced()) << "the machine that went apart is out";
        EXPECT_EQ(apart.DesyncFrame(), 239);
        EXPECT_NE(apart.DesyncMessage().find("machine 3"), std::string::npos) << apart.DesyncMessage();
        EXPECT_NE(apart.DesyncMessage().find("frame 239"), std::string::npos) << apart.DesyncMessage();
        for (const NetRaceSession* session : {&host, &stayed}) {
            EXPECT_FALSE(session->Desynced()) << session->DesyncMessage();
            EXPECT_EQ(session->OutOfStepMachines(), dropped) << "every machine is told which";
            EXPECT_TRUE(session->MachineGone(2) || session == &stayed);
        }
        // Its racer is driven by the computer from the same frame on both
        // machines that race on, and they go on agreeing.
        const int handedOver = host.Rollback().HandedOverFrom(2);
        EXPECT_LE(handedOver, 300);
        EXPECT_EQ(stayed.Rollback().HandedOverFrom(2), handedOver);
        EXPECT_GE(stayed.Rollback().ConfirmedFrame(), 600);
        const std::size_t both = std::min(machines[0]->confirmedHashes.size(), machines[1]->confirmedHashes.size());
        EXPECT_TRUE(std::equal(machines[0]->confirmedHashes.begin(), machines[0]->confirmedHashes.begin() + static_cast<std::ptrdiff_t>(both),
                               machines[1]->confirmedHashes.begin()));
    }
}

TEST(NetRaceSession, FingerprintsFromFarAheadCannotSwitchTheCheckOff) {
    SimulatedNetwork network(5);
    NetRaceSetup setup;
    setup.seatOwner = {0, 1, kNoMachine, kNoMachine};
    // Inputs two frames ahead: the guest, ticking first, confirms each frame
    // before the host has run it, so its fingerprints wait at the host.
    setup.inputDelay = 2;
    std::vector<std::unique_ptr<Machine>> machines = Machines(network, 2, setup);
    // Before the race, the guest sends the host fingerprints of 200 frames
    // far in the future; from frame 300 its race goes its own way.
    for (int k = 0; k < 200; ++k) {
        const StateHashMessage far{NetRaceSession::kHashEveryFrames * (20 + k) - 1, 0xBAD};
        machines[1]->endpoint->Send(0, kReliableChannel, EncodeNetMessage(far), true);
    }
    machines[1]->game.apartFrom = 300;
    RunApart(network, machines, 500, true);
    // The host still compared the guest's true fingerprints, and dropped it.
    EXPECT_EQ(machines[0]->session->OutOfStepMachines(), (std::vector<OutOfStep>{{1, 359}}));
    EXPECT_FALSE(machines[0]->session->Desynced());
    EXPECT_TRUE(machines[1]->session->Desynced());
}

TEST(NetRaceSession, InputDelayIsNoneUpToAHundredMillisecondRoundTripThenGrows) {
    // ENet measures a 100 ms link as a little more: up to 124 ms a player's
    // own racer still answers in the frame the hand moved.
    const std::pair<int, int> cases[] = {{0, 0}, {100, 0}, {124, 0}, {125, 1}, {199, 1}, {200, 2}, {1000, 2}};
    for (const auto& [roundTripMs, frames] : cases) EXPECT_EQ(InputDelayFor(roundTripMs), frames) << roundTripMs << " ms";
}

TEST(NetRaceSession, AMachineAheadEasesOffUntilTheOthersCatchUp) {
    // A guest that starts late: the others, ahead of it, slow down until it
    // has caught up; machines that start together do not slow each other.
    for (int lateTicks : {0, 20}) {
        SCOPED_TRACE(testing::Message() << "a guest " << lateTicks << " ticks late");
        SimulatedNetwork network(17);
        network.SetConditions({30, 5, 0.02, 0.0});
        NetRaceSetup setup;
        setup.seatOwner = {0, 1, 2, kNoMachine};
        setup.inputDelay = InputDelayFor(60);
        std::vector<std::unique_ptr<Machine>> machines = Machines(network, 3, setup);
        constexpr int kTicks = 900;
        for (int tick = 0; tick < kTicks; ++tick) {
            const std::int64_t nowMs = static_cast<std::int64_t>(tick) * 1000 / 60;
            network.AdvanceTo(nowMs);
            for (int m = 0; m < 3; ++m) {
                SeatControls local[kSeatCount];
                for (int seat = 0; seat < kSeatCount; ++seat) local[seat] = Hand(seat, tick);
                if (m == 2 && tick < lateTicks) machines[2]->session->Pump(nowMs);
                else machines[static_cast<std::size_t>(m)]->session->Tick(nowMs, local);
            }
        }
        int lowest = 1 << 30, highest = 0;
        for (const auto& machine : machines) {
            lowest = std::min(lowest, machine->session->Rollback().CurrentFrame());
            highest = std::max(highest, machine->session->Rollback().CurrentFrame());
        }
        EXPECT_LE(highest - lowest, 3);
        // Nobody stopped for long: the late guest ran nearly every tick.
        EXPECT_GE(machines[2]->session->Rollback().CurrentFrame(), kTicks - lateTicks - 20);
        for (int m = 0; m < 2; ++m) {
            const std::uint64_t heldBack = machines[static_cast<std::size_t>(m)]->session->Figures().framesHeldBack;
            if (lateTicks == 0) {
                EXPECT_LE(heldBack, 10u) << "machine " << m;
            } else {
                EXPECT_GE(heldBack, static_cast<std::uint64_t>(lateTicks) / 2) << "machine " << m;
            }
        }
        std::printf("a guest %2d ticks late: frames run %d / %d / %d, held back %llu / %llu / %llu\n", lateTicks,
                    machines[0]->session->Rollback().CurrentFrame(), machines[1]->session->Rollback().CurrentFrame(),
                    machines[2]->session->Rollback().CurrentFrame(),
                    static_cast<unsigned long long>(machines[0]->session->Figures().framesHeldBack),
                    static_cast<unsigned long long>(machines[1]->session->Figures().framesHeldBack),
                    static_cast<unsigned long long>(machines[2]->session->Figures().framesHeldBack));
    }
}
