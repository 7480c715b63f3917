// Placeholder: courses and seats land with the racers.
#include "race/course.h"

int CCourse::Init() { return 0; }
int CCourse::SelectCourse(int) { return 0; }
int CCourse::SetRacer(int, int) { return 0; }
bool CCourse::IsSeatFreeSteering(int) const { return true; }
