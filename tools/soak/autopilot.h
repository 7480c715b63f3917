#pragma once
// Drives racers round the current course as a player with a pad would: the
// stick points at the middle of the next gate, the accelerate button is held,
// and the brake is touched when the gate lies far off the racer's heading.
// Used by the soak tool, the benchmarks and the whole-race tests.

#include "platform/devices/input_devices.h"

struct CourseData;
struct VectorD;

// Whether a point lies on the track: inside the outer wall and outside every
// infield (the even-odd rule over all wall outlines).
bool OnTrack(const CourseData& course, const VectorD& p);

// What the autopilot's pad says for the seat this frame: stick and buttons.
PadState AutopilotPad(int seat);
// Puts the seat's player on a pad and feeds that pad for this frame.
void SteerSeatWithAutopilot(int seat);
// Releases the scripted pads again.
void ReleaseAutopilotPads();
