// Placeholder: best laps land with the racers.
#include "race/course.h"

int CCourse::LoadBestLaps() { return 0; }
int CCourse::SaveBestLaps() { return 0; }
int CCourse::ResetBestLaps() { return 0; }
