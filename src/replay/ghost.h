#pragma once
// The ghost of the record lap. While races run it keeps the path of each
// racer's lap under way and of the race's fastest lap; a race that sets a new
// record leaves that lap's path beside the records. A player racing alone
// then sees the record lap driven again, half transparent, from each start
// of a lap: drawn only, it touches nothing and takes nothing.
#include <cstdint>
#include <vector>

#include "race/race_listener.h"
#include "replay/ghost_path.h"

class Ghost : public RaceListener {
public:
    void RaceStarted(const CCourse& course) override;
    void RaceStepped(const CCourse& course, const RaceInputFrame& frame) override;
    void DrawOverRacers(const CCourse& course) override;

    // Where the ghost is drawn this frame; null when it is not.
    const GhostPoint* Shown() const;
    bool Showing() const { return showing_; }

private:
    void ShowRecordOf(const CCourse& course);
    void KeepIfRecord(const CCourse& course);

    bool following_ = false;  // a race is under way (not a replay)
    std::vector<GhostPoint> lapPath_[kSeatCount];
    std::uint32_t lapSeen_[kSeatCount] = {};
    GhostPath fastest_;        // the race's fastest lap so far
    int recordAtStart_ = 0;

    bool showing_ = false;
    GhostPath record_;
    int racerSeat_ = -1;
    std::size_t racerIntoLap_ = 0;  // frames of the player's lap under way, less one
    bool racerHome_ = false;        // finished before this frame
    bool racerFinished_ = false;
    int model_ = -1;
    int modelSushi_ = -1;
};
