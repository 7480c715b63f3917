#pragma once
// A race over the network, as the game runs it: begun from the host's start,
// then a tick of the rollback session each frame, its confirmed frames
// recorded, on to the results only once every machine's inputs confirm the
// race is over. Online, race time comes from frame counts, the pause menu and
// the leave key are off, and each machine keeps its own players' records.
#include <string>
#include <vector>

#include "app/race_runner.h"

struct NetworkRaceStart;
class CCourse;

// Sets the race up from the start (the seats already chosen on the course):
// seed, start, rollback. False when the network game is gone.
bool BeginNetworkRace(const NetworkRaceStart& start);
// The race scene belongs to the network race (from its start until its end
// is confirmed).
bool NetworkRaceUnderWay();
// What the race under way (or the last one) was started from; null without one.
const NetworkRaceStart* CurrentNetworkRaceStart();
// The race's frames for the runner: each display frame the network read,
// the local players' controls handed in, frames run (or run again), the
// confirmed ones handed on, a desync or the host leaving handled.
class NetworkRaceFrames : public RaceFrameSource {
public:
    bool Advance(CCourse& course, RaceStepSink& sink) override;
};
// After the race, until the next one: keeps answering the other machines
// until they hold all of this one's inputs. Call every frame.
void PumpFinishedNetworkRace();
// What this machine should be told about the others since the last call
// (a machine dropped for being out of step), as lines to show.
std::vector<std::string> TakeNetworkRaceNotices();
// Forgets the race (the network game ended).
void DropNetworkRace();
