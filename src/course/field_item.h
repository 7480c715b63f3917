#pragma once
// What items put on the course for racers to drive over or be hit by.
#include "platform/math.h"

enum ItemKind { SoySauce = 0, Wasabi = 1, Gari = 2, Ikura = 3 };
constexpr int kItemKindCount = 4;

// An item lying on the course.
struct FieldItem {
    int kind = SoySauce;
    int appearImages[4] = {};  // image slots of the pop-up frames
    int restImage = -1;
    VectorD position;          // y is always 1
    int life = 500;
};

// Frames a soy-sauce slick lies on the course.
constexpr int kSlickLife = 125;

// A soy-sauce slick lying on the course.
struct Blackhole {
    VectorD position;
    int life = kSlickLife;
};

// A salmon-roe ball flying at a seat.
struct IkuraBall {
    VectorD position;
    int target = 0;
    int frames = 60;
};
