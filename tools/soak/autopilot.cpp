#include "autopilot.h"

#include <cmath>
#include <numbers>

#include "input/input.h"
#include "platform/devices/input_devices.h"
#include "race/course.h"

namespace {
// The gate a seat must cross next: the first one whose flag is still clear.
int NextGate(const CCourse& course, int seat) {
    const std::vector<bool>& passed = course.race.gatesPassed[seat];
    for (std::size_t g = 0; g < passed.size(); ++g)
        if (!passed[g]) return static_cast<int>(g);
    return 0;
}

bool SegmentsCross(double ax, double az, double bx, double bz, const IntPoint2& c, const IntPoint2& d) {
    auto side = [](double px, double pz, double qx, double qz, double rx, double rz) {
        return (qx - px) * (rz - pz) - (qz - pz) * (rx - px);
    };
    const double d1 = side(ax, az, bx, bz, c.x, c.z), d2 = side(ax, az, bx, bz, d.x, d.z);
    const double d3 = side(c.x, c.z, d.x, d.z, ax, az), d4 = side(c.x, c.z, d.x, d.z, bx, bz);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Whether the straight line from the racer to a point stays clear of walls.
bool InSight(const CourseData& data, double fromX, double fromZ, double toX, double toZ) {
    for (const auto& wall : data.walls)
        for (std::size_t i = 0; i < wall.size(); ++i)
            if (SegmentsCross(fromX, fromZ, toX, toZ, wall[i], wall[(i + 1) % wall.size()])) return false;
    return true;
}

VectorD GateMiddle(const CourseData& data, std::size_t gate) {
    const Gate& g = data.gates[gate % data.gates.size()];
    return {(g.a.x + g.b.x) / 2.0, 0.0, (g.a.z + g.b.z) / 2.0};
}

// The middle of the next gate when the racer can see it; otherwise the
// farthest point it can see on the way there from the gate before, or a
// visible point of the next gate itself (after a bump off the line).
VectorD ChooseTarget(const CourseData& data, std::size_t next, double x, double z) {
    const std::size_t count = data.gates.size();
    const VectorD previous = GateMiddle(data, next + count - 1), middle = GateMiddle(data, next);
    if (InSight(data, x, z, middle.x, middle.z)) return middle;
    for (double t = 0.875; t > 0.0; t -= 0.125) {
        const VectorD p = previous + (middle - previous) * t;
        if (InSight(data, x, z, p.x, p.z)) return p;
    }
    const Gate& g = data.gates[next];
    for (double t : {0.3, 0.7, 0.15, 0.85}) {
        const VectorD p{g.a.x + (g.b.x - g.a.x) * t, 0.0, g.a.z + (g.b.z - g.a.z) * t};
        if (InSight(data, x, z, p.x, p.z)) return p;
    }
    return middle;
}

double AngleBetween(double a, double b) {
    double difference = std::fmod(a - b, 2 * std::numbers::pi);
    if (difference < -std::numbers::pi) difference += 2 * std::numbers::pi;
    if (difference > std::numbers::pi) difference -= 2 * std::numbers::pi;
    return std::abs(difference);
}
}  // namespace

bool OnTrack(const CourseData& course, const VectorD& p) {
    bool inside = false;
    for (const auto& outline : course.walls)
        for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            const IntPoint2 &a = outline[i], &b = outline[j];
            if ((a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / double(b.z - a.z) + a.x)
                inside = !inside;
        }
    return inside;
}

PadState AutopilotPad(int seat) {
    const CCourse* course = CCourse::GetInstance();
    const CInput* input = CInput::GetInstance();
    PadState pad;
    if (!course || !input || seat < 0 || seat >= kSeatCount) return pad;
    const Car* car = course->cars[seat].get();
    const CourseData& data = course->CurrentCourse();
    if (car && !data.gates.empty()) {
        const VectorD target = ChooseTarget(data, NextGate(*course, seat), car->state.position.x, car->state.position.z);
        const double targetX = target.x, targetZ = target.z;
        // Screen angles: 0 right, pi/2 down; world +z is up the screen.
        const double angle = std::atan2(-(targetZ - car->state.position.z), targetX - car->state.position.x);
        if (car->IsFreeSteering()) {
            pad.x = static_cast<int>(std::cos(angle) * 1000);
            pad.y = static_cast<int>(std::sin(angle) * 1000);
        } else {
            // Like a wheel: right turns clockwise, that is towards a larger heading.
            const double turn = std::remainder(angle - car->state.heading, 2 * std::numbers::pi);
            if (std::abs(turn) > 0.05) pad.x = turn > 0 ? 1000 : -1000;
        }
        const double speed = std::hypot(car->state.velocity.x, car->state.velocity.z);
        const bool sharpTurn = AngleBetween(angle, std::fmod(car->state.heading, 2 * std::numbers::pi)) > 1.2;
        pad.buttons[input->padButtonBindings[seat][0] & 31] = 0x80;
        if (sharpTurn && speed > 3.0) pad.buttons[input->padButtonBindings[seat][1] & 31] = 0x80;
    }
    return pad;
}

void SteerSeatWithAutopilot(int seat) {
    CInput* input = CInput::GetInstance();
    if (!input || seat < 0 || seat >= kSeatCount) return;
    input->SetDevice(seat, Pad);
    SetScriptedPad(seat + 1, AutopilotPad(seat));
}

void ReleaseAutopilotPads() {
    for (int pad = 1; pad <= 4; ++pad) ClearScriptedPad(pad);
}
