#include "cpu/computer_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "course/field_item.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kFullTurn = 2.0 * std::numbers::pi;

const DriverStyle* overrideStyle[4] = {};

// Braking late costs the speed to win back after the corner: the frames the
// throttle needs to build up to cruising, squared, times this much speed per
// unit of way.
constexpr double kRegainCost = 0.00022;

// Steering: the aim looks further ahead the faster the racer goes, and the
// nose points past the aim by half the slide so that the velocity follows.
constexpr double kLookPerSpeed = 6.0;
constexpr double kSlideLead = 0.5;
constexpr double kMaxLead = 0.6;
constexpr double kTurnAbout = 1.4;
// Braking: the corners ahead are looked at this far, every 12 units; a turn of
// `need` radians d units ahead allows the speed that turns it in time.
constexpr int kCornerLooks = 30;
constexpr double kCornerStep = 12.0;
constexpr double kStraight = 0.05;
constexpr double kSlowest = 1.0;
// A bend is measured over this many looks (96 units); it holds the racer to
// its curve where more than this much track lies outside it.
constexpr int kBendLooks = 8;
constexpr double kOpenOutside = 150.0;
// Sharper than this over those 96 units it is a hairpin or the end of a lane,
// which the racer takes with a slide or turning on the spot.
constexpr double kSharpBend = 1.3;
// Below this throttle the drive is kept on while braking, or the racer would crawl out of the corner.
constexpr double kKeepDrive = 0.36;
// Off the line by more than this, or out of sight of it: find the line again.
constexpr double kLostDistance = 48.0;
// Getting free: a second and a half without coming nearer the next gate along
// the line starts a way out: stop, turn toward the line ahead, drive there.
// Each way out tried in a row without getting on turns a little further to
// one side and then the other, to get round whatever the last one met.
constexpr int kStuckLimit = 90;
constexpr int kRecoveryFrames = 70;
constexpr double kFacingOut = 0.35;
constexpr double kTurnSpeed = 0.8;
constexpr int kRecoveryReach = 8;
constexpr double kRecoverySides[] = {0.0, 0.9, -0.9, 1.8, -1.8};
// With no piece of line in sight, the way out leads this much more off the wall than toward the line.
constexpr double kOffTheWall = 1.5;
// Things on the course worth a detour, and how far to the side they may lie.
constexpr double kItemReachAhead = 160.0;
constexpr double kItemReachSide = 45.0;
// Gari: a racer's body reaches 14 units to the side of its centre and 25
// ahead and behind, and it takes an item within 16 units of it; turned a
// little off the line its corners reach further aside. Passing gari, its
// centre keeps this far from it, in a lane with this much room to the walls.
constexpr double kItemClear = 42.0;
constexpr double kGariBehind = 42.0;
constexpr double kPassRoom = 20.0;
constexpr double kPassLook = 32.0;
constexpr int kMostGari = 16;
// A slick this far ahead and to the side is passed this far from it.
constexpr double kSlickAhead = 120.0;
constexpr double kSlickSide = 34.0;
constexpr double kSlickOffset = 42.0;

double Wrap(double angle) { return std::remainder(angle, kFullTurn); }

double ScreenAngle(double dx, double dz) {
    double angle = std::atan2(-dz, dx);
    if (angle < 0) angle += kFullTurn;
    return angle;
}

std::uint32_t NextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

int RandomBelow(std::uint32_t& state, int n) { return static_cast<int>(NextRandom(state) % static_cast<std::uint32_t>(n)); }

enum SlipKind { SlipSteer = 0, SlipLift = 1, SlipLateBrake = 2 };

void Slip(const DriverStyle& style, DriverMemory& memory) {
    if (memory.mistakeFrames > 0) {
        --memory.mistakeFrames;
        return;
    }
    if (style.slipOdds <= 0 || RandomBelow(memory.randomState, style.slipOdds) != 0) return;
    memory.mistakeKind = RandomBelow(memory.randomState, 3);
    memory.mistakeFrames = 20 + RandomBelow(memory.randomState, 30);
    const double size = 0.25 + 0.05 * RandomBelow(memory.randomState, 6);
    memory.mistakeSteer = RandomBelow(memory.randomState, 2) ? size : -size;
}

bool Slipping(const DriverMemory& memory, int kind) { return memory.mistakeFrames > 0 && memory.mistakeKind == kind; }

