// Rollback on a small stand-in game whose state depends on every input of
// every frame: late inputs must leave each machine exactly where a machine
// that knew everything in time would be.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <random>

#include "mixing_game.h"
#include "net/rollback_session.h"

namespace {
SeatControls Controls(bool accelerate, bool steer) {
    SeatControls controls;
    controls.holdFrames[Accelerate] = accelerate ? 1 : 0;
    controls.directionActive = steer;
    controls.directionAngle = steer ? 1.0 : -1.0;
    return controls;
}

// Each seat's input for each frame, as its player pressed it.
SeatControls PlayerInput(int seat, int frame) {
    std::mt19937 random(static_cast<std::uint32_t>(seat * 100003 + frame / 7));
    return Controls(random() % 3 != 0, random() % 2 == 0);
}
}  // namespace

TEST(RollbackSession, LateInputsEndWhereTimelyOnesWould) {
    constexpr int kFrames = 300;
    // What a machine that had every input in time arrives at.
    MixingGame reference;
    SeatControls seats[kSeatCount];
    std::vector<std::uint64_t> referenceHash;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int seat = 0; seat < 2; ++seat) seats[seat] = PlayerInput(seat, frame);
        reference.Step(frame, seats, false);
        referenceHash.push_back(reference.state);
    }

    for (int delay : {0, 1, 5, 12}) {
        MixingGame games[2];
        RollbackSession sessions[2] = {RollbackSession(games[0], 0b11), RollbackSession(games[1], 0b11)};
        // Machine m owns seat m; the other's inputs arrive `delay` frames late.
        std::deque<std::pair<int, int>> inFlight[2];  // (frame sent at, frame of input)
        int ran = 0;
        for (int tick = 0; ran < kFrames && tick < 4 * kFrames; ++tick) {
            for (int m = 0; m < 2; ++m) {
                const int frame = sessions[m].CurrentFrame();
                if (frame < kFrames && !sessions[m].HasInput(m, frame)) {
                    sessions[m].AddInput(m, frame, PlayerInput(m, frame));
                    inFlight[1 - m].push_back({tick, frame});
                }
                while (!inFlight[m].empty() && inFlight[m].front().first + delay <= tick) {
                    const int late = inFlight[m].front().second;
                    sessions[m].AddInput(1 - m, late, PlayerInput(1 - m, late));
                    inFlight[m].pop_front();
                }
                if (frame < kFrames) sessions[m].Advance();
                else sessions[m].Settle();
            }
            ran = std::min(sessions[0].ConfirmedFrame(), sessions[1].ConfirmedFrame()) + 1;
        }
        ASSERT_EQ(ran, kFrames) << "delay " << delay;
        for (int m = 0; m < 2; ++m) {
            EXPECT_EQ(games[m].state, referenceHash.back()) << "delay " << delay;
            EXPECT_EQ(sessions[m].HashAfter(kFrames - 1), referenceHash.back());
            EXPECT_EQ(games[m].shownFrames, kFrames);  // re-run frames were not shown again
            EXPECT_LE(sessions[m].Figures().deepestRollback, delay + 1);
        }
    }
}

TEST(RollbackSession, StopsAtTheEndOfTheRingUntilInputsArrive) {
    MixingGame game;
    RollbackSession session(game, 0b11);
    int advanced = 0;
    for (int frame = 0; frame < 100; ++frame) {
        session.AddInput(0, frame, Controls(true, false));
        if (session.Advance()) advanced += 1;
    }
    EXPECT_EQ(advanced, RollbackSession::kRingFrames);
    for (int frame = 0; frame < 4; ++frame) session.AddInput(1, frame, Controls(false, false));
    EXPECT_EQ(session.ConfirmedFrame(), 3);
    EXPECT_TRUE(session.Advance());
    EXPECT_EQ(session.CurrentFrame(), RollbackSession::kRingFrames + 1);
}

TEST(RollbackSession, IgnoresInputsOutsideTheRaceOrItsWindow) {
    MixingGame game;
    RollbackSession session(game, 0b01);
    session.AddInput(1, 0, Controls(true, true));   // seat not in the race
    session.AddInput(0, -1, Controls(true, true));  // before the race
    session.AddInput(0, 1000, Controls(true, true));  // far beyond the window
    session.AddInput(5, 0, Controls(true, true));
    EXPECT_FALSE(session.HasInput(1, 0));
    EXPECT_FALSE(session.HasInput(0, 1000));
    session.AddInput(0, 0, Controls(true, false));
    session.AddInput(0, 0, Controls(false, false));  // a second copy changes nothing
    EXPECT_TRUE(session.Advance());
    EXPECT_EQ(session.ConfirmedFrame(), 0);
    EXPECT_EQ(session.Figures().mispredictions, 0u);
}
