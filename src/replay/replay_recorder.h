#pragma once
// Records every race as it runs: its set-up when it starts, then the input
// frame of each step and the state hash once a second. When the race reaches
// the results or is left, the recording is handed on whole.
#include <functional>

#include "race/race_listener.h"
#include "replay/frame_codec.h"
#include "replay/replay.h"

class ReplayRecorder : public RaceListener {
public:
    using RaceEnded = std::function<void(const Replay&)>;
    explicit ReplayRecorder(std::string gameVersion, RaceEnded raceEnded = {});

    void RaceStarted(const CCourse& course) override;
    void RaceStepped(const CCourse& course, const RaceInputFrame& frame) override;

    bool Recording() const { return recording_; }
    // The last race recorded to its end; frameCount 0 before there is one.
    const Replay& LastRace() const { return last_; }

private:
    std::string gameVersion_;
    RaceEnded raceEnded_;
    bool recording_ = false;
    Replay current_;
    Replay last_;
    FrameEncoder encoder_;
};

// The set-up of the race the course is about to run, as a replay records it.
ReplayHeader DescribeRace(const CCourse& course, const std::string& gameVersion);
