// The race from the countdown to the results: the per-frame update of the
// racers and the course, lap counting, finishing and leaving.
#include <algorithm>

#include "input/input.h"
#include "input/input_action.h"
#include "media/music.h"
#include "race/course.h"
#include "race/item.h"
#include "platform/render/graphics.h"

namespace {
// The countdown beats every half second; the start signal is its fourth beat
// and the race proper begins half a second later.
constexpr int kBeatFrames = 30;
constexpr int kStartSignalBeat = 3;
constexpr int kRacingBeat = 4;
constexpr int kStartSignalFrame = kStartSignalBeat * kBeatFrames;

// The garden's six water pictures make a one-second ripple at six frames a
// second; slower looks like a slideshow, faster like boiling.
constexpr int kFramesPerBackground = 10;

// Delete must be held for more than a second to leave; then the screen fades
// out over two seconds.
constexpr int kLeaveHoldFrames = 60;
constexpr int kLeaving = 100;
constexpr int kLeaveFadeFrames = 120;
constexpr int kResultDelayFrames = 200;

constexpr int kFinishFlashFrames = 5;
constexpr unsigned kAllSeatsFinished = (1u << kSeatCount) - 1;
}  // namespace

int CCourse::StartRace() {
    race.random.Seed(race.raceSeed);
    race.phase = RacePhase::Countdown;
    race.raceStartTime = -1;
    race.raceTime = -1;
    race.endCounter = -1;
    race.countdownFrames = -1;
    race.finishFlashFrames = 0;
    race.abortHoldFrames = 0;
    playersChoseToLeave = false;
    // A new race shows its course's first background, whatever the last race left.
    race.backgroundFrame = 0;
    race.backgroundTicks = 0;

    const std::size_t gateTotal = HasCourse(race.courseIndex) ? courses[static_cast<std::size_t>(race.courseIndex)].gates.size() : 0;
    race.finished = 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        race.lap[seat] = 1;
        race.gatesPassed[seat].assign(gateTotal, false);
        if (!cars[seat]) race.finished |= 1u << seat;
        race.lapTimes[seat].assign(race.lapCount, NoTime);
        race.totalTime[seat] = NoTime;
    }

    if (item) {
        race.items.clear();
        race.items.reserve(8);
        race.spawnTimer = race.random.UpTo(30) + 135;
    }
    race.blackholes.clear();
    race.ikuraBalls.clear();
    // Room for the busiest race up front, so no frame of it waits on the heap:
    // four soy-sauce trails of twelve slicks, a volley of roe from every seat.
    race.blackholes.reserve(64);
    race.ikuraBalls.reserve(16);
    PrepareBackgrounds();
    PrepareComputerDrivers();
    for (RaceListener* listener : listeners) listener->RaceStarted(*this);
    return 0;
}

// An animated background shows a new picture every few frames of the
// countdown; decoding them all now keeps those frames smooth. The other
// courses' backgrounds, and the course page's pictures, let their textures go
// first: memory stays at what one course needs, however many are raced.
void CCourse::PrepareBackgrounds() {
    if (!HasCourse(race.courseIndex)) return;
    for (int other = 0; other < CourseCount(); ++other) {
        const CourseData& course = courses[static_cast<std::size_t>(other)];
        ReleaseImagePixels(course.picture);
        if (other == race.courseIndex) continue;
        for (std::uint32_t i = 0; i < course.backgroundCount; ++i) ReleaseImagePixels(course.backgrounds[i]);
    }
    const CourseData& course = courses[static_cast<std::size_t>(race.courseIndex)];
    // An animated background's frames share one texture, changed only where
    // they differ as the frames turn.
    if (course.backgroundCount > 1 &&
        ShareImageFrames(std::vector<int>(course.backgrounds.get(), course.backgrounds.get() + course.backgroundCount)) == 0)
        return;
    // Each is decoded while the one before goes up: two at a time at most.
    if (course.backgroundCount > 0) DecodeImageAhead(course.backgrounds[0]);
    for (std::uint32_t i = 0; i < course.backgroundCount; ++i) {
        if (i + 1 < course.backgroundCount) DecodeImageAhead(course.backgrounds[i + 1]);
        PrepareImage(course.backgrounds[i]);
    }
}

