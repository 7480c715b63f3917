#include "app/network_start_setup.h"

#include "race/course.h"

bool SetUpRaceFromStart(CCourse& course, const StartMessage& start) {
    // The course is named by its content: where this machine lists it.
    const int index = course.FindCourse(start.courseHash);
    if (index < 0) return false;
    course.race.lapCount = static_cast<std::uint32_t>(start.laps);
    for (std::uint32_t& lap : course.race.lap) lap = 1;
    course.SelectCourse(index);
    course.race.raceSeed = static_cast<std::uint32_t>(start.seed);
    for (int p = 0; p < kSeatCount; ++p) {
        const LobbySeat& seat = start.seats[static_cast<std::size_t>(p)];
        course.SetRacer(seat.Taken() ? seat.sushi : NoSushi, p);
        course.race.seatDriver[p] = seat.Taken() ? seat.driver : SeatDriver::Player;
        // A computer racer points where it wants to go: free steering.
        if (course.cars[p]) course.cars[p]->SetFreeSteering(seat.freeSteering || IsComputer(seat.driver));
    }
    return true;
}
