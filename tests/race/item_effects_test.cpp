// What taking an item does to the racer and to the others.
#include <cmath>
#include <numbers>

#include "platform/collision/collision.h"
#include "race_fixture.h"

namespace {
constexpr double kPi = std::numbers::pi;

// The height is fixed at 1 whatever the given position's own height.
FieldItem ItemAt(const VectorD& position, int kind) {
    FieldItem item;
    item.kind = kind;
    item.position = {position.x, 1.0, position.z};
    return item;
}

// Whether the racer's collision part answers a query at its own position.
bool CanTouchItems(Car& car) {
    // The query is made at the position in the racer's state, so the model has to be brought there
    // first.
    car.PlaceModel();
    return CollideModelWithSphere(car.modelHandle, 1, ToFloat({car.state.position.x, 1.0, car.state.position.z}), 16.0f).hitCount > 2;
}
}  // namespace

TEST_F(RaceTest, SoySauceDropsTwelveSlicksBehindTheRacer) {
    Car& car = CarOf(1);
    car.state.heading = kPi / 3;
    car.state.itemKind = SoySauce;
    car.state.itemFrames = 100;
    std::vector<int> dropFrames;
    std::vector<FieldItem> none;
    for (int frame = 0; frame < 100; ++frame) {
        // Read before the update, so the list below holds the counts as the update finds them.
        const int itemFrames = car.state.itemFrames;
        const std::size_t before = course->race.blackholes.size();
        car.UpdateItem(none);
        if (course->race.blackholes.size() > before) dropFrames.push_back(itemFrames);
    }
    // A slick falls at each multiple of 8 below 100. The count of 0 drops none, which makes
    // twelve.
    EXPECT_EQ(dropFrames, (std::vector<int>{96, 88, 80, 72, 64, 56, 48, 40, 32, 24, 16, 8}));
    EXPECT_EQ(car.state.itemKind, -1);
    ASSERT_FALSE(course->race.blackholes.empty());
    const Blackhole& slick = course->race.blackholes[0];
    // The nose points along (cos h, -sin h) in x and z, so 45 units behind is (-45 cos h, +45 sin
    // h). At 60 degrees that is -22.5 in x and about +39 in z.
    EXPECT_NEAR(slick.position.x, car.state.position.x - 22.5, 1e-9);
    EXPECT_EQ(slick.position.y, 10.0);
    EXPECT_NEAR(slick.position.z, car.state.position.z + 45 * std::sin(kPi / 3), 1e-9);
    // Still the full life, since this test calls the item update alone and not the whole frame,
    // which also ages slicks.
    EXPECT_EQ(slick.life, 125);
}

TEST_F(RaceTest, SlicksAreDroppedWithASoundAndAgeAway) {
    BeginRace();
    CarOf(0).state.itemKind = SoySauce;
    // The first frame finds 97 and drops nothing; the second finds 96, a multiple of 8.
    CarOf(0).state.itemFrames = 97;
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(SoundsPlayed(SlickDropSound), 0);
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(SoundsPlayed(SlickDropSound), 1);
    ASSERT_EQ(course->race.blackholes.size(), 1u);
    EXPECT_EQ(course->race.blackholes[0].life, 124) << "aged in the frame it was dropped";

    // Two slicks on their last frame lie among two that live on, so removal must neither skip a
    // neighbour nor change the order of the rest.
    course->race.blackholes = {{{}, 1}, {{}, 7}, {{}, 1}, {{}, 3}};
    ASSERT_TRUE(game.Frame());
    ASSERT_EQ(course->race.blackholes.size(), 2u);
    EXPECT_EQ(course->race.blackholes[0].life, 6);
    EXPECT_EQ(course->race.blackholes[1].life, 2);
}

