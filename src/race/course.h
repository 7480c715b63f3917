#pragma once
// The courses, the four seats with their racers, and the race itself.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "course/course_data.h"
#include "course/field_item.h"
#include "cpu/computer_driver.h"
#include "cpu/seat_driver.h"
#include "platform/random.h"
#include "platform/singleton_template.h"
#include "race/course_list.h"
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

inline constexpr const char* kBestLapPath = "Data/Course/BestLap.dat";

// A player's course is called by its file name without ".scsd", cut to this
// many characters.
inline constexpr int kCourseNameCharacters = 20;
// That name: whole, printable UTF-8 characters of the file name; any other
// byte shows as "?".
std::string CourseNameOfFile(const std::string& fileName);

// Where a course a network game's host sent is kept, named by its content
// hash (never by anything the host said): the course file, and each picture
// by its place among the file's background names.
std::string ReceivedCourseFolder();
std::string ReceivedCoursePath(std::uint64_t courseHash);
std::string ReceivedPicturePath(std::uint64_t courseHash, int index);

// Empties a course's shapes, as a course whose file could not be read has none.
void SetCourseAside(CourseData& course);

class CCourse : public SingletonTemplate<CCourse> {
public:
    int Init() override;
    // The courses, the handling sets and a tuna on every seat, without the
    // records (Init also reads those). Without drawPictures, a player's course
    // without a picture of its own is not drawn (nor the drawing kept).
    void LoadCoursesAndSeats(bool drawPictures = true);
    // The course list: the game's own courses with their pictures, then every
    // course file of the players' course folder (PlayerCourseFolder), sorted
    // by file name.
    void LoadCourseList(bool drawPictures = true);
    // Adds a player's course file at the end of the list; its index (-1 when
    // the list is full).
    int AddPlayerCourse(const std::string& folder, const std::string& fileName, bool drawPictures = true);

    // A course received in a network game, from where it was kept, named
    // `name`: its index (the one already listed when it is), or -1 when no
    // sound course of that content is kept. Listed after every other course.
    int AddReceivedCourse(std::uint64_t courseHash, const std::string& name, bool drawPictures = true);
    // The course of that content that can be raced, or -1.
    int FindCourse(std::uint64_t courseHash) const;
    // The courses the course page lists: all but those received in network games.
    int ListedCourseCount() const;

    // Courses and seats (set by the menus between races).
    // ownFolder: where a player's course keeps its own pictures (looked in
    // before the game's pictures); empty for the game's own courses.
    // receivedHash: a received course's hash, whose pictures are kept by it.
    int LoadCourseFile(int index, const std::string& path, const std::string& ownFolder = "",
                       std::uint64_t receivedHash = 0);
    int CourseCount() const { return static_cast<int>(courses.size()); }
    bool HasCourse(int index) const { return index >= 0 && index < CourseCount(); }
    // A course that can be started: listed, and its file breaks no rule.
    bool CanRace(int index) const { return HasCourse(index) && courses[static_cast<std::size_t>(index)].problems.empty(); }
    int SelectCourse(int index);
    int SetRacer(int sushi, int seat);
    bool IsSeatFreeSteering(int seat) const;

    // Best laps.
    int LoadBestLaps();
    int SaveBestLaps();
    int ResetBestLaps();
    // A course's record; NoTime for a course not in the list.
    int RecordOf(int index) const;
    // The records of the courses past the first three, by their files' content.
    void LoadCourseRecords();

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

    const CourseData& CurrentCourse() const { return courses[static_cast<std::size_t>(race.courseIndex)]; }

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
    // The game's own courses (kShippedCourses, in order), then the players'.
    std::vector<CourseData> courses = std::vector<CourseData>(kShippedCourseCount);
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
    // Records by course file hash, as CourseRecords.dat holds them, also of
    // courses not listed now.
    std::map<std::uint64_t, int> keptRecords;
    // Followers of the race (recorder, ghost); the race never depends on them.
    std::vector<RaceListener*> listeners;

private:
    // A player's or received course just read: set aside when it breaks a
    // rule, else given its picture (its own, or one drawn from it).
    void FinishOutsideCourse(CourseData& course, bool drawPictures);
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