// Where on the line the racer is, sought only on the part leading to the gate
// it needs next, so another pass of a route crossing itself or the other leg
// of a lane is never taken for its own. After a push off the line: the
// nearest point of that part it can see.
int FindPlace(const DrivingLine& line, const DriverCarView& car, int hint, int from, int count) {
    const bool hintOnWay = hint >= 0 && line.Wrap(hint - from) < count;
    if (hintOnWay) {
        const int near = line.NearestAround(car.x, car.z, hint, from, count);
        const LinePoint& p = line.At(near);
        if (std::hypot(p.x - car.x, p.z - car.z) <= kLostDistance) return near;
    }
    const int seen = line.NearestInSight(car.x, car.z, from, count);
    if (seen >= 0) return seen;
    return line.NearestAround(car.x, car.z, hintOnWay ? hint : from, from, count);
}

// The slowest speed a corner ahead asks for; twice the top speed on a straight.
double CornerSpeed(const DrivingLine& line, const DriverCarView& car, int place, double travel,
                   const DriverStyle& style) {
    double allowed = 2.0 * car.topSpeed;
    // Speed the brakes take off per unit of way (braking from v0 to v over d
    // units takes off d * rate / (1 - rate)), as far as it is counted on.
    const double brakeShare = style.brakeShare >= 0.0 ? style.brakeShare : BrakesWorthCountingOn(car);
    const double brakePerUnit = brakeShare * car.brakeRate / (1.0 - car.brakeRate);
    for (int k = 1; k <= kCornerLooks; ++k) {
        const double d = k * kCornerStep;
        const LinePoint& ahead = line.At(place + static_cast<int>(d / DrivingLine::kSpacing));
        const double need = std::abs(Wrap(ahead.angle - travel));
        // The speed that turns `need` in the distance left, plus what the
        // brakes can take off on the way there.
        const double braking = d * brakePerUnit;
        if (need > kStraight)
            allowed = std::min(allowed, style.cornerShare * (d + style.cornerSlack) * car.turnRate / need + braking);
        // A long bend with open ground outside it: a racer running wide there
        // is not held on it by a wall but drives off into the open and has to
        // come all the way back, so the heading has to keep turning with the
        // bend: no faster than the turn rate holds on the bend's curve.
        if (k >= kBendLooks && line.OutsideRoom(place + static_cast<int>(d / DrivingLine::kSpacing)) > kOpenOutside) {
            const double back = d - kBendLooks * kCornerStep;
            const double bend = std::abs(Wrap(ahead.angle - line.At(place + static_cast<int>(back / DrivingLine::kSpacing)).angle));
            if (bend > kStraight && bend < kSharpBend)
                allowed = std::min(allowed, style.cornerShare * (d - back) * car.turnRate / bend + back * brakePerUnit);
        }
    }
    // Never slower than a walk: a turn on the spot goes round at this speed.
    return std::max(allowed, kSlowest);
}

// A thing's place relative to the line: how far along it from the racer's
// point, and how far to the side of the line point beside it (positive to
// the left of the direction of travel).
struct Placed {
    double along = 0.0, aside = 0.0;
    int point = 0;  // the line point beside it
};

Placed PlaceOnLine(const DrivingLine& line, int place, double x, double z) {
    const LinePoint& here = line.At(place);
    const double fx = std::cos(here.angle), fz = -std::sin(here.angle);
    const double ahead = (x - here.x) * fx + (z - here.z) * fz;
    // The nearest line point, walked to from the straight-ahead guess: the line bends.
    int k = static_cast<int>(std::lround(ahead / DrivingLine::kSpacing));
    const auto distance = [&](int i) {
        const LinePoint& p = line.At(place + i);
        return (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z);
    };
    for (int step = 0; step < 8 && distance(k + 1) < distance(k); ++step) ++k;
    for (int step = 0; step < 8 && distance(k - 1) < distance(k); ++step) --k;
    const LinePoint& p = line.At(place + k);
    const double px = std::cos(p.angle), pz = -std::sin(p.angle);
    Placed placed;
    placed.point = place + k;
    placed.along = k * DrivingLine::kSpacing + (x - p.x) * px + (z - p.z) * pz;
    placed.aside = (x - p.x) * -pz + (z - p.z) * px;
    return placed;
}

// The point beside line point i, `aside` to its left.
void Beside(const DrivingLine& line, int i, double aside, double& x, double& z) {
    const LinePoint& p = line.At(i);
    x = p.x + std::sin(p.angle) * aside;
    z = p.z + std::cos(p.angle) * aside;
}