TEST_F(RaceTest, WasabiBoostsForExactlyItsHundredFrames) {
    BeginRace();
    CarOf(2).state.itemKind = Wasabi;  // as if taken in the frame before
    CarOf(2).state.itemFrames = 100;
    std::vector<double> boosted;
    // Two frames more than the effect lasts, to see it end. A hundred boosted frames with 99 as
    // the last leave no room for a gap.
    for (int frame = 0; frame < 102; ++frame) {
        ASSERT_TRUE(game.Frame());
        const Car& car = CarOf(2);
        if (car.state.topSpeedFactor == 1.3 && car.state.powerBonus == 1.5 && car.state.accelFactor == 1.5) boosted.push_back(frame);
        EXPECT_EQ(CarOf(1).state.topSpeedFactor, 1.0);
    }
    EXPECT_EQ(boosted.size(), 100u);
    EXPECT_EQ(boosted.back(), 99);
    EXPECT_EQ(CarOf(2).state.itemKind, -1);
}

TEST_F(RaceTest, GariAndRoeSpinsAddUp) {
    BeginRace();
    Car& car = CarOf(3);
    car.state.itemKind = Gari;
    car.state.itemFrames = 100;
    // Aimed at seat 3 with one frame left and already at the racer, so it lands in the coming
    // frame, the same one in which the gari takes effect.
    course->race.ikuraBalls.push_back({car.state.position, 3, 1});
    ASSERT_TRUE(game.Frame());
    // +100 for the gari, -1 for this frame's spin step, +50 for the ball.
    EXPECT_EQ(car.state.spinFrames, 149.0);
    EXPECT_EQ(SoundsPlayed(GariSpinSound), 1);
    EXPECT_EQ(SoundsPlayed(RoeHitSound), 1);
    EXPECT_TRUE(course->race.ikuraBalls.empty());
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(car.state.spinFrames, 148.0) << "the gari spins only once";
}

TEST_F(RaceTest, RoeFliesAtEveryOtherRacerSpreadRoundTheLauncher) {
    struct Case {
        std::vector<int> seats;
        int launcher;
        std::vector<int> targets;
        std::vector<int> slots;  // list positions of the targets
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 2, {0, 1, 3}, {0, 1, 3}},
        {{1, 3}, 1, {3}, {1}},
        {{0, 2, 3}, 3, {0, 2}, {0, 1}},
        {{2}, 2, {}, {}},
    };
    for (const Case& c : cases) {
        // Empties the seats, so racers from the case before do not become targets.
        Seat({});
        for (int seat : c.seats) course->SetRacer(Tuna, seat);
        course->race.ikuraBalls.clear();
        Car& car = CarOf(c.launcher);
        car.state.heading = 0.5;
        car.state.itemKind = Ikura;
        car.state.itemFrames = 60;
        std::vector<FieldItem> none;
        car.UpdateItem(none);
        ASSERT_EQ(course->race.ikuraBalls.size(), c.targets.size()) << "launcher " << c.launcher;
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            const IkuraBall& ball = course->race.ikuraBalls[i];
            // The circle is shared among all racers, the launcher included, and the launcher's own
            // slot stays empty. With seats 0, 2 and 3 and launcher 3, the balls leave at 0.5 and
            // 0.5 + 2 pi / 3 radians, and the third direction is unused.
            const double angle = 0.5 + c.slots[i] * 2 * kPi / c.seats.size();
            EXPECT_EQ(ball.target, c.targets[i]);
            EXPECT_EQ(ball.frames, 60);
            EXPECT_NEAR(ball.position.x, car.state.position.x + 16 * std::cos(angle), 1e-9);
            EXPECT_NEAR(ball.position.y, car.state.position.y + 10, 1e-9);
            EXPECT_NEAR(ball.position.z, car.state.position.z - 16 * std::sin(angle), 1e-9);
        }
        car.UpdateItem(none);
        EXPECT_EQ(course->race.ikuraBalls.size(), c.targets.size()) << "one volley only";
    }
}