const RaceEvents& CCourse::UpdateRace() { return StepRace(CollectRaceInput()); }

RaceInputFrame CCourse::CollectRaceInput() const {
    RaceInputFrame frame;
    frame.clockMs = raceClock.Now();
    if (!input) return frame;
    frame.leaveChosen = playersChoseToLeave;
    frame.leaveHeld = input->IsKeyDown(kKeyDelete) || input->LeaveButtonHeld();
    for (int seat = 0; seat < kSeatCount; ++seat) frame.seats[seat] = input->SeatControlsOf(seat);
    return frame;
}

const RaceEvents& CCourse::StepRace(const RaceInputFrame& frame) {
    events.Clear();
    race.raceInput = frame;
    if (!HasCourse(race.courseIndex)) return events;
    // A finish's flash shows for the frame it happened in and the four after it.
    if (race.finishFlashFrames > 0) race.finishFlashFrames -= 1;
    AdvanceBackground();

    // Computer seats decide from the race as it stands before anyone moves,
    // and their controls replace whatever the frame carried for them.
    DriveComputerSeats();
    const CourseData& course = courses[static_cast<std::size_t>(race.courseIndex)];
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!cars[seat]) continue;
        Car& car = *cars[seat];
        if (race.countdownFrames >= kStartSignalFrame) car.Control(race.raceInput.seats[seat]);
        car.state.drag = car.baseDrag;
        car.state.powerBonus = 1.0;
        car.state.accelFactor = 1.0;
        car.state.topSpeedFactor = 1.0;
        car.ApplySlowZones(course.slowZones, race.blackholes);
        if (item) car.UpdateItem(race.items);
        car.Move(course.walls);
        CountGate(seat, car.TouchedGate(course.gates));
    }

    if (item) item->Update();
    AgeBlackholes();
    FlyIkuraBalls();

    switch (race.phase) {
        case RacePhase::Countdown:
            // Leaving from the pause menu during the countdown stops it and fades out.
            if (race.raceInput.leaveChosen || LeaveUnderWay()) {
                LeaveStep();
                break;
            }
            race.countdownFrames += 1;
            if (race.countdownFrames % kBeatFrames == 0) {
                const int beat = race.countdownFrames / kBeatFrames;
                if (beat == kStartSignalBeat) {
                    race.raceStartTime = race.raceInput.clockMs;
                    events.Effect(StartSignalSound);
                } else if (beat == kRacingBeat) {
                    race.phase = RacePhase::Racing;
                } else {
                    events.Effect(CountdownBeatSound);
                }
            }
            break;
        case RacePhase::Racing:
            FinishStep();
            LeaveStep();
            break;
        case RacePhase::Finished:
            race.endCounter += 1;
            if (race.endCounter >= kResultDelayFrames) {
                race.phase = RacePhase::Results;
                FinalizeRace();
            }
            break;
        default:
            break;
    }

    if (race.raceStartTime >= 0) race.raceTime = race.raceInput.clockMs - race.raceStartTime;
    for (RaceListener* listener : listeners) listener->RaceStepped(*this, frame);
    return events;
}

void CCourse::AdvanceBackground() {
    const CourseData& course = courses[static_cast<std::size_t>(race.courseIndex)];
    if (course.backgroundCount <= 1 || race.raceTime < 0) return;
    if (++race.backgroundTicks < kFramesPerBackground) return;
    race.backgroundTicks = 0;
    race.backgroundFrame = (race.backgroundFrame + 1) % static_cast<int>(course.backgroundCount);
}

