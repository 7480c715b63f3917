// Items on the course: spawning, placing, ageing.
#include <cstdint>

#include "media/computer_graphic.h"
#include "platform/random.h"
#include "race_fixture.h"

namespace {
FieldItem ItemAt(double x, double z, int life = 500) {
    FieldItem item;
    item.position = {x, 1.0, z};
    item.life = life;
    return item;
}

// The tests tell items apart by z, so a list of depths shows both which items remain and in what
// order.
std::vector<double> ZsOf(const std::vector<FieldItem>& items) {
    std::vector<double> zs;
    for (const FieldItem& item : items) zs.push_back(item.position.z);
    return zs;
}
}  // namespace

TEST_F(RaceTest, SpawnKindFollowsTheRollThresholds) {
    struct Case {
        int roll;
        int kind;
    };
    // Both ends of each band: 0 to 26, 27 to 53, 54 to 80 and 81 to 100. The last band is the
    // narrowest, with 20 rolls against 27.
    const Case cases[] = {{0, SoySauce}, {26, SoySauce}, {27, Wasabi}, {53, Wasabi},
                          {54, Gari},    {80, Gari},     {81, Ikura},  {100, Ikura}};
    for (const Case& c : cases) {
        course->race.items.clear();
        ScriptedRandom random({c.roll, 0, 0});
        items->SpawnRandomItem();
        ASSERT_EQ(course->race.items.size(), 1u);
        const FieldItem& placed = course->race.items[0];
        EXPECT_EQ(placed.kind, c.kind) << "roll " << c.roll;
        EXPECT_EQ(placed.restImage, SoySauceImage + c.kind);
        // Each kind has four appearing images in a row, so kind k starts 4k after the first, while
        // resting images go one to a kind.
        EXPECT_EQ(placed.appearImages[0], SoySauceAppearImage + 4 * c.kind);
        EXPECT_EQ(placed.appearImages[3], SoySauceAppearImage + 4 * c.kind + 3);
        EXPECT_EQ(placed.life, 500);
        // The only area needs no draw of its own.
        EXPECT_EQ(random.Asked(), (std::vector<int>{100, 36, 40})) << "kind, angle, distance";
    }
}

TEST_F(RaceTest, ItemsLieInTheirAreaAtTheDrawnAngleAndDistance) {
    struct Case {
        int angleStep, distanceStep;
        double x, z;
    };
    // Area two of three: centre (100, -50), radius 30.
    const Case cases[] = {{0, 0, 100, -50}, {0, 60, 130, -50}, {9, 60, 100, -20}, {18, 20, 90, -50}, {36, 1, 100.5, -50}};
    // With three areas the area is drawn from 0 to 2, and the scripted 1 picks the middle one.
    course->courses[0].itemAreas = {{-300, 200, 20}, {100, -50, 30}, {0, 0, 10}};
    for (const Case& c : cases) {
        course->race.items.clear();
        ScriptedRandom random({1, c.angleStep, c.distanceStep});
        items->SpawnItem(Wasabi);
        // An angle step is 10 degrees and a distance step half a unit. Steps 9 and 60 mean 90
        // degrees and 30 units, so z goes from -50 to -20; steps 18 and 20 mean 180 degrees and 10
        // units, so x goes from 100 to 90.
        EXPECT_EQ(random.Asked(), (std::vector<int>{2, 36, 60}));
        ASSERT_EQ(course->race.items.size(), 1u);
        EXPECT_NEAR(course->race.items[0].position.x, c.x, 1e-9) << c.angleStep << " " << c.distanceStep;
        EXPECT_EQ(course->race.items[0].position.y, 1.0);
        EXPECT_NEAR(course->race.items[0].position.z, c.z, 1e-9) << c.angleStep << " " << c.distanceStep;
    }
}

TEST_F(RaceTest, ItemsLieWithinHugeAreasToo) {
    // Distance = draw(0 .. 2 x radius) / 2 for every radius a course file can hold.
    struct Case {
        std::int32_t radius;
        std::int64_t asked;
    };
    // Twice the radius passes 32 bits' signed range for the first two and just fits for the third.
    // The negative radius must put the item at the centre.
    const Case cases[] = {{1 << 30, 1LL << 31}, {2147483647, 4294967294LL}, {1073741823, 2147483646}, {-2147483647 - 1, 0}};
    for (const Case& c : cases) {
        for (bool farthest : {false, true}) {
            std::vector<std::int64_t> asked;
            // Notes each bound asked for and answers with the nearest or the farthest placing.
            SetRandomSource([&](std::int64_t n) {
                asked.push_back(n);
                return farthest && asked.size() == 2 ? n : 0;  // angle 0, then the distance
            });
            course->race.items.clear();
            items->PlaceItem(Gari, c.radius, 7, 3);
            // The source refers to variables of this loop pass, so it must be gone before they
            // are.
            SetRandomSource({});
            ASSERT_EQ(course->race.items.size(), 1u);
            // At angle 0 the whole distance goes along x, and half of the largest draw is exactly
            // the radius; z stays put.
            const double x = 7.0 + (farthest && c.asked > 0 ? static_cast<double>(c.radius) : 0.0);
            EXPECT_EQ(course->race.items[0].position.x, x) << c.radius;
            EXPECT_EQ(course->race.items[0].position.z, 3.0) << c.radius;
            if (c.asked > 0) {
                EXPECT_EQ(asked, (std::vector<std::int64_t>{36, c.asked})) << c.radius;
            }
        }
    }
}

