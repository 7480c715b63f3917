// The courses and the seats: start-up, choosing the course, putting racers on seats.
#include "race/course.h"

#include "input/input.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "media/music.h"
#include "platform/files/files.h"
#include "race/item.h"

int CCourse::Init() {
    LoadCoursesAndSeats();
    LoadBestLaps();
    return 0;
}

void CCourse::LoadCoursesAndSeats() {
    font = CFont::GetInstance();
    graphic = CComputerGraphic::GetInstance();
    item = CItem::GetInstance();
    music = CMusic::GetInstance();
    input = CInput::GetInstance();
    for (int index = 0; index < kCourseCount; ++index) {
        LoadCourseFile(index, MediaFilePath(kCourseFiles[index]));
        // A course breaking the rules is raced on as if its file were missing:
        // nothing to drive round and no lap to count. Its problems stay known.
        if (!courses[index].problems.empty()) SetCourseAside(courses[index]);
    }
    for (int type = 0; type < kSushiTypeCount; ++type) handling[type] = MakeSushiHandling(type);

    race.lapCount = 7;
    for (auto& seatLap : race.lap) seatLap = 1;
    SelectCourse(0);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        SetRacer(Tuna, seat);
        if (cars[seat]) cars[seat]->SetFreeSteering(true);
    }
}

void SetCourseAside(CourseData& course) {
    course.walls.clear();
    course.gates.clear();
    course.gateCount = 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        course.startPosition[seat] = {};
        course.startHeading[seat] = 0.0;
    }
    course.itemAreas.clear();
    course.slowZones.clear();
}

int CCourse::SelectCourse(int index) {
    if (index < 0 || index >= kCourseCount) return -1;
    race.courseIndex = index;
    race.backgroundFrame = 0;
    const int gateCount = courses[index].gateCount > 0 ? courses[index].gateCount : 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        race.gatesPassed[seat].resize(static_cast<std::size_t>(gateCount), false);
        race.lapTimes[seat].resize(race.lapCount, 0);
    }
    return 0;
}

int CCourse::SetRacer(int sushi, int seat) {
    if (seat < 0 || seat >= kSeatCount) return -1;
    if (sushi == NoSushi) {
        cars[seat].reset();
        race.sushiType[seat] = NoSushi;
        race.racers[seat] = RacerState{};
        return 0;
    }
    if (sushi < 0 || sushi >= kSushiTypeCount || !handling[sushi]) return -1;
    if (race.courseIndex < 0 || race.courseIndex >= kCourseCount) return -1;
    const CourseData& course = courses[race.courseIndex];
    std::unique_ptr<ControllableCar> racer =
        MakeControllableCar(seat, *handling[sushi], course.startPosition[seat], course.startHeading[seat],
                            &race.racers[seat]);
    racer->world = &racerWorld;
    cars[seat] = std::move(racer);
    race.sushiType[seat] = sushi;
    return 0;
}

bool CCourse::IsSeatFreeSteering(int seat) const {
    if (seat < 0 || seat >= kSeatCount || !cars[seat]) return true;
    return cars[seat]->IsFreeSteering();
}

void CCourse::RestoreRace(const RaceState& saved) {
    SelectCourse(saved.courseIndex);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const bool seated = saved.sushiType[seat] != NoSushi;
        if (race.sushiType[seat] != saved.sushiType[seat] || static_cast<bool>(cars[seat]) != seated)
            SetRacer(saved.sushiType[seat], seat);
    }
    // Assignment keeps the lists' room, so a rollback allocates nothing.
    race = saved;
    for (const std::unique_ptr<Car>& car : cars)
        if (car) car->PlaceModelAsSaved();
}
