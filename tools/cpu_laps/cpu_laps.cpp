// Lap times of the computer racers, headless.
//   zarnetto_cpu_laps [races] [laps]
//   zarnetto_cpu_laps 0 0 search|strong [course] [sushi]
//   zarnetto_cpu_laps [races] [laps] family [size] [kind]
// For every course and level: a race of four computer racers of that level
// (tuna, salmon, squid, octopus), repeated with race seeds 1..races; prints
// the mean lap time of each sushi and of the field, and how long racers stood
// stuck. "search": the fastest lap of each sushi alone on each course that a
// search over the driver's settings finds, beside the strong driver's own;
// "strong": the strong driver's own only. "family": the same table on the
// courses made in code (course_family.h) at the given size, with the most
// seconds a racer went without passing a gate, its frames on slow ground and
// spinning and the gari it took per lap, and the gate-steering autopilot's
// laps beside the computers'; with a kind (e.g. "crossing"), that kind of
// course only. After each row: the race
// seed, sushi and gate of the longest drive without a gate, and how much of
// it the racer spent spinning (gari, roe).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game.h"
#include "autopilot.h"
#include "course_family.h"
#include "input/input.h"
#include "menu/scene_state.h"
#include "cpu/computer_driver.h"
#include "media_folder.h"
#include "platform/call_log.h"
#include "platform/random.h"
#include "platform/system.h"
#include "race/course.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kLevelNames[] = {"", "weak", "medium", "strong"};
constexpr const char* kSushiNames[] = {"tuna", "salmon", "squid", "octopus"};
// A course's file name without its folder, e.g. "O-lane.scsd".
const char* CourseLabel(int c) { return std::strrchr(kShippedCourses[c].file, '/') + 1; }
double lastStrongField = 0;  // the family table's 強 field, for the rows below it

struct RaceResult {
    int lapSum[kSeatCount] = {};  // ms over all laps of the seat
    int lapCount[kSeatCount] = {};
    int bestLap[kSeatCount] = {NoTime, NoTime, NoTime, NoTime};
    int longestStuck = 0;  // frames
    int longestWithoutGate = 0;  // frames a racer drove on without passing a gate
    int worstSeat = -1, worstGate = -1;  // who drove it, toward which gate
    int worstSpin = 0;                   // of those frames, how many it spun
    int slowFrames = 0;          // frames racers spent on slow ground
    int spinFrames = 0;          // frames racers spent spinning
    int gariTaken = 0;           // gari the racers drove over
    int unfinishedRacers = 0;
    bool finished = false;
};

// Gates passed so far, laps included: it grows by one at every gate.
long GatesSoFar(const CCourse& course, int seat) {
    const std::vector<bool>& passed = course.race.gatesPassed[seat];
    return static_cast<long>(course.race.lap[seat]) * static_cast<long>(passed.size()) +
           std::count(passed.begin(), passed.end(), true);
}

// The seats' controls from the gate-steering autopilot, through a pad as a player's.
void AutopilotControls(RaceInputFrame& input) {
    for (int seat = 0; seat < kSeatCount; ++seat) SteerSeatWithAutopilot(seat);
    CInput& devices = *CInput::GetInstance();
    devices.Update();
    for (int seat = 0; seat < kSeatCount; ++seat) input.seats[seat] = devices.SeatControlsOf(seat);
}

