#include "race/race_state.h"

#include <bit>
#include <cstring>

#include "race/course.h"

namespace {
// Word-at-a-time mixing: a few nanoseconds per field, good enough spread that
// any change of any field shows.
class StateHasher {
public:
    void Add(std::uint64_t word) {
        hash_ ^= word * 0x9E3779B97F4A7C15ull;
        hash_ = std::rotl(hash_, 27) * 0xFF51AFD7ED558CCDull + 0x52DCE729ull;
    }
    void Add(int value) { Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value))); }
    void Add(unsigned value) { Add(static_cast<std::uint64_t>(value)); }
    void Add(bool value) { Add(static_cast<std::uint64_t>(value ? 1 : 0)); }
    void Add(double value) { Add(std::bit_cast<std::uint64_t>(value)); }
    void Add(const VectorD& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    std::uint64_t Finish() const {
        std::uint64_t h = hash_;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 29);
    }

private:
    std::uint64_t hash_ = 0x5A524E4554544F31ull;
};

void AddRacer(StateHasher& h, const Car& car) {
    h.Add(car.position);
    h.Add(car.velocity);
    h.Add(car.acceleration);
    h.Add(car.throttle);
    h.Add(car.heading);
    h.Add(car.turnRate);
    h.Add(car.drag);
    h.Add(car.powerBonus);
    h.Add(car.accelFactor);
    h.Add(car.topSpeedFactor);
    h.Add(car.spinFrames);
    h.Add(car.itemKind);
    h.Add(car.itemFrames);
    h.Add(car.IsFreeSteering());
}

RacerState CaptureRacer(const Car& car) {
    RacerState r;
    r.position = car.position;
    r.velocity = car.velocity;
    r.acceleration = car.acceleration;
    r.throttle = car.throttle;
    r.heading = car.heading;
    r.turnRate = car.turnRate;
    r.drag = car.drag;
    r.powerBonus = car.powerBonus;
    r.accelFactor = car.accelFactor;
    r.topSpeedFactor = car.topSpeedFactor;
    r.spinFrames = car.spinFrames;
    r.itemKind = car.itemKind;
    r.itemFrames = car.itemFrames;
    r.freeSteering = car.IsFreeSteering();
    r.placedPosition = car.placedPosition;
    r.placedHeading = car.placedHeading;
    return r;
}

void RestoreRacer(Car& car, const RacerState& r) {
    // The collision part first, where the saved race had last placed it.
    car.position = r.placedPosition;
    car.heading = r.placedHeading;
    car.PlaceModel();
    car.position = r.position;
    car.velocity = r.velocity;
    car.acceleration = r.acceleration;
    car.throttle = r.throttle;
    car.heading = r.heading;
    car.turnRate = r.turnRate;
    car.drag = r.drag;
    car.powerBonus = r.powerBonus;
    car.accelFactor = r.accelFactor;
    car.topSpeedFactor = r.topSpeedFactor;
    car.spinFrames = r.spinFrames;
    car.itemKind = r.itemKind;
    car.itemFrames = r.itemFrames;
    car.SetFreeSteering(r.freeSteering);
}
}  // namespace

