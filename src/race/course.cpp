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

    lapCount = 7;
    for (auto& seatLap : lap) seatLap = 1;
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
    courseIndex = index;
    backgroundFrame = 0;
    const int gateCount = courses[index].gateCount > 0 ? courses[index].gateCount : 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        gatesPassed[seat].resize(static_cast<std::size_t>(gateCount), false);
        lapTimes[seat].resize(lapCount, 0);
    }
    return 0;
}

int CCourse::SetRacer(int sushi, int seat) {
    if (seat < 0 || seat >= kSeatCount) return -1;
    if (sushi == NoSushi) {
        cars[seat].reset();
        sushiType[seat] = NoSushi;
        return 0;
    }
    if (sushi < 0 || sushi >= kSushiTypeCount || !handling[sushi]) return -1;
    if (courseIndex < 0 || courseIndex >= kCourseCount) return -1;
    const CourseData& course = courses[courseIndex];
    std::unique_ptr<ControllableCar> racer =
        MakeControllableCar(seat, *handling[sushi], course.startPosition[seat], course.startHeading[seat]);
    racer->world = &racerWorld;
    cars[seat] = std::move(racer);
    sushiType[seat] = sushi;
    return 0;
}

bool CCourse::IsSeatFreeSteering(int seat) const {
    if (seat < 0 || seat >= kSeatCount || !cars[seat]) return true;
    return cars[seat]->IsFreeSteering();
}
