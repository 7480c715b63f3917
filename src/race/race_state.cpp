#include "race/race_state.h"

#include <bit>
#include <cstring>

#include "race/course_list.h"
#include "racer/sushi_type.h"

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

void AddRacer(StateHasher& h, const RacerState& racer) {
    h.Add(racer.position);
    h.Add(racer.velocity);
    h.Add(racer.acceleration);
    h.Add(racer.throttle);
    h.Add(racer.heading);
    h.Add(racer.turnRate);
    h.Add(racer.drag);
    h.Add(racer.powerBonus);
    h.Add(racer.accelFactor);
    h.Add(racer.topSpeedFactor);
    h.Add(racer.spinFrames);
    h.Add(racer.itemKind);
    h.Add(racer.itemFrames);
    h.Add(racer.freeSteering);
}
}  // namespace

std::uint64_t HashRaceState(const RaceState& race) {
    StateHasher h;
    // Every field, in an order recorded races rely on, except: raceSeed (the
    // generator's state stands for it), finishFlashFrames (it only times the
    // finish's flash), raceInput (the frame stepped, kept only so the next
    // frame's hold counts follow on), the racers' placed positions and bumps
    // (they follow from the rest). Recorded races hold hashes made without them.
    h.Add(PhaseHashCode(race.phase));
    h.Add(RaceCourseNumber(race.courseIndex));
    h.Add(race.lapCount);
    h.Add(race.random.State());
    h.Add(race.endCounter);
    h.Add(race.countdownFrames);
    h.Add(race.abortHoldFrames);
    h.Add(race.backgroundFrame);
    h.Add(race.backgroundTicks);
    h.Add(race.raceStartTime);
    h.Add(race.raceTime);
    h.Add(race.finished);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        h.Add(race.sushiType[seat]);
        h.Add(race.lap[seat]);
        h.Add(race.totalTime[seat]);
        std::uint64_t gates = race.gatesPassed[seat].size();
        for (std::size_t g = 0; g < race.gatesPassed[seat].size(); ++g)
            if (race.gatesPassed[seat][g]) gates ^= std::rotl(std::uint64_t{1}, static_cast<int>(g % 56) + 8);
        h.Add(gates);
        for (int time : race.lapTimes[seat]) h.Add(time);
        if (race.sushiType[seat] != NoSushi) AddRacer(h, race.racers[seat]);
    }
    // What the computer drivers remember, and the places of unfinished computers.
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const DriverMemory& m = race.driverMemory[seat];
        h.Add(static_cast<int>(race.seatDriver[seat]));
        h.Add(m.lineIndex);
        h.Add(m.stuckFrames);
        h.Add(m.recoveryFrames);
        h.Add(m.mistakeFrames);
        h.Add(m.mistakeKind);
        h.Add(m.mistakeSteer);
        h.Add(static_cast<unsigned>(m.randomState));
        for (int held : m.holdFrames) h.Add(held);
        // Only a computer's progress is counted, so races of players hash as they always did.
        if (IsComputer(race.seatDriver[seat])) {
            h.Add(m.progressGate);
            h.Add(m.bestProgress);
            h.Add(m.recoveryTries);
        }
        h.Add(race.progressPlace[seat]);
    }
    h.Add(race.placedByProgress);
    h.Add(static_cast<std::uint64_t>(race.blackholes.size()));
    for (const Blackhole& slick : race.blackholes) {
        h.Add(slick.position);
        h.Add(slick.life);
    }
    h.Add(static_cast<std::uint64_t>(race.ikuraBalls.size()));
    for (const IkuraBall& ball : race.ikuraBalls) {
        h.Add(ball.position);
        h.Add(ball.target);
        h.Add(ball.frames);
    }
    h.Add(race.spawnTimer);
    h.Add(static_cast<std::uint64_t>(race.items.size()));
    for (const FieldItem& item : race.items) {
        h.Add(item.kind);
        h.Add(item.position);
        h.Add(item.life);
    }
    return h.Finish();
}

