// The record lap's ghost: kept when a race sets a record, shown to a player
// racing alone, along the record lap's path, touching nothing.
#include "replay_fixture.h"

#include <cmath>
#include <cstdio>

#include "app/replay_session.h"
#include "menu/scene_state.h"
#include "autopilot.h"
#include "replay/ghost_path.h"
#include "replay/packed_file.h"

namespace {
bool ReadGhost(int courseIndex, GhostPath& ghost) {
    std::string bytes;
    return ReadWholeFile(GhostFilePath(courseIndex, 0), 1 << 22, bytes) == FileRead::Ok && DecodeGhost(bytes, ghost);
}
}  // namespace

class GhostTest : public ReplayTest {
protected:
    // A race of one autopiloted tuna on seat 2, as the loop runs it, to the
    // results; the car's place after every race frame of each lap is noted.
    void RaceAlone(int courseIndex, std::uint32_t laps) {
        course->race.lapCount = laps;
        course->SelectCourse(courseIndex);
        for (int seat = 0; seat < kSeatCount; ++seat) course->SetRacer(seat == 2 ? Tuna : NoSushi, seat);
        sceneState = RaceSetup;
        lapPaths.assign(1, {});
        ghostSeen.clear();
        for (int frames = 0; sceneState != Result && frames < 60 * 150; ++frames) {
            const bool racing = sceneState == RaceSetup || sceneState == RaceCountdown || sceneState == Racing;
            if (racing) SteerSeatWithAutopilot(2);
            else ReleaseAutopilotPads();
            const std::uint32_t lapBefore = course->race.lap[2];
            const bool homeBefore = course->race.finished & 4u;
            ASSERT_TRUE(game.Frame());
            const GhostPoint* ghost = ShownGhost();
            if (course->race.raceStartTime >= 0 && !homeBefore) {
                const Car& car = *course->cars[2];
                lapPaths.back().push_back({static_cast<float>(car.state.position.x), static_cast<float>(car.state.position.z),
                                           static_cast<float>(car.state.heading)});
                ghostSeen.push_back(ghost ? *ghost : GhostPoint{NAN, NAN, NAN});
                if (course->race.lap[2] != lapBefore) lapPaths.emplace_back();
            }
        }
        ReleaseAutopilotPads();
        ASSERT_EQ(sceneState, Result);
    }

    std::vector<std::vector<GhostPoint>> lapPaths;  // the racer's, lap by lap
    std::vector<GhostPoint> ghostSeen;              // the ghost's, frame by frame of the race
};

TEST_F(GhostTest, ARecordLapIsKeptAndRacedAgainstAlone) {
    RaceAlone(0, 2);
    const int record = course->CurrentCourse().bestLap;
    ASSERT_LT(record, NoTime);
    EXPECT_TRUE(ghostSeen.empty() || std::isnan(ghostSeen.front().x)) << "no ghost before there is a record";

    GhostPath ghost;
    ASSERT_TRUE(ReadGhost(0, ghost));
    EXPECT_EQ(ghost.lapMs, record);
    EXPECT_EQ(ghost.sushi, Tuna);
    EXPECT_EQ(ghost.courseHash, course->CurrentCourse().fileHash);
    // The path is the record lap's, frame by frame.
    const int recordLap = course->race.lapTimes[2][0] == record ? 0 : 1;
    ASSERT_EQ(ghost.points.size(), lapPaths[recordLap].size());
    for (std::size_t i = 0; i < ghost.points.size(); ++i) {
        ASSERT_EQ(ghost.points[i].x, lapPaths[recordLap][i].x) << i;
        ASSERT_EQ(ghost.points[i].z, lapPaths[recordLap][i].z) << i;
    }

    // The next race alone: the ghost drives the record lap from each lap's start.
    RaceAlone(0, 2);
    ASSERT_GE(lapPaths.size(), 2u);
    std::size_t frame = 0;
    for (std::size_t lap = 0; lap < 2; ++lap) {
        for (std::size_t i = 0; i < lapPaths[lap].size(); ++i, ++frame) {
            const GhostPoint& seen = ghostSeen[frame];
            if (i < ghost.points.size()) {
                ASSERT_EQ(seen.x, ghost.points[i].x) << "lap " << lap << " frame " << i;
                ASSERT_EQ(seen.z, ghost.points[i].z) << "lap " << lap << " frame " << i;
            } else {
                ASSERT_TRUE(std::isnan(seen.x)) << "the ghost's lap is over";
            }
        }
    }
}

TEST_F(GhostTest, TheGhostTouchesNothing) {
    RaceAlone(1, 1);
    GhostPath ghost;
    ASSERT_TRUE(ReadGhost(1, ghost));

    // The same race, stepped and drawn, with the ghost and without it.
    const auto frames = RandomRaceInput(21, 900);
    const auto alone = [&](bool ghostExpected) {
        StartRace(1, 1, {-1, -1, Tuna, -1}, 8);
        EXPECT_EQ(ShownGhost() != nullptr, ghostExpected);
        return Run(frames, true);
    };
    const auto withGhost = alone(true);
    std::remove(GhostFilePath(1, 0).c_str());
    const auto withoutGhost = alone(false);
    EXPECT_EQ(withGhost, withoutGhost);
}

TEST_F(GhostTest, NoGhostWithTwoRacersOrAnotherCourseFile) {
    RaceAlone(2, 1);
    StartRace(2, 1, {Tuna, Salmon, -1, -1}, 1);
    EXPECT_FALSE(ShownGhost());
    StartRace(2, 1, {-1, -1, -1, Squid}, 1);
    EXPECT_TRUE(ShownGhost());
    course->courses[2].fileHash ^= 1;  // the course was edited since
    StartRace(2, 1, {-1, -1, -1, Squid}, 1);
    EXPECT_FALSE(ShownGhost());
    course->courses[2].fileHash ^= 1;
    course->courses[2].bestLap -= 1;  // the records file holds another lap
    StartRace(2, 1, {-1, -1, -1, Squid}, 1);
    EXPECT_FALSE(ShownGhost());
}

TEST(GhostFile, DamagedGhostsAreIgnored) {
    GhostPath ghost;
    ghost.courseIndex = 1;
    ghost.courseHash = 99;
    ghost.lapMs = 23456;
    ghost.sushi = Squid;
    ghost.points = {{1, 2, 3}, {4, 5, 6}};
    const std::string good = EncodeGhost(ghost);
    GhostPath back;
    ASSERT_TRUE(DecodeGhost(good, back));
    EXPECT_EQ(back.points.size(), 2u);
    EXPECT_EQ(back.points[1].heading, 6.0f);
    for (std::size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(DecodeGhost(good.substr(0, cut), back)) << cut;
    ghost.points[1].x = NAN;
    EXPECT_FALSE(DecodeGhost(EncodeGhost(ghost), back));
    ghost.points.clear();
    EXPECT_FALSE(DecodeGhost(EncodeGhost(ghost), back));
}
