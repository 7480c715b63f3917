#pragma once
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
