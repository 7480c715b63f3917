// Measures how racers keep to the track when they crowd each other against
// the walls: headless races of four autopiloted racers on every course in
// both steering modes, one set per seed. Reports each racer frame whose
// centre lies off the track (over a wall line), and shaking: a centre that
// goes in and out of the track on alternate frames. Then drives one racer
// straight into the walls and counts how often the bump sound starts again
// while it holds there.
//   zarnetto_wall_contact [seeds] [frames]   (defaults 60 and 4000)
//   zarnetto_wall_contact trace COURSE free|wheel SEED [frames]
//     runs one race and prints every racer every frame, marking centres off the track
//   zarnetto_wall_contact computers [races] [laps] [COURSEFILE|family]   (defaults 20 and 3)
//     races four strong computer racers on every course (or on the given
//     course file alone, or on each course made in code of course_family.h)
//     instead, and counts racers whose centre got off the track (into a
//     wall) and for how long
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "app/game.h"
#include "menu/scene_state.h"
#include "autopilot.h"
#include "course_family.h"
#include "input/input.h"
#include "media/music.h"
#include "media_folder.h"
#include "platform/call_log.h"
#include "platform/math.h"
#include "platform/devices/input_devices.h"
#include "platform/random.h"
#include "platform/system.h"
#include "race/course.h"

namespace fs = std::filesystem;

namespace {
constexpr int kLaps = 20;  // nobody finishes within the frames measured

void PrintFrame(const CCourse& course, int frame) {
    bool off = false;
    for (int seat = 0; seat < kSeatCount; ++seat) off |= !OnTrack(course.CurrentCourse(), course.cars[seat]->state.position);
    std::printf("frame %d%s\n", frame, off ? " (off)" : "");
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const Car& car = *course.cars[seat];
        std::printf("  seat %d%s pos %.3f %.3f %.3f vel %.3f %.3f %.3f heading %.4f throttle %.3f\n", seat,
                    OnTrack(course.CurrentCourse(), car.state.position) ? "" : " OFF", car.state.position.x, car.state.position.y,
                    car.state.position.z, car.state.velocity.x, car.state.velocity.y, car.state.velocity.z, car.state.heading, car.state.throttle);
    }
}

struct RaceFigures {
    int offFrames = 0;    // racer frames with the centre off the track
    int longestOff = 0;   // longest run of such frames of one racer
    int shakeFrames = 0;  // racer frames that flip in/out again right after a flip
    int squeezedFrames = 0;  // racer frames touching a wall and another racer at once
    int jitterFrames = 0;    // of those, frames that jump back against the last step, which jumped back too
};

// A step of more than this many units straight back against the last one is
// a jump back: once is a bounce, every frame is a shudder.
constexpr double kJumpBack = 2.0;

// Frames from the set-up frame on, so the count-down is part of them. With
// trace, prints the racers' positions and velocities every frame.
RaceFigures RunRace(int courseIndex, bool freeSteering, unsigned seed, int frames, bool trace = false) {
    CCourse* course = CCourse::GetInstance();
    std::mt19937 pick(seed * 7919u + static_cast<unsigned>(courseIndex) * 2u + (freeSteering ? 1u : 0u));
    SeedRandom(pick());
    course->race.lapCount = kLaps;
    course->SelectCourse(courseIndex);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course->SetRacer(static_cast<int>(pick() % 4), seat);
        course->cars[seat]->SetFreeSteering(freeSteering);
    }
    sceneState = RaceSetup;

    RaceFigures figures;
    bool onTrack[kSeatCount][2];
    int runOff[kSeatCount] = {};
    VectorD last[kSeatCount], lastStep[kSeatCount];
    bool jumpedBack[kSeatCount] = {};
    for (int frame = 0; frame < frames && GameShouldContinue(); ++frame) {
        for (int seat = 0; seat < kSeatCount; ++seat) SteerSeatWithAutopilot(seat);
        GameFrame();
        if (sceneState < RaceSetup || sceneState > RaceFinished) break;
        if (trace) PrintFrame(*course, frame);
        for (int seat = 0; seat < kSeatCount; ++seat) {
            const bool on = OnTrack(course->CurrentCourse(), course->cars[seat]->state.position);
            if (!on) {
                ++figures.offFrames;
                figures.longestOff = std::max(figures.longestOff, ++runOff[seat]);
            } else {
                runOff[seat] = 0;
            }
            if (frame >= 2 && on != onTrack[seat][1] && onTrack[seat][1] != onTrack[seat][0]) ++figures.shakeFrames;
            onTrack[seat][0] = onTrack[seat][1];
            onTrack[seat][1] = on;

            const VectorD step = course->cars[seat]->state.position - last[seat];
            const bool back = frame >= 1 && VectorLengthD(step) > kJumpBack &&
                              VectorLengthD(lastStep[seat]) > kJumpBack && Dot(step, lastStep[seat]) < 0.0;
            const Car& car = *course->cars[seat];
            if (car.TouchedWall(course->CurrentCourse().walls) != -1 && car.TouchesOtherCar() != -1) {
                ++figures.squeezedFrames;
                if (back && jumpedBack[seat]) ++figures.jitterFrames;
            }
            jumpedBack[seat] = back;
            last[seat] = course->cars[seat]->state.position;
            lastStep[seat] = step;
        }
    }
    ReleaseAutopilotPads();
    return figures;
}