std::uint64_t HashRaceState(const CCourse& course) {
    StateHasher h;
    // finishFlashFrames is left out: it only times the finish's flash, and
    // recorded races hold hashes made without it.
    h.Add(PhaseHashCode(course.phase));
    h.Add(course.courseIndex);
    h.Add(course.lapCount);
    h.Add(course.random.State());
    h.Add(course.endCounter);
    h.Add(course.countdownFrames);
    h.Add(course.abortHoldFrames);
    h.Add(course.backgroundFrame);
    h.Add(course.backgroundTicks);
    h.Add(course.raceStartTime);
    h.Add(course.raceTime);
    h.Add(course.finished);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        h.Add(course.sushiType[seat]);
        h.Add(course.lap[seat]);
        h.Add(course.totalTime[seat]);
        std::uint64_t gates = course.gatesPassed[seat].size();
        for (std::size_t g = 0; g < course.gatesPassed[seat].size(); ++g)
            if (course.gatesPassed[seat][g]) gates ^= std::rotl(std::uint64_t{1}, static_cast<int>(g % 56) + 8);
        h.Add(gates);
        for (int time : course.lapTimes[seat]) h.Add(time);
        if (course.cars[seat]) AddRacer(h, *course.cars[seat]);
    }
    // What the computer drivers remember, and the places of unfinished computers.
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const DriverMemory& m = course.driverMemory[seat];
        h.Add(static_cast<int>(course.seatDriver[seat]));
        h.Add(m.lineIndex);
        h.Add(m.stuckFrames);
        h.Add(m.recoveryFrames);
        h.Add(m.mistakeFrames);
        h.Add(m.mistakeKind);
        h.Add(m.mistakeSteer);
        h.Add(static_cast<unsigned>(m.randomState));
        for (int held : m.holdFrames) h.Add(held);
        // Only a computer's progress is counted, so races of players hash as they always did.
        if (IsComputer(course.seatDriver[seat])) {
            h.Add(m.progressGate);
            h.Add(m.bestProgress);
            h.Add(m.recoveryTries);
        }
        h.Add(course.progressPlace[seat]);
    }
    h.Add(course.placedByProgress);
    h.Add(static_cast<std::uint64_t>(course.blackholes.size()));
    for (const Blackhole& slick : course.blackholes) {
        h.Add(slick.position);
        h.Add(slick.life);
    }
    h.Add(static_cast<std::uint64_t>(course.ikuraBalls.size()));
    for (const IkuraBall& ball : course.ikuraBalls) {
        h.Add(ball.position);
        h.Add(ball.target);
        h.Add(ball.frames);
    }
    h.Add(course.spawnTimer);
    h.Add(static_cast<std::uint64_t>(course.items.size()));
    for (const FieldItem& item : course.items) {
        h.Add(item.kind);
        h.Add(item.position);
        h.Add(item.life);
    }
    return h.Finish();
}

namespace {
// Every field the race keeps besides its racers and their sushi, paired with
// where a RaceState keeps it. Capture and
// restore walk this one list in opposite directions, so they cannot drift apart.
template <typename Course, typename State, typename Copy>
void ForEachRaceField(Course& course, State& s, Copy copy) {
    copy(course.phase, s.phase);
    copy(course.courseIndex, s.courseIndex);
    copy(course.lapCount, s.lapCount);
    copy(course.raceSeed, s.raceSeed);
    copy(course.random, s.random);
    copy(course.endCounter, s.endCounter);
    copy(course.countdownFrames, s.countdownFrames);
    copy(course.abortHoldFrames, s.abortHoldFrames);
    copy(course.finishFlashFrames, s.finishFlashFrames);
    copy(course.backgroundFrame, s.backgroundFrame);
    copy(course.backgroundTicks, s.backgroundTicks);
    copy(course.raceStartTime, s.raceStartTime);
    copy(course.raceTime, s.raceTime);
    copy(course.raceInput, s.lastInput);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        copy(course.lap[seat], s.lap[seat]);
        copy(course.gatesPassed[seat], s.gatesPassed[seat]);
        copy(course.lapTimes[seat], s.lapTimes[seat]);
        copy(course.totalTime[seat], s.totalTime[seat]);
        copy(course.seatDriver[seat], s.seatDriver[seat]);
        copy(course.driverMemory[seat], s.driverMemory[seat]);
        copy(course.progressPlace[seat], s.progressPlace[seat]);
    }
    copy(course.finished, s.finished);
    copy(course.placedByProgress, s.placedByProgress);
    copy(course.blackholes, s.blackholes);
    copy(course.ikuraBalls, s.ikuraBalls);
    copy(course.items, s.items);
    copy(course.spawnTimer, s.spawnTimer);
}
}  // namespace

void CaptureRaceState(const CCourse& course, RaceState& into) {
    // Assignment keeps the vectors' room, so capturing into the same state
    // again allocates nothing once it has grown.
    const auto keep = [](const auto& live, auto& kept) { kept = live; };
    ForEachRaceField(course, into, keep);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        into.sushiType[seat] = course.sushiType[seat];
        if (course.cars[seat]) into.racers[seat] = CaptureRacer(*course.cars[seat]);
    }
}

RaceState CaptureRaceState(const CCourse& course) {
    RaceState s;
    CaptureRaceState(course, s);
    return s;
}

void RestoreRaceState(CCourse& course, const RaceState& s) {
    const auto put = [](auto& live, const auto& kept) { live = kept; };
    course.SelectCourse(s.courseIndex);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (course.sushiType[seat] != s.sushiType[seat] || !course.cars[seat] != (s.sushiType[seat] < 0))
            course.SetRacer(s.sushiType[seat], seat);
        if (course.cars[seat]) RestoreRacer(*course.cars[seat], s.racers[seat]);
    }
    ForEachRaceField(course, s, put);
}