// The squared distance of a point from a segment.
double SegmentDistance2(double ax, double az, double bx, double bz, double px, double pz) {
    const double dx = bx - ax, dz = bz - az, length2 = dx * dx + dz * dz;
    const double t = length2 > 0.0 ? std::clamp(((px - ax) * dx + (pz - az) * dz) / length2, 0.0, 1.0) : 0.0;
    const double ex = ax + dx * t - px, ez = az + dz * t - pz;
    return ex * ex + ez * ez;
}

// Wasabi and roe near the way ahead draw the aim, unless gari lies by them or
// on the way there.
bool FetchPrize(const DrivingLine& line, const DriverView& view, int place, double& aimX, double& aimZ) {
    const DriverCarView& car = view.car;
    if (car.itemKind != -1) return false;
    double bestPrize = kItemReachAhead, prizeX = 0, prizeZ = 0;
    bool prize = false;
    const LinePoint& here = line.At(place);
    const double fx = std::cos(here.angle), fz = -std::sin(here.angle);
    for (int i = 0; i < view.thingCount; ++i) {
        const DriverThing& thing = view.things[i];
        if (thing.kind != Wasabi && thing.kind != Ikura) continue;
        const double dx = thing.x - car.x, dz = thing.z - car.z;
        const double ahead = dx * fx + dz * fz, aside = dx * -fz + dz * fx;
        if (ahead <= 10 || ahead >= bestPrize || std::abs(aside) >= kItemReachSide) continue;
        bool guarded = false;
        for (int g = 0; g < view.thingCount && !guarded; ++g) {
            const DriverThing& gari = view.things[g];
            if (gari.kind != Gari) continue;
            const double gx = thing.x - gari.x, gz = thing.z - gari.z;
            guarded = gx * gx + gz * gz < 4.0 * kItemClear * kItemClear ||
                      SegmentDistance2(car.x, car.z, thing.x, thing.z, gari.x, gari.z) < kItemClear * kItemClear;
        }
        if (guarded || !line.Grid().ClearWay(car.x, car.z, thing.x, thing.z, 16.0)) continue;
        bestPrize = ahead;
        prizeX = thing.x;
        prizeZ = thing.z;
        prize = true;
    }
    if (prize) {
        aimX = prizeX;
        aimZ = prizeZ;
    }
    return prize;
}

// Gari ahead by the line is passed in a lane beside the line clear of every
// piece of it, where the track leaves room: the nearest such lane to the
// racer, reached before its nose comes to the first piece and kept till the
// last is behind. True when it steers into a lane.
bool PassGari(const DrivingLine& line, const DriverView& view, const DriverStyle& style, int place, double& aimX,
              double& aimZ) {
    const DriverCarView& car = view.car;
    Placed gari[kMostGari];
    int count = 0;
    // Far enough ahead to get into a lane beside it: two arcs of the circle
    // the racer turns on at its speed, each taking it half the way aside.
    const double speed = std::sqrt(car.vx * car.vx + car.vz * car.vz);
    const double sight = car.turnRate > 0.0 ? style.gariSight + 2.0 * std::sqrt(speed / car.turnRate * kItemClear) : 0.0;
    for (int i = 0; i < view.thingCount && count < kMostGari; ++i) {
        const DriverThing& thing = view.things[i];
        if (thing.kind != Gari) continue;
        const double dx = thing.x - car.x, dz = thing.z - car.z;
        if (dx * dx + dz * dz > (sight + kGariBehind) * (sight + kGariBehind)) continue;
        const Placed at = PlaceOnLine(line, place, thing.x, thing.z);
        if (at.along < -kGariBehind || at.along > sight) continue;
        gari[count++] = at;
    }
    if (count == 0) return false;

    // Where the racer's way to the aim passes each piece, as an offset from the line.
    const Placed me = PlaceOnLine(line, place, car.x, car.z);
    const Placed aim = PlaceOnLine(line, place, aimX, aimZ);
    const double reach = std::max(aim.along - me.along, 1.0);
    double first = sight;
    bool blocked = false;
    for (int g = 0; g < count; ++g) {
        const double t = std::clamp((gari[g].along - me.along) / reach, 0.0, 1.0);
        const double way = me.aside + (aim.aside - me.aside) * t;
        if (std::abs(way - gari[g].aside) >= kItemClear) continue;
        blocked = true;
        first = std::min(first, gari[g].along);
    }
    if (!blocked) return false;

    // Lanes that might pass: the line itself and either side of each piece.
    const auto clearLane = [&](double lane) {
        for (int g = 0; g < count; ++g)
            if (std::abs(lane - gari[g].aside) < kItemClear - 1e-6) return false;
        for (int g = 0; g < count; ++g) {
            double x, z;
            Beside(line, gari[g].point, lane, x, z);
            if (line.Grid().WallDistanceAt(x, z) < kPassRoom) return false;
        }
        return true;
    };
    double lane = 0.0, best = std::numeric_limits<double>::max();
    bool found = false;
    const auto consider = [&](double candidate) {
        const double cost = std::abs(candidate - me.aside) + 0.25 * std::abs(candidate);
        if (cost < best && clearLane(candidate)) {
            best = cost;
            lane = candidate;
            found = true;
        }
    };
    consider(0.0);
    for (int g = 0; g < count; ++g) {
        consider(gari[g].aside + kItemClear);
        consider(gari[g].aside - kItemClear);
    }
    if (!found) return false;
    // Into the lane before the nose reaches the first piece, no sharper than a short look ahead allows.
    const double along = std::clamp(first - kGariBehind, me.along + kPassLook, std::max(aim.along, me.along + kPassLook));
    Beside(line, place + static_cast<int>(std::lround(along / DrivingLine::kSpacing)), lane, aimX, aimZ);
    return true;
}