// One racer alone, started from the middle of a gate towards one of its ends
// (which lie at the walls) and holding the accelerator with the wheel
// straight, so it drives into the wall and stays pressed against it.
// Returns bump sounds per 100 frames over the frames after the first 100.
double BumpsWhileHolding(int courseIndex, int gate, bool towardA, int sushi) {
    CCourse* course = CCourse::GetInstance();
    CInput* input = CInput::GetInstance();
    const CMusic* music = CMusic::GetInstance();
    course->race.lapCount = kLaps;
    course->SelectCourse(courseIndex);
    for (int seat = 1; seat < kSeatCount; ++seat) course->SetRacer(-1, seat);
    course->SetRacer(sushi, 0);
    course->cars[0]->SetFreeSteering(false);
    sceneState = RaceSetup;
    GameFrame();
    const Gate& g = course->CurrentCourse().gates[gate];
    const IntPoint2 end = towardA ? g.a : g.b;
    Car& car = *course->cars[0];
    car.state.position = {(g.a.x + g.b.x) / 2.0, 0.0, (g.a.z + g.b.z) / 2.0};
    car.state.heading = std::atan2(-(end.z - car.state.position.z), end.x - car.state.position.x);
    if (car.state.heading < 0.0) car.state.heading += 2.0 * std::numbers::pi;

    input->SetDevice(0, Pad);
    PadState pad;
    pad.buttons[input->padButtonBindings[0][0] & 31] = 0x80;
    SetScriptedPad(1, pad);
    constexpr int kSettle = 100 + 90, kCounted = 300;  // count-down, then the drive to the wall
    int bumps = 0;
    for (int frame = 0; frame < kSettle + kCounted && GameShouldContinue(); ++frame) {
        GameFrame();
        if (frame < kSettle) continue;
        for (const LoggedCall& call : LastFrameCalls())
            if (call.name == "PlaySoundHandle" && music && call.args[0] == music->sounds[BumpSound]) ++bumps;
    }
    ClearScriptedPad(1);
    return 100.0 * bumps / kCounted;
}
// Races of four strong computer racers (tuna, salmon, squid, octopus) on
// every course, stepped at 60 frames a second to the results: racer-races
// whose centre got off the track, and the longest stretch of frames off it.
// prepare(k) readies the k-th of the courses and returns its index.
void ComputerRaces(int races, unsigned laps, int courses, const std::function<int(int)>& prepare) {
    CCourse& course = *CCourse::GetInstance();
    int racerRaces = 0, racerRacesOff = 0, longestOff = 0;
    long offFrames = 0, raceFrames = 0;
    for (int courseNumber = 0; courseNumber < courses; ++courseNumber)
        for (int seed = 1; seed <= races; ++seed) {
            course.race.lapCount = laps;
            course.SelectCourse(prepare(courseNumber));
            for (int seat = 0; seat < kSeatCount; ++seat) {
                course.SetRacer(seat, seat);
                course.race.seatDriver[seat] = SeatDriver::ComStrong;
            }
            course.race.raceSeed = static_cast<std::uint32_t>(seed);
            sceneState = RaceCountdown;
            course.StartRace();
            int run[kSeatCount] = {}, longest[kSeatCount] = {};
            for (int frame = 0; frame < 60 * 60 * 3 && course.race.phase != RacePhase::Results; ++frame) {
                RaceInputFrame input;
                input.clockMs = frame * 1000 / 60;
                course.StepRace(input);
                ++raceFrames;
                for (int seat = 0; seat < kSeatCount; ++seat) {
                    const bool off = !OnTrack(course.CurrentCourse(), course.cars[seat]->state.position);
                    run[seat] = off ? run[seat] + 1 : 0;
                    offFrames += off;
                    longest[seat] = std::max(longest[seat], run[seat]);
                }
            }
            for (int seat = 0; seat < kSeatCount; ++seat) {
                ++racerRaces;
                racerRacesOff += longest[seat] > 0;
                longestOff = std::max(longestOff, longest[seat]);
                if (longest[seat] > 0)
                    std::printf("course %d seed %d seat %d: off the track for up to %d frames running\n", courseNumber,
                                seed, seat, longest[seat]);
            }
        }
    for (int seat = 0; seat < kSeatCount; ++seat) course.race.seatDriver[seat] = SeatDriver::Player;
    std::printf("strong computer racer-races: %d (%d races x %d courses, %u laps); with the centre off the track: "
                "%d (%ld racer frames, longest run %d); %ld race frames in all\n",
                racerRaces, races, courses, laps, racerRacesOff, offFrames, longestOff, raceFrames);
}
}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool trace = argc > 4 && std::string(argv[1]) == "trace";
    const int seeds = trace ? 0 : argc > 1 ? std::atoi(argv[1]) : 60;
    const int frames = trace ? (argc > 5 ? std::atoi(argv[5]) : 4000) : argc > 2 ? std::atoi(argv[2]) : 4000;
    const fs::path repo = fs::absolute(fs::path(argv[0])).parent_path().parent_path();
    const fs::path source = fs::exists(repo / "Data/Graphic") ? repo : fs::current_path();
    const fs::path work = MakeMediaFolder(source, "zarnetto-wall-contact");
    if (work.empty()) return 2;
    fs::current_path(work);
    SetBackend(Backend::Headless);
    if (GameStartup() != 0) return 1;

    SetCallLogging(false);
    if (argc > 1 && std::string(argv[1]) == "computers") {
        // A course file of one's own, or each course made in code, takes the first course's place.
        CCourse& course = *CCourse::GetInstance();
        const bool family = argc > 4 && std::string(argv[4]) == "family";
        const bool ownCourse = argc > 4 && !family && course.LoadCourseFile(0, argv[4]) == 0;
        const int courses = family ? static_cast<int>(std::size(kCourseFamily)) : ownCourse ? 1 : kShippedCourseCount;
        ComputerRaces(argc > 2 ? std::max(1, std::atoi(argv[2])) : 20,
                      argc > 3 ? static_cast<unsigned>(std::max(1, std::atoi(argv[3]))) : 3, courses, [&](int k) {
                          if (!family) return k;
                          course.courses[0] = kCourseFamily[k].make(1.0);
                          return 0;
                      });
        GameShutdown();
        fs::current_path(source);
        fs::remove_all(work);
        return 0;
    }
    if (trace) {
        RunRace(std::atoi(argv[2]), std::string(argv[3]) == "free", static_cast<unsigned>(std::atoi(argv[4])), frames,
                true);
        GameShutdown();
        fs::current_path(source);
        fs::remove_all(work);
        return 0;
    }
    int races = 0, racesOff = 0, racesShaking = 0, racesJittering = 0;
    long offFrames = 0, shakeFrames = 0, squeezedFrames = 0, jitterFrames = 0;
    int longestOff = 0;
    for (int courseIndex = 0; courseIndex < kShippedCourseCount; ++courseIndex)
        for (bool freeSteering : {true, false})
            for (int seed = 1; seed <= seeds; ++seed) {
                const RaceFigures f = RunRace(courseIndex, freeSteering, static_cast<unsigned>(seed), frames);
                ++races;
                racesOff += f.offFrames > 0;
                racesShaking += f.shakeFrames > 0;
                offFrames += f.offFrames;
                shakeFrames += f.shakeFrames;
                racesJittering += f.jitterFrames > 0;
                jitterFrames += f.jitterFrames;
                squeezedFrames += f.squeezedFrames;
                longestOff = std::max(longestOff, f.longestOff);
                if (f.offFrames > 0 || f.shakeFrames > 0 || f.jitterFrames > 0)
                    std::printf("course %d %s seed %d: %d racer frames off the track (longest %d), %d shaking, "
                                "%d shuddering\n",
                                courseIndex, freeSteering ? "free " : "wheel", seed, f.offFrames, f.longestOff,
                                f.shakeFrames, f.jitterFrames);
            }
    std::printf("races: %d (%d seeds x %d courses x 2 steering modes, 4 racers, %d frames)\n", races, seeds,
                kShippedCourseCount, frames);
    std::printf("races with a centre off the track: %d (%ld racer frames, longest run %d)\n", racesOff, offFrames,
                longestOff);
    std::printf("races with shaking (centre in and out on alternate frames): %d (%ld racer frames)\n", racesShaking,
                shakeFrames);
    std::printf("racer frames touching a wall and another racer at once: %ld\n", squeezedFrames);
    std::printf("  of which shuddering (jumps of over %.0f units back and forth on 3 frames running): %ld, in %d races\n",
                kJumpBack, jitterFrames, racesJittering);

    SetCallLogging(true);
    std::vector<double> rates;
    for (int courseIndex = 0; courseIndex < kShippedCourseCount; ++courseIndex) {
        const int gates = static_cast<int>(CCourse::GetInstance()->courses[courseIndex].gates.size());
        for (int gate = 0; gate < gates; ++gate)
            for (bool towardA : {true, false}) rates.push_back(BumpsWhileHolding(courseIndex, gate, towardA, gate % 4));
    }
    std::sort(rates.begin(), rates.end());
    if (!rates.empty())
        std::printf("bump sounds per 100 frames held against a wall: median %.1f, range %.1f-%.1f (%zu walls)\n",
                    rates[rates.size() / 2], rates.front(), rates.back(), rates.size());

    GameShutdown();
    fs::current_path(source);
    fs::remove_all(work);
    return 0;
}
