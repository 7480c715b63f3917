#pragma once
// A network race is set up from the host's start as the sushi page sets up a
// local one: course, laps, and each seat's sushi, steering and driver. A seat
// driven by another machine's player is still a player's seat.
#include "net/protocol.h"

class CCourse;

// False when this machine does not hold the start's course.
bool SetUpRaceFromStart(CCourse& course, const StartMessage& start);
