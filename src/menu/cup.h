#pragma once
// A cup: three races in a row with the same seats, points for every place,
// the standings after each race and the podium after the last.
#include <array>
#include <vector>

#include "cpu/seat_driver.h"
#include "menu/ranking.h"

inline constexpr int kCupRaceCount = 3;
inline constexpr int kCupSeats = 4;
// Points for first to fourth place. Every place scores, so a steady racer at
// the back still gains on one who missed a race's points, and the steps shrink
// down the field: a win is worth chasing whether two race or four. The seats
// stay the same for the whole cup, so one table serves fields of one to four.
inline constexpr std::array<int, kCupSeats> kCupPoints = {10, 7, 5, 3};

// One racer of a cup as the standings show it.
struct CupRacer {
    int seat = 0;  // 0..3
    int sushi = -1;
    bool computer = false;
    SeatDriver driver = SeatDriver::Player;
    std::array<int, kCupRaceCount> place{-1, -1, -1};   // 0 first; -1: race not run yet
    std::array<int, kCupRaceCount> points{-1, -1, -1};  // -1: race not run yet
    int total = 0;
};

class Cup {
public:
    Cup() = default;
    // A cup on these courses (indices into the course list); `cup` is its
    // number in the list of cups.
    Cup(int cup, std::array<int, kCupRaceCount> courses);

    // Scores a finished race from its results, in the order the results page
    // shows them; empty seats score nothing. The seats that raced the first
    // race are the cup's racers; nothing after the third race counts.
    void ScoreRace(const std::array<RankingRow, kCupSeats>& ranked);

    int Number() const { return cup_; }
    int RacesRun() const { return racesRun_; }
    bool Over() const { return racesRun_ >= kCupRaceCount; }
    // The course of race r (0..2).
    int Course(int race) const { return courses_[race]; }
    // The course of the race to come (the last one's once the cup is over).
    int NextCourse() const { return courses_[racesRun_ < kCupRaceCount ? racesRun_ : kCupRaceCount - 1]; }

    // The cup's racers, best first: most points, a tie going to the one
    // placed better in the last race, then in the race before it.
    std::vector<CupRacer> Standings() const;

private:
    int cup_ = 0;
    std::array<int, kCupRaceCount> courses_{};
    int racesRun_ = 0;
    std::array<CupRacer, kCupSeats> racers_{};
    std::array<bool, kCupSeats> racing_{};
};
