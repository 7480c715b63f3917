#pragma once
// The cups the game offers: each three of its own courses, named by their
// files, so a cup appears once its three courses are all there.
#include <array>
#include <string>
#include <vector>

#include "menu/cup.h"

class CCourse;

struct CupChoice {
    int cup = 0;  // number in the list of cups
    std::array<int, kCupRaceCount> courses{};  // course indices, in race order
};

// The cups whose three courses are all listed and raceable, in order.
std::vector<CupChoice> OfferedCups(const CCourse& course);
// The cup's name in the language in use.
std::string CupName(int cup);
// A course's name as the standings head its column.
std::string CourseName(const CCourse& course, int index);
// "1位 10 ..." : the points of every place, in the language in use.
std::string CupPointsText();