// One race from the set-up to the results, stepped with a clock of 60 frames a second.
RaceResult RunRace(CCourse& course, int maxFrames, bool autopilot = false) {
    RaceResult result;
    sceneState = RaceCountdown;
    course.StartRace();
    int stuck[kSeatCount] = {}, sinceGate[kSeatCount] = {}, spinSinceGate[kSeatCount] = {};
    int effect[kSeatCount] = {-1, -1, -1, -1};
    long gates[kSeatCount] = {};
    for (int frame = 0; frame < maxFrames && course.race.phase != RacePhase::Results; ++frame) {
        RaceInputFrame input;
        input.clockMs = frame * 1000 / 60;
        if (autopilot) AutopilotControls(input);
        course.StepRace(input);
        for (int seat = 0; seat < kSeatCount; ++seat) {
            if (!course.cars[seat] || course.race.raceStartTime < 0 || (course.race.finished >> seat & 1)) continue;
            const Car& car = *course.cars[seat];
            const bool standing = std::hypot(car.state.velocity.x, car.state.velocity.z) < 0.5 && car.state.spinFrames <= 0;
            stuck[seat] = standing ? stuck[seat] + 1 : 0;
            result.longestStuck = std::max(result.longestStuck, stuck[seat]);
            const long now = GatesSoFar(course, seat);
            sinceGate[seat] = now != gates[seat] ? 0 : sinceGate[seat] + 1;
            spinSinceGate[seat] = now != gates[seat] ? 0 : spinSinceGate[seat] + (car.state.spinFrames > 0);
            gates[seat] = now;
            if (sinceGate[seat] > result.longestWithoutGate) {
                result.longestWithoutGate = sinceGate[seat];
                result.worstSeat = seat;
                result.worstGate = course.NextGate(seat);
                result.worstSpin = spinSinceGate[seat];
            }
            // The race multiplies the drag on slow ground (or a slick) tenfold.
            if (car.state.drag > 5.0 * car.baseDrag) ++result.slowFrames;
            if (car.state.spinFrames > 0) ++result.spinFrames;
            if (car.state.itemKind == Gari && effect[seat] != Gari) ++result.gariTaken;
            effect[seat] = car.state.itemKind;
        }
    }
    if (autopilot) ReleaseAutopilotPads();
    result.finished = course.race.phase == RacePhase::Results;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (course.cars[seat] && !(course.race.finished >> seat & 1)) ++result.unfinishedRacers;
    for (int seat = 0; seat < kSeatCount; ++seat)
        for (int ms : course.race.lapTimes[seat])
            if (ms != NoTime && ms > 0) {
                result.lapSum[seat] += ms;
                result.lapCount[seat] += 1;
                result.bestLap[seat] = std::min(result.bestLap[seat], ms);
            }
    return result;
}

void Seat(CCourse& course, int courseIndex, const int (&sushi)[kSeatCount], SeatDriver driver) {
    course.SelectCourse(courseIndex);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course.SetRacer(sushi[seat], seat);
        course.race.seatDriver[seat] = driver;
    }
}

void LevelTable(CCourse& course, int races, unsigned laps) {
    std::printf("mean lap (s) over %d races of %u laps, four computers of one level\n", races, laps);
    std::printf("%-10s %-7s %7s %7s %7s %7s %7s %9s %s\n", "course", "level", "tuna", "salmon", "squid", "octopus",
                "field", "unfinish", "stuck(max frames)");
    for (int c = 0; c < kShippedCourseCount; ++c)
        for (int level = 3; level >= 1; --level) {
            double sum[kSeatCount] = {};
            int count[kSeatCount] = {};
            int unfinished = 0, stuck = 0;
            for (int seed = 1; seed <= races; ++seed) {
                course.race.lapCount = laps;
                Seat(course, c, {Tuna, Salmon, Squid, Octopus}, static_cast<SeatDriver>(level));
                course.race.raceSeed = static_cast<std::uint32_t>(seed);  // the race seeds its generator with it
                const RaceResult r = RunRace(course, 60 * 60 * 3);
                unfinished += !r.finished;
                stuck = std::max(stuck, r.longestStuck);
                for (int seat = 0; seat < kSeatCount; ++seat) {
                    sum[seat] += r.lapSum[seat];
                    count[seat] += r.lapCount[seat];
                }
            }
            double all = 0;
            int allCount = 0;
            std::printf("%-10s %-7s", CourseLabel(c), kLevelNames[level]);
            for (int seat = 0; seat < kSeatCount; ++seat) {
                std::printf(" %7.2f", count[seat] ? sum[seat] / count[seat] / 1000.0 : 0.0);
                all += sum[seat];
                allCount += count[seat];
            }
            std::printf(" %7.2f %9d %d\n", allCount ? all / allCount / 1000.0 : 0.0, unfinished, stuck);
            std::fflush(stdout);
        }
}

