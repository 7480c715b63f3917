// Seats driven by the computer: their driving line, their controls each frame,
// and where they stand when the race ends before they finish.
#include <algorithm>
#include <cmath>

#include "race/course.h"
#include "race/item.h"

namespace {
// Items on the course plus every slick four soy-sauce trails can leave.
constexpr int kMaxThings = 96;
}  // namespace

bool CCourse::HasComputerRacer() const {
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (IsComputerSeat(seat)) return true;
    return false;
}

void CCourse::PrepareComputerDrivers() {
    for (int seat = 0; seat < kSeatCount; ++seat) race.driverMemory[seat] = StartDriverMemory(seat, RaceCourseNumber(race.courseIndex));
    race.placedByProgress = 0;
    for (int& place : race.progressPlace) place = 0;
    if (HasComputerRacer() && HasCourse(race.courseIndex)) drivingLine.Build(courses[static_cast<std::size_t>(race.courseIndex)]);
}

void CCourse::HandSeatToComputer(int seat, SeatDriver driver) {
    if (seat < 0 || seat >= kSeatCount || !cars[seat] || !IsComputer(driver)) return;
    // With no computer in the race so far, the line may be another course's:
    // it is made from the course alone, so making it now gives every machine the same.
    if (!HasComputerRacer() && HasCourse(race.courseIndex)) drivingLine.Build(courses[static_cast<std::size_t>(race.courseIndex)]);
    race.seatDriver[seat] = driver;
    race.driverMemory[seat] = StartDriverMemory(seat, RaceCourseNumber(race.courseIndex));
}

void CCourse::DriveComputerSeats() {
    if (!HasComputerRacer()) return;
    DriverThing things[kMaxThings];
    int thingCount = 0;
    if (item)
        for (const FieldItem& lying : race.items)
            if (thingCount < kMaxThings) things[thingCount++] = {lying.position.x, lying.position.z, lying.kind};
    for (const Blackhole& slick : race.blackholes)
        if (thingCount < kMaxThings) things[thingCount++] = {slick.position.x, slick.position.z, kSlickThing};

    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!IsComputerSeat(seat)) continue;
        const Car& car = *cars[seat];
        DriverView view;
        view.car = {car.state.position.x, car.state.position.z, car.state.velocity.x, car.state.velocity.z, car.state.heading, car.state.throttle,
                    car.state.spinFrames, car.state.itemKind, car.topSpeed, car.baseTurnRate, car.brakeRate,
                    car.accelRate, car.baseDrag};
        view.started = race.raceStartTime >= 0;
        view.nextGate = NextGate(seat);
        view.things = things;
        view.thingCount = thingCount;
        race.raceInput.seats[seat] = DecideControls(race.seatDriver[seat], drivingLine, view, race.driverMemory[seat]);
    }
}

int CCourse::NextGate(int seat) const {
    const std::vector<bool>& passed = race.gatesPassed[seat];
    std::size_t next = 0;
    while (next < passed.size() && passed[next]) ++next;
    return static_cast<int>(next);
}

double CCourse::DistanceToNextGate(int seat) const {
    const std::vector<Gate>& gates = CurrentCourse().gates;
    const std::size_t next = static_cast<std::size_t>(NextGate(seat));
    if (next >= gates.size() || !cars[seat]) return 0.0;
    const Gate& gate = gates[next];
    const VectorD& p = cars[seat]->state.position;
    const double dx = gate.b.x - gate.a.x, dz = gate.b.z - gate.a.z;
    const double length2 = dx * dx + dz * dz;
    const double t = length2 > 0 ? std::clamp(((p.x - gate.a.x) * dx + (p.z - gate.a.z) * dz) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (gate.a.x + dx * t), p.z - (gate.a.z + dz * t));
}

bool CCourse::AheadInRace(int seat, int other) const {
    if (race.lap[seat] != race.lap[other]) return race.lap[seat] > race.lap[other];
    const auto count = [](const std::vector<bool>& flags) { return std::count(flags.begin(), flags.end(), true); };
    const auto gates = count(race.gatesPassed[seat]), otherGates = count(race.gatesPassed[other]);
    if (gates != otherGates) return gates > otherGates;
    return DistanceToNextGate(seat) < DistanceToNextGate(other);
}

bool CCourse::PlayersAllFinished() const {
    bool anyPlayer = false;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!cars[seat] || IsComputer(race.seatDriver[seat])) continue;
        anyPlayer = true;
        if (!(race.finished & (1u << seat))) return false;
    }
    return anyPlayer;
}

// The computers still running take the places after the players by how far
// they have come; they count as finished from now on, without a time.
void CCourse::PlaceUnfinishedComputers() {
    int order[kSeatCount];
    int count = 0;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (IsComputerSeat(seat) && !(race.finished & (1u << seat))) order[count++] = seat;
    std::stable_sort(order, order + count, [&](int a, int b) { return AheadInRace(a, b); });
    for (int place = 0; place < count; ++place) {
        race.progressPlace[order[place]] = place;
        race.placedByProgress |= 1u << order[place];
        race.finished |= 1u << order[place];
    }
}
