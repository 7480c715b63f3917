/*
 * Runs a recorded race again without a window and compares it with its recording. The file is read
 * before anything is started, so an unreadable one never needs the library. The services then
 * create the course, the player steps it until it stops or reports a mismatch, and the lap times
 * are read while the services still live.
 */
#include "app/replay_check.h"

#include <cstdio>

#include "media/computer_graphic.h"
#include "platform/call_log.h"
#include "platform/system.h"
#include "race/course.h"
#include "race/item.h"
#include "racer/sushi_type.h"
#include "replay/replay.h"
#include "replay/replay_player.h"

namespace {
// A number outside the table reads as "none" instead of running past its end.
const char* SushiName(int sushi) {
    static const char* const kNames[kSushiTypeCount] = {"tuna", "salmon", "squid", "octopus"};
    return sushi >= 0 && sushi < kSushiTypeCount ? kNames[sushi] : "none";
}

// Each seat's laps in milliseconds, whether the race was finalised (the table
// holds lap durations) or left (it holds race times at each lap's end).
void PrintLapTimes(const CCourse& course, bool finalised) {
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!course.cars[seat]) continue;
        std::printf("seat %d %s:", seat + 1, SushiName(course.race.sushiType[seat]));
        int previous = 0;
        for (int time : course.race.lapTimes[seat]) {
            if (time == NoTime) break;
            // Race times of 30000, 61000 and 93000 print as 30000, 31000 and 32000; durations
            // print as they stand.
            std::printf(" %d", finalised ? time : time - previous);
            previous = time;
        }
        if (course.race.totalTime[seat] != NoTime) std::printf(" (total %d)", course.race.totalTime[seat]);
        std::printf("\n");
    }
}

// Just what a race needs to run: the racer models for the collisions, the
// courses and the items. No window, sound, keys, pads, records or menus, so
// nothing the players keep is read or written.
class RaceOnlyServices {
public:
    RaceOnlyServices() {
        SetBackend(Backend::Headless);
        SetCallLogging(false);
        SetUseArchives(1);
        SetArchiveExtension("zarnettodata");
        started_ = StartLibrary() == 0;
        // After a failed start nothing is created, and the destructor skips its teardown.
        if (!started_) return;
        CComputerGraphic::Create()->Init();
        CItem::Create()->Init();
        CCourse* course = CCourse::Create();
        course->LoadCoursesAndSeats(false);
        CItem::GetInstance()->course = course;
    }
    ~RaceOnlyServices() {
        if (!started_) return;
        // Taken down in the reverse order of creation, with the library last.
        CCourse::Destroy();
        CItem::Destroy();
        CComputerGraphic::GetInstance()->Release();
        CComputerGraphic::Destroy();
        EndLibrary();
    }
    // A copy would tear the same shared instances down a second time.
    RaceOnlyServices(const RaceOnlyServices&) = delete;
    RaceOnlyServices& operator=(const RaceOnlyServices&) = delete;
    bool Started() const { return started_; }

private:
    bool started_ = false;
};
}  // namespace

int VerifyReplayFile(const std::string& path) {
    const ReplayReading reading = ReadReplayFile(path);
    if (!reading.ok) {
        std::fprintf(stderr, "zarnetto: %s: %s\n", path.c_str(), reading.error.c_str());
        return 2;
    }
    RaceOnlyServices services;
    if (!services.Started()) {
        std::fprintf(stderr, "zarnetto: the game library could not start\n");
        return 2;
    }
    CCourse* course = CCourse::GetInstance();
    ReplayPlayer player;
    const std::string refused = player.Begin(*course, reading.replay);
    if (!refused.empty()) {
        std::fprintf(stderr, "zarnetto: %s: %s\n", path.c_str(), refused.c_str());
        return 2;
    }
    // Zero means no mismatch so far; the first one ends the loop, so the frame printed below is
    // the earliest.
    while (player.Step(*course) && player.MismatchFrame() == 0) {
    }
    int status = 0;
    if (player.MismatchFrame() != 0) {
        std::printf("mismatch after frame %u of %u\n", player.MismatchFrame(), player.FrameCount());
        status = 3;
    } else {
        // In any other phase the table is read as race times, so each lap is a difference.
        PrintLapTimes(*course, course->race.phase == RacePhase::Results);
        std::printf("state hash %016llx\n", static_cast<unsigned long long>(player.LastHash()));
    }
    // Must come before the services go out of scope, which destroys the course.
    player.End(*course);
    return status;
}
