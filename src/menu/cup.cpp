/*
 * Keeps the score of a cup. Each ScoreRace call fills one race's column for the seats and adds to
 * their totals, the first call also fixing who takes part. Standings sorts a copy, so racers_
 * stays in seat order.
 */
#include "menu/cup.h"

#include <algorithm>

Cup::Cup(int cup, std::array<int, kCupRaceCount> courses) : cup_(cup), courses_(courses) {
    for (int seat = 0; seat < kCupSeats; ++seat) racers_[seat].seat = seat;
}

void Cup::ScoreRace(const std::array<RankingRow, kCupSeats>& ranked) {
    if (Over()) return;
    // Counts only rows that score, so skipped rows leave no gap: with the second row empty, the
    // third gets place 1 and 7 points.
    int place = 0;
    for (const RankingRow& row : ranked) {
        const int seat = row.player - 1;
        if (seat < 0 || seat >= kCupSeats || row.sushi < 0) continue;
        if (racesRun_ == 0) {
            racing_[seat] = true;
            racers_[seat].sushi = row.sushi;
            racers_[seat].computer = row.computer;
            racers_[seat].driver = row.driver;
        }
        if (!racing_[seat]) continue;
        CupRacer& racer = racers_[seat];
        racer.place[racesRun_] = place;
        racer.points[racesRun_] = kCupPoints[static_cast<std::size_t>(std::min(place, kCupSeats - 1))];
        racer.total += racer.points[racesRun_];
        ++place;
    }
    ++racesRun_;
}

std::vector<CupRacer> Cup::Standings() const {
    std::vector<CupRacer> standings;
    for (int seat = 0; seat < kCupSeats; ++seat)
        if (racing_[seat]) standings.push_back(racers_[seat]);
    const int run = racesRun_;
    std::stable_sort(standings.begin(), standings.end(), [run](const CupRacer& a, const CupRacer& b) {
        if (a.total != b.total) return a.total > b.total;
        // Goes back from the latest race: at 10 + 7 against 7 + 10 points, the winner of the
        // second race leads.
        for (int race = run - 1; race >= 0; --race)
            if (a.place[race] != b.place[race]) return a.place[race] < b.place[race];
        return false;
    });
    return standings;
}
