/*
 * Splits milliseconds into minutes, seconds and the rest: 83456 gives 01'23"456.
 */
#include "menu/lap_time_text.h"

#include <cstdio>

std::string LapTimeText(int milliseconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d'%02d\"%03d", milliseconds / 60000, milliseconds % 60000 / 1000,
                  milliseconds % 1000);
    return text;
}
