// The racer's side of items: taking one it drives over, and the effect it has.
#include <cmath>
#include <numbers>
#include <vector>

#include "media/music.h"
#include "platform/collision/collision.h"
#include "racer/racer_world.h"
#include "racer/car.h"
#include "racer/car_collision.h"

namespace {
// Frames an effect lasts, by item kind.
constexpr int kEffectFrames[kItemKindCount] = {100, 100, 100, 60};
constexpr float kPickUpRadius = 16.0f;
// A pick-up needs more touching polygons than this, so three or more.
constexpr int kPickUpPolygons = 2;

// An effect of 100 frames drops a slick at 96, 88 and so on down to 8, twelve in all.
constexpr int kSlickInterval = 8;
constexpr double kSlickBehind = 45.0;
constexpr double kSlickHeight = 10.0;

constexpr double kWasabiPower = 1.5;
constexpr double kWasabiAccel = 1.5;
constexpr double kWasabiTopSpeed = 1.3;

// Gari spins the racer for its whole effect, in whole 25-frame turns.
constexpr int kSpinTurnFrames = 25;
// The integer division drops a part turn: 100 frames give four turns and 100 spin frames, while 60
// would give two turns and 50.
constexpr double kGariSpin = kEffectFrames[Gari] / kSpinTurnFrames * kSpinTurnFrames;

constexpr double kRoeLaunchRadius = 16.0;
constexpr double kRoeLaunchHeight = 10.0;
constexpr int kRoeFlightFrames = 60;

// One ball at every other racer, the directions spread evenly round the
// launcher by the racers' order, its own direction left out.
void LaunchRoe(const Car& launcher, const RacerWorld& world) {
    // Empty seats are squeezed out here, so the directions depend on how many racers there are,
    // not on seat numbers.
    int racingSeats[kSeatCount];
    int count = 0;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (world.racers[seat]) racingSeats[count++] = seat;
    for (int b = 0; b < count; ++b) {
        if (racingSeats[b] == launcher.seat) continue;
        // With four racers the step is a quarter turn; a launcher that comes first sends balls at
        // 90, 180 and 270 degrees from its heading.
        const double angle = launcher.state.heading + b * 2.0 * std::numbers::pi / count;
        const VectorD start = {launcher.state.position.x + kRoeLaunchRadius * std::cos(angle),
                               launcher.state.position.y + kRoeLaunchHeight,
                               launcher.state.position.z - kRoeLaunchRadius * std::sin(angle)};
        // Over 60 frames the ball climbs 40 times by 2.5 and falls 20 times by 5, so it comes down
        // to its launch height.
        world.roe->push_back({start, racingSeats[b], kRoeFlightFrames});
    }
}
}  // namespace

// A call either looks for an item or runs one frame of the effect in force, so a racer holds one
// item at a time and drives over others without taking them.
void Car::UpdateItem(std::vector<FieldItem>& items) {
    PlaceModel();
    if (state.itemKind == -1) {
        const CollisionReach part = ModelCollisionReach(modelHandle, kCollisionFrame);
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (!part.SphereMayTouch(ToFloat(it->position), kPickUpRadius)) continue;
            const int count = CountModelSphereTouches(modelHandle, kCollisionFrame, ToFloat(it->position),
                                                      kPickUpRadius, kPickUpPolygons + 1);
            if (count <= kPickUpPolygons) continue;
            // An unknown kind stays on the course; taking it would index kEffectFrames out of
            // range.
            if (it->kind < SoySauce || it->kind >= kItemKindCount) continue;
            state.itemKind = it->kind;
            state.itemFrames = kEffectFrames[state.itemKind];
            // The erase invalidates the iterator, so the kind is copied before it and the loop is
            // left straight after.
            items.erase(it);
            if (state.itemKind == Wasabi) ReportEffect(WasabiSound);
            return;  // the effect starts next frame
        }
        return;
    }

    switch (state.itemKind) {
        case SoySauce:
            if (state.itemFrames % kSlickInterval == 0 && world && world->slicks) {
                // Forward is (cos, -sin) in x and z, so stepping back takes away the cosine and
                // adds the sine.
                world->slicks->push_back({{state.position.x - kSlickBehind * std::cos(state.heading), kSlickHeight,
                                           state.position.z + kSlickBehind * std::sin(state.heading)}});
                ReportEffect(SlickDropSound);
            }
            break;
        case Wasabi:
            // These are assigned, not multiplied, so repeating them each frame does not compound
            // the boost.
            state.powerBonus = kWasabiPower;
            state.accelFactor = kWasabiAccel;
            state.topSpeedFactor = kWasabiTopSpeed;
            break;
        case Gari:
            // The count equals its full length just in the effect's first frame, so the spin is
            // added once, on top of any spin still running.
            if (state.itemFrames == kEffectFrames[Gari]) {
                state.spinFrames += kGariSpin;
                ReportEffect(GariSpinSound);
            }
            break;
        case Ikura:
            if (state.itemFrames == kEffectFrames[Ikura]) {
                if (world && world->racers && world->roe) LaunchRoe(*this, *world);
                ReportEffect(RoeLaunchSound);
            }
            break;
        default:
            break;
    }
    // The count runs from its full length down to 1, and the kind is cleared in that last frame,
    // so the next call can pick up again.
    state.itemFrames -= 1;
    if (state.itemFrames <= 0) state.itemKind = -1;
}
