#pragma once
// The text of Data/Course/BestLap.dat: one record per course, in milliseconds.
#include <istream>

// Reads up to three whole numbers into records, stopping at the first value
// that is not one; the records not read keep what they held. Returns how many
// were read.
int ParseBestLaps(std::istream& in, int records[3]);