// A slick on the way ahead pushes the aim aside, to pass it on the side away
// from it, if the track leaves room there. A slick only slows: no braking or
// long way round for it.
void PassSlick(const DrivingLine& line, const DriverView& view, int place, double& aimX, double& aimZ) {
    const DriverCarView& car = view.car;
    const LinePoint& here = line.At(place);
    const double fx = std::cos(here.angle), fz = -std::sin(here.angle);
    double nearest = kSlickAhead, slickAside = 0.0;
    bool slick = false;
    for (int i = 0; i < view.thingCount; ++i) {
        const DriverThing& thing = view.things[i];
        if (thing.kind != kSlickThing) continue;
        const double dx = thing.x - car.x, dz = thing.z - car.z;
        const double ahead = dx * fx + dz * fz, aside = dx * -fz + dz * fx;
        if (ahead <= 0 || ahead >= nearest || std::abs(aside) >= kSlickSide) continue;
        nearest = ahead;
        slickAside = aside;
        slick = true;
    }
    if (!slick) return;
    const double shift = (slickAside > 0 ? -1.0 : 1.0) * (kSlickOffset - std::abs(slickAside));
    const double x = aimX + std::sin(here.angle) * shift, z = aimZ + std::cos(here.angle) * shift;
    if (line.Grid().WallDistanceAt(x, z) > DrivingLine::kClearance * 0.6) {
        aimX = x;
        aimZ = z;
    }
}

void Hold(SeatControls& controls, const DriverMemory& memory, int action, bool held) {
    controls.holdFrames[action] = held ? memory.holdFrames[action] + 1 : 0;
}
}  // namespace

DriverStyle StyleOf(SeatDriver level) {
    const int index = static_cast<int>(level);
    if (index >= 0 && index < 4 && overrideStyle[index]) return *overrideStyle[index];
    switch (level) {
        case SeatDriver::ComWeak: return {0.80, 0.74, 40.0, 20.0, kBrakesByHandling, false, 150};
        case SeatDriver::ComMedium: return {0.89, 0.86, 56.0, 20.0, kBrakesByHandling, true, 0};
        default: return {1.0, 1.1, 92.0, 20.0, kBrakesByHandling, true, 0};
    }
}

double BrakesWorthCountingOn(const DriverCarView& car) {
    if (car.brakeRate <= 0.0 || car.brakeRate >= 1.0 || car.accelRate <= 0.0) return 0.0;
    const double brakePerUnit = car.brakeRate / (1.0 - car.brakeRate);
    const double buildUp = car.drag * car.topSpeed / car.accelRate;
    return std::max(0.0, 1.0 - kRegainCost * buildUp * buildUp / brakePerUnit);
}

void OverrideDriverStyle(SeatDriver level, const DriverStyle* style) {
    const int index = static_cast<int>(level);
    if (index >= 0 && index < 4) overrideStyle[index] = style;
}

