// The racer's motion step: spin, drive and drag, speed limit, collisions.
#include <array>
#include <cmath>
#include <numbers>

#include "media/music.h"
#include "platform/audio/sound.h"
#include "racer/car.h"
#include "racer/car_collision.h"

namespace {
constexpr double kSpinStep = 2.0 * std::numbers::pi / 25.0;  // one full turn in 25 frames
constexpr double kSpinVelocityKeep = 0.01;
constexpr double kPushOut = 3.2;              // 32 rounds of 0.1 against the same placement
constexpr double kWallRestitution = 1.2;      // the normal part comes back at 0.2 of itself
constexpr double kWallSpeedKeep = 0.4;
constexpr double kBumpImpulse = 0.045;
constexpr std::size_t kHeldWallLimit = 8;  // wall segments a racer can touch at once, and then some

// The velocity with its part along the unit normal n removed.
VectorD Slide(const VectorD& velocity, const VectorD& n) { return velocity - n * Dot(velocity, n); }
}  // namespace

void Car::FindTouchingWalls(const CourseWalls& walls) {
    touchedWalls.clear();
    ForEachTouchingWallSegment(modelHandle, walls, [&](const WallSegment& segment) {
        touchedWalls.push_back(WallNormal(segment.a, segment.b));
        return true;
    });
}

void Car::FindTouchingRacers() {
    touchedRacers.clear();
    ForEachTouchingRacerPolygon(*this, [&](Car& other, const VectorD& n) {
        touchedRacers.push_back({&other, n});
        return true;
    });
}

void Car::Move(const CourseWalls& walls) {
    if (state.spinFrames > 0) {
        state.heading += kSpinStep;
        state.throttle = 0.0;
        state.velocity = state.velocity * kSpinVelocityKeep;
        state.spinFrames -= 1;
    }

    state.acceleration.x = std::cos(state.heading) * state.throttle - state.velocity.x * state.drag;
    state.acceleration.y = 0.0;
    state.acceleration.z = -std::sin(state.heading) * state.throttle - state.velocity.z * state.drag;
    state.velocity = state.velocity + state.acceleration;

    if (VectorLengthD(state.velocity) > topSpeed) state.velocity = VectorNormalizeD(state.velocity) * (state.topSpeedFactor * topSpeed);

    const VectorD start = state.position;
    VectorD next = start + state.velocity;
    PlaceModel();

    bool wallContact = false, carContact = false, wallHit = false, carHit = false;
    Car* bumped = nullptr;
    VectorD lastNormal;

    // Nothing moves between the slide and the push below, so what touches is
    // found once, when first needed.
    bool wallsFound = false, racersFound = false;
    const auto findWalls = [&] {
        if (!wallsFound) FindTouchingWalls(walls);
        wallsFound = true;
    };
    const auto findRacers = [&] {
        if (!racersFound) FindTouchingRacers();
        racersFound = true;
    };

    if (state.velocity.x == 0.0 && state.velocity.z == 0.0) {
        // Standing still: only find out whether anything touches, no slide.
        wallContact = TouchedWall(walls) != -1;
        carContact = TouchesOtherCar() != -1;
    } else {
        // Each contact slides from the start again; the last one found decides.
        findWalls();
        for (const VectorD& n : touchedWalls) {
            wallContact = wallHit = true;
            next = start + Slide(state.velocity, n);
            lastNormal = n;
        }
        findRacers();
        for (const RacerTouch& touch : touchedRacers) {
            carContact = carHit = true;
            bumped = touch.other;
            next = start + Slide(state.velocity, touch.normal);
            lastNormal = touch.normal;
        }
    }

    std::array<VectorD, kHeldWallLimit> wallNormals;
    std::size_t wallsTouched = 0;
    if (wallContact) {
        findWalls();
        for (const VectorD& n : touchedWalls) {
            next = next + n * kPushOut;
            wallHit = true;
            lastNormal = n;
            if (wallsTouched < wallNormals.size()) wallNormals[wallsTouched++] = n;
        }
    }
    if (carContact) {
        findRacers();
        for (const RacerTouch& touch : touchedRacers) {
            next = next + touch.normal * kPushOut;
            lastNormal = touch.normal;
        }
    }
    // Squeezed between a wall and another racer: the wall does not give way.
    // The racer ends the step no deeper in any wall it touches than it began,
    // however hard the other racer pushes or however it slides along it.
    if (carContact)
        for (int round = 0; round < 2; ++round)  // a second round settles corners
            for (std::size_t i = 0; i < wallsTouched; ++i) {
                const VectorD& n = wallNormals[i];
                const double inward = Dot(next - start, n);
                if (inward < 0.0 && n.y == 0.0) next = next - n * inward;  // a point-sized wall has no side
            }
    // Nor does anything carry the centre over a wall line: not a racer's push,
    // and not the faces of a wall thinner than the racer, whose push-outs
    // cancel while it touches both.
    next = StopShortOfWallLines(walls, start, next);

    if (wallHit || (carHit && bumped)) state.bumps += 1;
    if (wallHit) {
        ReportEffect(BumpSound);
        state.velocity = (state.velocity - lastNormal * (kWallRestitution * Dot(state.velocity, lastNormal))) * kWallSpeedKeep;
    }
    if (carHit && bumped) {
        ReportEffect(BumpSound);
        const VectorD n = VectorNormalizeD(bumped->state.position - next);
        const double k = kBumpImpulse * Dot(bumped->state.velocity - state.velocity, n);
        state.velocity = state.velocity + n * k;
        bumped->state.velocity = bumped->state.velocity - n * k;
    }

    state.position = next;
}