TEST_F(RaceTest, CourseWithoutItemAreasGetsNoItemsAndDrawsNoNumbers) {
    course->courses[0].itemAreas.clear();
    ScriptedRandom random({});
    items->SpawnItem(Gari);
    EXPECT_TRUE(course->race.items.empty());
    EXPECT_TRUE(random.Asked().empty());
}

TEST_F(RaceTest, SpawnAttemptsAreCappedAtSevenItems) {
    for (int lying : {6, 7}) {
        course->race.items.assign(lying, ItemAt(0, 0));
        course->race.spawnTimer = 0;
        // Kind, angle, distance, then the timer's extra. With seven lying the timer's draw is the
        // only one and gets the first 0.
        ScriptedRandom random({0, 0, 0, 12});
        items->Update();
        const bool spawned = lying < 7;
        EXPECT_EQ(course->race.items.size(), 7u) << lying << " lying";
        EXPECT_EQ(random.Asked().size(), spawned ? 4u : 1u);
        EXPECT_EQ(random.Asked().back(), 30) << "the timer is set again in any case";
        // The timer already counts down once in the update that sets it: 12 + 135 - 1 = 146 after
        // a spawn, 134 without.
        EXPECT_EQ(course->race.spawnTimer, (spawned ? 12 : 0) + 135 - 1);
    }
}

TEST_F(RaceTest, ItemsAgeOnceAFrameAndVanishAtZero) {
    // Far enough from zero that no new item joins the list during the update.
    course->race.spawnTimer = 50;
    course->race.items = {ItemAt(0, 1, 1), ItemAt(0, 2, 500), ItemAt(0, 3, 1), ItemAt(0, 4, 2)};
    items->Update();
    EXPECT_EQ(ZsOf(course->race.items), (std::vector<double>{2, 4}));
    EXPECT_EQ(course->race.items[0].life, 499);
    EXPECT_EQ(course->race.items[1].life, 1);
    EXPECT_EQ(course->race.spawnTimer, 49);
}

TEST_F(RaceTest, NewItemsGoInByTheirDepth) {
    // distance 0: each item lies at its area's centre.
    course->courses[0].itemAreas = {{10, 50, 5}, {20, -20, 5}, {30, 10, 5}, {40, 80, 5}, {50, 10, 5}};
    // Three numbers to an item: area, angle step, distance step.
    ScriptedRandom random({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0});
    for (int i = 0; i < 5; ++i) items->SpawnItem(SoySauce);
    // The item at x = 50 came last and went in ahead of the one at x = 30, which has the same z of
    // 10.
    EXPECT_EQ(ZsOf(course->race.items), (std::vector<double>{-20, 10, 10, 50, 80}));
    EXPECT_EQ(course->race.items[1].position.x, 50) << "of two at the same depth the newer comes first";

    // An item straight below the new one (same x) does not count as before it.
    course->race.items = {ItemAt(5, 0), ItemAt(6, 20)};
    // Two draws suffice, since the centre is given and no area has to be chosen.
    ScriptedRandom again({0, 0});
    items->PlaceItem(Ikura, 0, 5, 10);
    EXPECT_EQ(ZsOf(course->race.items), (std::vector<double>{10, 0, 20}));
}

TEST_F(RaceTest, ItemsPopUpThenRest) {
    struct Case {
        int life;
        int slot;
    };
    // Both ends of each step: the picture changes every three frames, at lives 497, 494 and 491,
    // and from 488 down the resting image stays.
    const Case cases[] = {{499, 31}, {498, 31}, {497, 32}, {495, 32}, {494, 33},
                          {492, 33}, {491, 34}, {489, 34}, {488, 14}, {1, 14}};
    const CComputerGraphic* graphic = CComputerGraphic::GetInstance();
    for (const Case& c : cases) {
        course->race.items = {ItemAt(12, 34, c.life)};
        course->race.items[0].kind = Ikura;
        // The images are filled in by hand because these items do not come from a spawn.
        for (int frame = 0; frame < 4; ++frame) course->race.items[0].appearImages[frame] = IkuraAppearImage + frame;
        course->race.items[0].restImage = IkuraImage;
        // Leaves just the calls of the draw below in the record.
        ClearCallLog();
        items->Draw();
        const auto drawn = CallsNamed(CurrentFrameCalls(), "DrawBillboard");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].args, (std::vector<double>{12, 1, 34, 0.5, 0.5, 32, 0, double(graphic->images[c.slot]), 1, 0}))
            << "life " << c.life;
    }
}
