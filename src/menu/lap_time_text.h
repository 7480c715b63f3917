#pragma once
// Lap and race times as the menus show them: MM'SS"mmm.
#include <string>

std::string LapTimeText(int milliseconds);
