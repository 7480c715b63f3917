// Placeholder: the course file reader lands with the racers.
#include "race/course.h"

int CCourse::LoadCourseFile(int, const std::string&) { return -1; }
