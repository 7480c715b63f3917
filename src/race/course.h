#pragma once
// The courses, the four seats with their racers, and the race itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "course/course_data.h"
#include "course/field_item.h"
#include "cpu/computer_driver.h"
#include "cpu/seat_driver.h"
#include "platform/random.h"
#include "platform/singleton_template.h"
#include "race/race_clock.h"
#include "race/race_input.h"
#include "race/race_listener.h"
#include "race/race_phase.h"
#include "race/race_state.h"
#include "racer/controllable_car.h"
#include "racer/race_events.h"
#include "racer/racer_world.h"
#include "racer/sushi_type.h"

class CFont;
class CComputerGraphic;
class CItem;
class CMusic;
class CInput;

// The course files, by course index.
inline constexpr const char* kCourseFiles[kCourseCount] = {
    "Data/Course/O-lane.scsd", "Data/Course/Fuji-Lane.scsd", "Data/Course/hakoniwa.scsd"};
inline constexpr const char* kBestLapPath = "Data/Course/BestLap.dat";

// Empties a course's shapes, as a course whose file could not be read has none.
void SetCourseAside(CourseData& course);

class CCourse : public SingletonTemplate<CCourse> {
public:
    int Init() override;
    // The courses, the handling sets and a tuna on every seat, without the
    // records (Init also reads those).
    void LoadCoursesAndSeats();

    // Courses and seats (set by the menus between races).
    int LoadCourseFile(int index, const std::string& path);
    int SelectCourse(int index);
    int SetRacer(int sushi, int seat);
    bool IsSeatFreeSteering(int seat) const;

    // Best laps.
    int LoadBestLaps();
    int SaveBestLaps();
    int ResetBestLaps();

    // The race.
    int StartRace();
    // One race frame from the live inputs: CollectRaceInput, then StepRace.
    const RaceEvents& UpdateRace();
    // The players' controls, the leave key and the clock as they read now.
    RaceInputFrame CollectRaceInput() const;
    // The race update proper, the only place the race changes: one frame from
    // the given inputs. Returns what the frame did for players to hear.
    const RaceEvents& StepRace(const RaceInputFrame& frame);
    int FinalizeRace();
    // The fastest lap of the seats' players becomes the course record if it beats it.
    void KeepRecords(unsigned seats);
    // The leave fade has begun: the race can no longer be resumed.
    bool LeaveUnderWay() const;
    int AddBlackhole(const VectorD& position);
    // Puts a saved race back (a copy of race): seats whose sushi differs get
    // a new racer first, and every racer's collision part goes back where the
    // saved race had placed it.
    void RestoreRace(const RaceState& saved);
    // Lap counting for the gate a seat's racer touched this frame (-1: none).
    void CountGate(int seat, int gate);
    // The gate the seat's racer must cross next: the first one not yet passed this lap.
    int NextGate(int seat) const;

    // The race view: it only reads the race.
    void DrawRace() const;
    int DrawPlayerPanel(int seat, int x, int y) const;

    const CourseData& CurrentCourse() const { return courses[race.courseIndex]; }

    // Computer racers.
    bool HasComputerRacer() const;
    bool IsComputerSeat(int seat) const { return seat >= 0 && seat < kSeatCount && cars[seat] && IsComputer(race.seatDriver[seat]); }
    // The driving line of the current course, made when a race with computer racers starts.
    void PrepareComputerDrivers();
    // The computer takes a seat over mid-race (its player's machine left a
    // network race), starting from the line as a computer starting there would.
    void HandSeatToComputer(int seat, SeatDriver driver);
    // This frame's controls of every computer seat, from the race as it stands.
    void DriveComputerSeats();
    // How far a seat has come: laps, then gates, then nearness to the next gate.
    bool AheadInRace(int seat, int other) const;

    CFont* font = nullptr;
    CComputerGraphic* graphic = nullptr;
    CItem* item = nullptr;
    CMusic* music = nullptr;
    CInput* input = nullptr;
    CourseData courses[kCourseCount];
    // The race itself: everything the race update changes, in one value.
    RaceState race;
    RaceClock raceClock;       // what CollectRaceInput reads the clock from
    bool playersChoseToLeave = false;  // set by the pause menu, read by CollectRaceInput
    std::unique_ptr<SCarParameter> handling[kSushiTypeCount];
    // The seats' racers: each moves its seat's part of race (race.racers),
    // and keeps its model and handling.
    std::unique_ptr<Car> cars[kSeatCount];
    // Made from the course when a race with computer racers starts; not race state.
    DrivingLine drivingLine;
    // A replayed race being watched or checked: it keeps the lap records as
    // they are and is not recorded again.
    bool replaying = false;
    // A network race: FinalizeRace leaves the records to KeepRecords, called
    // for this machine's own players once the race's end is confirmed.
    bool recordsLater = false;
    // What the last step did (not race state: it is reported, then forgotten).
    RaceEvents events;
    // What the seated racers see of the race: each other, slicks, roe, events.
    RacerWorld racerWorld{cars, &race.blackholes, &race.ikuraBalls, &events};
    // Followers of the race (recorder, ghost); the race never depends on them.
    std::vector<RaceListener*> listeners;

private:
    void AdvanceBackground();
    void PrepareBackgrounds();
    void FinishStep();
    void LeaveStep();
    void AgeBlackholes();
    void FlyIkuraBalls();
    bool PlayersAllFinished() const;
    void PlaceUnfinishedComputers();
    double DistanceToNextGate(int seat) const;
};