// Four racers of one level, or four on the autopilot (Player), on course 0
// with seeds 1..races: one row of the family table.
void FamilyRow(CCourse& course, const char* name, int races, unsigned laps, SeatDriver driver, double strongField) {
    double sum[kSeatCount] = {};
    int count[kSeatCount] = {};
    int unfinished = 0, withoutGate = 0, worstSeed = 0;
    RaceResult worst;
    long slow = 0, spin = 0, gari = 0;
    for (int seed = 1; seed <= races; ++seed) {
        course.race.lapCount = laps;
        Seat(course, 0, {Tuna, Salmon, Squid, Octopus}, driver);
        course.race.raceSeed = static_cast<std::uint32_t>(seed);
        const RaceResult r = RunRace(course, 60 * 60 * 3, driver == SeatDriver::Player);
        unfinished += r.unfinishedRacers;
        if (r.longestWithoutGate > withoutGate) {
            withoutGate = r.longestWithoutGate;
            worstSeed = seed;
            worst = r;
        }
        slow += r.slowFrames;
        spin += r.spinFrames;
        gari += r.gariTaken;
        for (int seat = 0; seat < kSeatCount; ++seat) {
            sum[seat] += r.lapSum[seat];
            count[seat] += r.lapCount[seat];
        }
    }
    double all = 0;
    int allCount = 0;
    std::printf("%-14s %-9s", name, driver == SeatDriver::Player ? "autopilot" : kLevelNames[static_cast<int>(driver)]);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        std::printf(" %7.2f", count[seat] ? sum[seat] / count[seat] / 1000.0 : 0.0);
        all += sum[seat];
        allCount += count[seat];
    }
    const double field = allCount ? all / allCount / 1000.0 : 0.0;
    std::printf(" %7.2f", field);
    if (strongField > 0 && field > 0) std::printf(" %+6.0f%%", (field / strongField - 1.0) * 100.0);
    else std::printf(" %7s", "");
    std::printf(" %5d/%-4d %6.1f %7.1f %7.1f %7.2f", unfinished, races * kSeatCount, withoutGate / 60.0,
                allCount ? static_cast<double>(slow) / allCount : 0.0, allCount ? static_cast<double>(spin) / allCount : 0.0,
                allCount ? static_cast<double>(gari) / allCount : 0.0);
    if (worstSeed > 0)
        std::printf("  (seed %d, %s to gate %d, spun %.1f s)", worstSeed, kSushiNames[worst.worstSeat], worst.worstGate,
                    worst.worstSpin / 60.0);
    std::printf("\n");
    std::fflush(stdout);
    if (driver == SeatDriver::ComStrong) lastStrongField = field;
}

void FamilyTable(CCourse& course, int races, unsigned laps, double size, const std::string& only) {
    std::printf("\ncourses made in code at size %.2f: mean lap (s) over %d races of %u laps, four racers\n", size,
                races, laps);
    std::printf("%-14s %-9s %7s %7s %7s %7s %7s %7s %10s %6s %7s %7s %7s\n", "course", "level", "tuna", "salmon", "squid",
                "octopus", "field", "vs 強", "unfinished", "no-gate(s)", "slow/lap", "spun/lap", "gari/lap");
    CourseData shipped = std::move(course.courses[0]);
    for (const CourseKind& kind : kCourseFamily) {
        if (!only.empty() && only != kind.name) continue;
        course.courses[0] = kind.make(size);
        course.SelectCourse(0);
        const auto t0 = std::chrono::steady_clock::now();
        course.drivingLine.Build(course.courses[0]);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-14s driving line: %d points, %.1f ms to prepare\n", kind.name, course.drivingLine.Size(), ms);
        lastStrongField = 0;
        for (SeatDriver driver : {SeatDriver::ComStrong, SeatDriver::ComMedium, SeatDriver::ComWeak, SeatDriver::Player})
            FamilyRow(course, kind.name, races, laps, driver, driver == SeatDriver::ComStrong ? 0.0 : lastStrongField);
    }
    course.courses[0] = std::move(shipped);
    course.SelectCourse(0);
}

// The best of three flying laps of one sushi alone on a course (no items),
// driven by the strong driver with the given settings, or its own if null.
int FlyingLap(CCourse& course, int courseIndex, int sushi, const DriverStyle* style) {
    OverrideDriverStyle(SeatDriver::ComStrong, style);
    course.race.lapCount = 3;
    Seat(course, courseIndex, {sushi, NoSushi, NoSushi, NoSushi}, SeatDriver::ComStrong);
    course.race.raceSeed = 1;
    const RaceResult r = RunRace(course, 60 * 60 * 2);
    OverrideDriverStyle(SeatDriver::ComStrong, nullptr);
    return r.bestLap[0];
}

