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

void Car::Move(const std::vector<std::vector<IntPoint2>>& walls) {
    if (spinFrames > 0) {
        heading += kSpinStep;
        throttle = 0.0;
        velocity = velocity * kSpinVelocityKeep;
        spinFrames -= 1;
    }

    acceleration.x = std::cos(heading) * throttle - velocity.x * drag;
    acceleration.y = 0.0;
    acceleration.z = -std::sin(heading) * throttle - velocity.z * drag;
    velocity = velocity + acceleration;

    if (VectorLengthD(velocity) > topSpeed) velocity = VectorNormalizeD(velocity) * (topSpeedFactor * topSpeed);

    const VectorD start = position;
    VectorD next = start + velocity;
    PlaceModel();

    bool wallContact = false, carContact = false, wallHit = false, carHit = false;
    Car* bumped = nullptr;
    VectorD lastNormal;

    if (velocity.x == 0.0 && velocity.z == 0.0) {
        // Standing still: only find out whether anything touches, no slide.
        wallContact = TouchedWall(walls) != -1;
        carContact = TouchesOtherCar() != -1;
    } else {
        // Each contact slides from the start again; the last one found decides.
        ForEachTouchingWallSegment(modelHandle, walls, [&](const VectorD& n) {
            wallContact = wallHit = true;
            next = start + Slide(velocity, n);
            lastNormal = n;
        });
        ForEachTouchingRacerPolygon(*this, [&](Car& other, const VectorD& n) {
            carContact = carHit = true;
            bumped = &other;
            next = start + Slide(velocity, n);
            lastNormal = n;
            return true;
        });
    }

    std::array<VectorD, kHeldWallLimit> wallNormals;
    std::size_t wallsTouched = 0;
    if (wallContact)
        ForEachTouchingWallSegment(modelHandle, walls, [&](const VectorD& n) {
            next = next + n * kPushOut;
            wallHit = true;
            lastNormal = n;
            if (wallsTouched < wallNormals.size()) wallNormals[wallsTouched++] = n;
        });
    if (carContact)
        ForEachTouchingRacerPolygon(*this, [&](Car&, const VectorD& n) {
            next = next + n * kPushOut;
            lastNormal = n;
            return true;
        });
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
    // Nor does a racer's push carry the centre over a wall line it did not yet touch.
    if (carContact) next = StopShortOfWallLines(walls, start, next);

    if (wallHit || (carHit && bumped)) bumps += 1;
    if (wallHit) {
        if (music) music->PlayEffect(BumpSound);
        velocity = (velocity - lastNormal * (kWallRestitution * Dot(velocity, lastNormal))) * kWallSpeedKeep;
    }
    if (carHit && bumped) {
        if (music) music->PlayEffect(BumpSound);
        const VectorD n = VectorNormalizeD(bumped->position - next);
        const double k = kBumpImpulse * Dot(bumped->velocity - velocity, n);
        velocity = velocity + n * k;
        bumped->velocity = bumped->velocity - n * k;
    }

    position = next;
}