TEST_F(RaceTest, RoeBallRisesThenLandsOnItsTargetWhereverItWent) {
    BeginRace();
    const VectorD start = {0, 10, 0};
    course->race.ikuraBalls = {{start, 1, 60}};
    std::vector<double> heights;
    VectorD beforeMove;
    // One frame short of the flight, because the ball is removed in the frame it lands and could
    // not be examined after that.
    for (int frame = 1; frame <= 59; ++frame) {
        if (frame == 50) {
            // The target drives away while the ball homes in, 11 frames before it lands.
            beforeMove = course->race.ikuraBalls[0].position;
            CarOf(1).state.position = {200, 0, 150};
        }
        ASSERT_TRUE(game.Frame());
        ASSERT_EQ(course->race.ikuraBalls.size(), 1u);
        heights.push_back(course->race.ikuraBalls[0].position.y);
    }
    // From 10 to 110 in 40 frames is 2.5 a frame; the 19 frames after that take off 95 and leave
    // 15.
    EXPECT_DOUBLE_EQ(heights[39], 110.0) << "40 frames up";
    EXPECT_DOUBLE_EQ(heights[58], 15.0) << "then down 5 a frame";
    // The gap left shrinks by 10/11, then 9/10, and so on down to 1/2; multiplied together these
    // leave 1/11.
    const IkuraBall& ball = course->race.ikuraBalls[0];
    EXPECT_EQ(ball.frames, 1);
    // Each homing frame closes 1/frames of the gap: 10 frames later 1/11 of it is left, the last frame closes it.
    EXPECT_NEAR(ball.position.x, 200 + (beforeMove.x - 200) / 11, 1e-9);
    EXPECT_NEAR(ball.position.z, 150 + (beforeMove.z - 150) / 11, 1e-9);

    ASSERT_TRUE(game.Frame());
    EXPECT_TRUE(course->race.ikuraBalls.empty());
    EXPECT_EQ(SoundsPlayed(RoeHitSound), 1);
    EXPECT_EQ(CarOf(1).state.spinFrames, 50.0);
    EXPECT_EQ(CarOf(0).state.spinFrames, 0.0);
}

TEST_F(RaceTest, RoeBallWhoseTargetLeftIsDropped) {
    BeginRace();
    // The first ball would land in the coming frame if its racer were still there; the second has
    // a target and must fly on.
    course->race.ikuraBalls = {{{}, 3, 1}, {{}, 2, 30}};
    course->SetRacer(NoSushi, 3);
    ASSERT_TRUE(game.Frame());
    ASSERT_EQ(course->race.ikuraBalls.size(), 1u);
    EXPECT_EQ(course->race.ikuraBalls[0].target, 2);
    EXPECT_EQ(SoundsPlayed(RoeHitSound), 0);
}

TEST_F(RaceTest, RacerTakesTheFirstItemItTouches) {
    BeginRace();
    Car& car = CarOf(0);
    // Without a working collision query no item could be taken, and the failure would say nothing
    // about items.
    if (!CanTouchItems(car)) GTEST_SKIP() << "racer collision is not answering yet";
    // The gari is out of reach, while the wasabi and the roe both lie on the racer, so their order
    // in the list decides.
    course->race.items = {ItemAt({500, 0, 500}, Gari), ItemAt(car.state.position, Wasabi), ItemAt(car.state.position, Ikura)};
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(car.state.itemKind, Wasabi);
    EXPECT_EQ(car.state.itemFrames, 100);
    EXPECT_EQ(SoundsPlayed(WasabiSound), 1);
    EXPECT_EQ(car.state.topSpeedFactor, 1.0) << "the effect begins next frame";
    ASSERT_EQ(course->race.items.size(), 2u);
    EXPECT_EQ(course->race.items[0].kind, Gari);
    EXPECT_EQ(course->race.items[1].kind, Ikura);

    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(car.state.topSpeedFactor, 1.3);
    EXPECT_EQ(course->race.items.size(), 2u) << "no second item while an effect lasts";
}