DriverMemory StartDriverMemory(int seat, int courseIndex) {
    DriverMemory memory;
    // Any non-zero start keeps the generator going; the mixing spreads neighbouring seats apart.
    std::uint32_t seed = 0x9E3779B9u * static_cast<std::uint32_t>(seat + 1) ^ 0x85EBCA6Bu * static_cast<std::uint32_t>(courseIndex + 7);
    memory.randomState = seed != 0 ? seed : 1;
    return memory;
}

// Whether the straight way from the racer to a point passes through the gate,
// its ends stretched a little: a racer aiming past a gate it is not lined up
// for would drive round it.
bool WayCutsGate(const DriverCarView& car, double x, double z, const Gate& gate) {
    constexpr double kStretch = 32.0;
    double ax = gate.a.x, az = gate.a.z, bx = gate.b.x, bz = gate.b.z;
    const double length = std::hypot(bx - ax, bz - az);
    if (length > 0.0) {
        const double ux = (bx - ax) / length * kStretch, uz = (bz - az) / length * kStretch;
        ax -= ux, az -= uz, bx += ux, bz += uz;
    }
    const auto side = [](double px, double pz, double qx, double qz, double rx, double rz) {
        return (qx - px) * (rz - pz) - (qz - pz) * (rx - px);
    };
    const double d1 = side(car.x, car.z, x, z, ax, az), d2 = side(car.x, car.z, x, z, bx, bz);
    const double d3 = side(ax, az, bx, bz, car.x, car.z), d4 = side(ax, az, bx, bz, x, z);
    return (d1 > 0) != (d2 > 0) && (d3 > 0) != (d4 > 0);
}

// Progress is counted towards the next gate along its part of the line; a
// spin or the wait before the start counts neither way.
void WatchProgress(const DriverView& view, int along, DriverMemory& memory) {
    if (memory.progressGate != view.nextGate) {
        // A gate passed: whatever way out was under way has worked.
        memory.progressGate = view.nextGate;
        memory.bestProgress = along;
        memory.stuckFrames = 0;
        memory.recoveryFrames = 0;
        memory.recoveryTries = 0;
        return;
    }
    if (!view.started || view.car.spinFrames > 0) return;
    if (along > memory.bestProgress) {
        // Getting on by a few points more than the last way out reached means it worked.
        if (along > memory.bestProgress + 2 && memory.recoveryFrames == 0) memory.recoveryTries = 0;
        memory.bestProgress = along;
        memory.stuckFrames = 0;
        return;
    }
    // After a way out that did not help, the next is tried sooner.
    const int limit = memory.recoveryTries > 0 ? kStuckLimit / 2 : kStuckLimit;
    if (memory.recoveryFrames > 0 || ++memory.stuckFrames <= limit) return;
    memory.stuckFrames = 0;
    memory.recoveryFrames = kRecoveryFrames;
    ++memory.recoveryTries;
}

// The way out: toward the farthest point a little way on that can be reached
// in a straight line, turned to one side after ways out that failed; turning
// on the spot first, then driving.
void RecoveryControls(const DrivingLine& line, const DriverCarView& car, int from, int along, int lastAlong,
                      double speed, DriverMemory& memory, double& aimAngle, bool& accelerate, bool& brake) {
    --memory.recoveryFrames;
    int target = from + std::min(along + 3, lastAlong);
    bool seen = false;
    for (int k = kRecoveryReach; k >= 1 && !seen; --k) {
        const int i = from + std::min(along + k, lastAlong);
        seen = line.Grid().ClearWay(car.x, car.z, line.At(i).x, line.At(i).z, 0.5);
        if (seen) target = i;
    }
    double wayX = line.At(target).x - car.x, wayZ = line.At(target).z - car.z;
    if (!seen) {
        // Pressed onto a wall's end or into a corner, no piece of line in
        // sight: off the wall first, as much as toward the line.
        const double length = std::hypot(wayX, wayZ);
        double gx, gz;
        line.Grid().WallGradientAt(car.x, car.z, gx, gz);
        if (length > 0.0) {
            wayX = wayX / length + kOffTheWall * gx;
            wayZ = wayZ / length + kOffTheWall * gz;
        }
    }
    const int side = std::max(0, memory.recoveryTries - 1) % static_cast<int>(std::size(kRecoverySides));
    aimAngle = ScreenAngle(wayX, wayZ) + kRecoverySides[side];
    const bool facingOut = std::abs(Wrap(aimAngle - car.heading)) < kFacingOut;
    accelerate = facingOut;
    brake = !facingOut && speed > kTurnSpeed;
}