void CCourse::CountGate(int seat, int gate) {
    if (seat < 0 || seat >= kSeatCount) return;
    std::vector<bool>& passed = race.gatesPassed[seat];
    // A lap counts once per pass through its last gate. With more gates the
    // one before the last must be passed again first; a lone gate both ends
    // a lap and begins the next, so its flag stays set from the lap it
    // counted until the racer has left it.
    const bool loneGate = passed.size() == 1;
    if (loneGate && passed[0] && gate != 0) passed[0] = false;
    if (gate < 0 || gate >= static_cast<int>(passed.size())) return;
    if (loneGate && passed[0]) return;
    // Gates count only in order: each needs the one before it.
    if (gate != 0 && !passed[gate - 1]) return;
    passed[gate] = true;
    if (!std::all_of(passed.begin(), passed.end(), [](bool flag) { return flag; })) return;

    if (!loneGate) std::fill(passed.begin(), passed.end(), false);
    const std::size_t lapIndex = race.lap[seat] - 1;
    if (!(race.finished & (1u << seat)) && lapIndex < race.lapTimes[seat].size()) race.lapTimes[seat][lapIndex] = race.raceTime;
    race.lap[seat] += 1;
}

void CCourse::FinishStep() {
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const unsigned bit = 1u << seat;
        if (!cars[seat] || (race.finished & bit) || race.lap[seat] <= race.lapCount) continue;
        events.Effect(race.finished == 0 ? FirstFinishSound : LaterFinishSound);
        race.finishFlashFrames = kFinishFlashFrames;
        race.finished |= bit;
    }
    if (race.finished == kAllSeatsFinished) {
        race.phase = RacePhase::Finished;
    } else if (PlayersAllFinished()) {
        // The players are home: the computers still driving are placed by how far they got.
        PlaceUnfinishedComputers();
        race.phase = RacePhase::Finished;
    }
}

bool CCourse::LeaveUnderWay() const { return race.abortHoldFrames == kLeaving; }

void CCourse::LeaveStep() {
    if (race.abortHoldFrames > kLeaveHoldFrames || race.raceInput.leaveChosen) {
        race.abortHoldFrames = kLeaving;
    } else if (race.raceInput.leaveHeld) {
        race.abortHoldFrames += 1;
    } else {
        race.abortHoldFrames = 0;
    }
    if (race.abortHoldFrames != kLeaving) return;
    race.endCounter += 1;
    if (race.endCounter >= kLeaveFadeFrames) race.phase = RacePhase::Left;
}

int CCourse::FinalizeRace() {
    for (int seat = 0; seat < kSeatCount; ++seat) {
        std::vector<int>& times = race.lapTimes[seat];
        if (!cars[seat] || times.empty() || (race.placedByProgress & (1u << seat))) continue;
        // The lap table holds race times at each lap's end; turn them into lap durations.
        race.totalTime[seat] = times.back();
        for (std::size_t k = times.size() - 1; k >= 1; --k) times[k] -= times[k - 1];
    }

    // A replay shows a race already run: its laps were weighed then. A
    // network race weighs them once every machine agrees the race is over.
    if (replaying || recordsLater) return 0;
    unsigned players = 0;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (!IsComputerSeat(seat)) players |= 1u << seat;
    KeepRecords(players);
    return 0;
}

void CCourse::KeepRecords(unsigned seats) {
    LoadBestLaps();
    // Only the players' laps can become the course's record.
    int fastestLap = NoTime;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!(seats & (1u << seat)) || IsComputerSeat(seat)) continue;
        const std::vector<int>& times = race.lapTimes[seat];
        for (std::size_t k = 0; k < times.size() && k < race.lapCount; ++k) fastestLap = std::min(fastestLap, times[k]);
    }
    int& record = courses[static_cast<std::size_t>(race.courseIndex)].bestLap;
    if (fastestLap < record) record = fastestLap;
    SaveBestLaps();
}
