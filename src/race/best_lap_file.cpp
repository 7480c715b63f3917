/*
 * Reads whitespace-separated whole numbers in order, ending early when an extraction fails.
 */
#include "race/best_lap_file.h"

int ParseBestLaps(std::istream& in, int records[3]) {
    int read = 0;
    for (; read < 3; ++read) {
        int value = 0;
        if (!(in >> value)) break;
        records[read] = value;
    }
    return read;
}
