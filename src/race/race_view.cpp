// Placeholder: the race view lands with the race.
#include "race/course.h"

void CCourse::DrawRace() {}
int CCourse::DrawPlayerPanel(int, int, int) { return 0; }