// The share of its brakes the strong driver counts on with this sushi.
double OwnBrakeShare(const CCourse& course, int sushi) {
    const SCarParameter& handling = *course.handling[sushi];
    DriverCarView view;
    view.topSpeed = handling.topSpeed;
    view.brakeRate = handling.brakeRate;
    view.accelRate = handling.accelRate;
    view.drag = handling.drag;
    return BrakesWorthCountingOn(view);
}

// The fastest lap of each sushi alone on each course over a grid of the
// strong driver's settings (how hard it takes corners, how far it looks, how
// much of its brakes it counts on), and the strong driver's own.
void SearchFastestLaps(CCourse& course, int onlyCourse, int onlySushi, bool strongOnly) {
    std::printf("\nfastest lap (s) a search over the driver's settings finds, one racer alone, no items\n");
    std::printf("%-10s %-8s %8s %8s  %s\n", "course", "sushi", "search", "strong", "settings of the fastest");
    const DriverStyle strong = StyleOf(SeatDriver::ComStrong);
    for (int c = 0; c < kShippedCourseCount; ++c) {
        if (onlyCourse >= 0 && c != onlyCourse) continue;
        // No items: a wasabi would make a lap faster than driving can.
        const std::vector<ItemArea> areas = course.courses[c].itemAreas;
        course.courses[c].itemAreas.clear();
        for (int sushi = 0; sushi < kSushiTypeCount; ++sushi) {
            if (onlySushi >= 0 && sushi != onlySushi) continue;
            // The strong driver's own settings are one of those tried.
            const int own = FlyingLap(course, c, sushi, nullptr);
            int best = own;
            DriverStyle bestStyle = strong;
            bestStyle.brakeShare = OwnBrakeShare(course, sushi);
            if (!strongOnly)
                for (double corner : {0.7, 0.85, 1.0, 1.1, 1.2})
                    for (double look : {32.0, 48.0, 64.0, 80.0, 92.0})
                        for (double brakes : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                            DriverStyle style = strong;
                            style.cornerShare = corner;
                            style.lookBase = look;
                            style.brakeShare = brakes;
                            style.usesItems = false;
                            const int lap = FlyingLap(course, c, sushi, &style);
                            if (lap < best) {
                                best = lap;
                                bestStyle = style;
                            }
                        }
            std::printf("%-10s %-8s %8.3f %8.3f  corner %.2f, look %.0f, brakes %.2f\n", CourseLabel(c),
                        kSushiNames[sushi], best / 1000.0, own / 1000.0, bestStyle.cornerShare,
                        bestStyle.lookBase, bestStyle.brakeShare);
            std::fflush(stdout);
        }
        course.courses[c].itemAreas = areas;
    }
}
}  // namespace

int main(int argc, char** argv) {
    const int races = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const unsigned laps = argc > 2 ? static_cast<unsigned>(std::max(1, std::atoi(argv[2]))) : 3;
    const std::string mode = argc > 3 ? argv[3] : "";
    const bool search = mode == "search" || mode == "strong";
    const bool family = mode == "family";
    const fs::path work = MakeMediaFolder(ZARNETTO_SOURCE_DIR, "zarnetto-cpu-laps");
    if (work.empty()) return 1;
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    SetBackend(Backend::Headless);
    if (GameStartup() != 0) return 1;
    // Races stepped here never present a frame, and nothing reads the calls.
    SetCallLogging(false);
    CCourse& course = *CCourse::GetInstance();

    const auto started = std::chrono::steady_clock::now();
    for (int c = 0; c < kShippedCourseCount; ++c) {
        course.SelectCourse(c);
        const auto t0 = std::chrono::steady_clock::now();
        course.drivingLine.Build(course.courses[c]);
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("%-10s driving line: %d points, %.1f ms to prepare\n", CourseLabel(c), course.drivingLine.Size(),
                    std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    const int onlyCourse = argc > 4 ? std::atoi(argv[4]) : -1;
    const int onlySushi = argc > 5 ? std::atoi(argv[5]) : -1;
    if (family) FamilyTable(course, races, laps, argc > 4 ? std::atof(argv[4]) : 1.0, argc > 5 ? argv[5] : "");
    else if (!search) LevelTable(course, races, laps);
    if (search) SearchFastestLaps(course, onlyCourse, onlySushi, mode == "strong");
    std::printf("(%.0f s)\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

    GameShutdown();
    std::error_code error;
    fs::current_path(previous, error);
    fs::remove_all(work, error);
    return 0;
}