SeatControls DecideControls(SeatDriver level, const DrivingLine& line, const DriverView& view, DriverMemory& memory) {
    SeatControls controls;
    const DriverCarView& car = view.car;
    const DriverStyle style = StyleOf(level);
    bool accelerate = true, brake = false;

    if (line.Ready()) {
        const double speed = std::hypot(car.vx, car.vz);
        const double travel = speed > 0.5 ? ScreenAngle(car.vx, car.vz) : car.heading;
        int from = 0, count = line.Size();
        const bool byGates = view.nextGate >= 0 && view.nextGate < line.GateCount() && line.GateCount() > 1;
        if (byGates) line.WayTo(view.nextGate, from, count);
        memory.lineIndex = FindPlace(line, car, memory.lineIndex, from, count);
        const int place = memory.lineIndex;
        const int along = line.Wrap(place - from);
        // The aim may look on past the next gate as far as the line goes on
        // from it, but not round the end of a lane the racer has yet to reach.
        const int aimLimit = byGates ? count - 1 - DrivingLine::kWayAhead + line.RunOn(view.nextGate)
                                     : along + line.Size();

        WatchProgress(view, along, memory);
        if (view.started) Slip(style, memory);

        double aimAngle;
        if (memory.recoveryFrames > 0) {
            const int lastAlong = byGates ? count - 1 : along + line.Size();
            RecoveryControls(line, car, from, along, lastAlong, speed, memory, aimAngle, accelerate, brake);
        } else {
            const int lookPoints = static_cast<int>((style.lookBase + kLookPerSpeed * speed) / DrivingLine::kSpacing);
            int aimAlong = std::min(along + std::max(1, lookPoints), aimLimit);
            const int gateAlong = count - 1 - DrivingLine::kWayAhead;
            if (byGates && aimAlong > gateAlong &&
                !WayCutsGate(car, line.At(from + aimAlong).x, line.At(from + aimAlong).z, line.GateAt(view.nextGate)))
                aimAlong = std::max(along + 1, gateAlong);
            const LinePoint& aim = line.At(from + aimAlong);
            double aimX = aim.x, aimZ = aim.z;
            if (!(style.usesItems && FetchPrize(line, view, place, aimX, aimZ)) &&
                !(style.gariSight > 0.0 && PassGari(line, view, style, place, aimX, aimZ)) && style.usesItems)
                PassSlick(line, view, place, aimX, aimZ);
            const double wanted = ScreenAngle(aimX - car.x, aimZ - car.z);
            // Facing far away from the aim (after a spin, at the end of a lane):
            // slow right down and turn nearly on the spot.
            const bool turnAbout = std::abs(Wrap(wanted - car.heading)) > kTurnAbout;
            double lead = 0.0;
            if (speed > 0.5 && !turnAbout) lead = std::clamp(kSlideLead * Wrap(wanted - travel), -kMaxLead, kMaxLead);
            aimAngle = wanted + lead;
            if (Slipping(memory, SlipSteer)) aimAngle += memory.mistakeSteer;

            // A driver who holds back on the straights brakes down to its
            // share of the top speed; one who goes flat out never brakes for
            // being at the top speed (a hair over it, or over it on wasabi):
            // the squid's brakes take off half its speed in a frame.
            const double corner = turnAbout ? kSlowest : CornerSpeed(line, car, place, travel, style);
            const double cruise = style.speedShare < 1.0 ? car.topSpeed * style.speedShare : corner;
            const double allowed = std::min(corner, cruise);
            brake = speed > allowed && !Slipping(memory, SlipLateBrake);
            accelerate = (!brake && speed < allowed + 0.05) || car.throttle < kKeepDrive;
            // Turning about, the drive would only carry it round a circle into
            // the walls; turning on the spot is no standing still.
            if (turnAbout) {
                accelerate = false;
                if (memory.stuckFrames > 0) --memory.stuckFrames;
            }
            if (Slipping(memory, SlipLift)) accelerate = false;
        }
        aimAngle = std::fmod(aimAngle, kFullTurn);
        if (aimAngle < 0) aimAngle += kFullTurn;
        controls.directionActive = true;
        controls.directionAngle = aimAngle;
    }

    Hold(controls, memory, Accelerate, accelerate);
    Hold(controls, memory, Brake, brake);
    for (int action = 0; action < kActionCount; ++action) memory.holdFrames[action] = controls.holdFrames[action];
    return controls;
}
