#pragma once
// The four sushi and their handling.
#include <memory>

enum SushiType { NoSushi = -1, Tuna = 0, Salmon = 1, Squid = 2, Octopus = 3 };
constexpr int kSushiTypeCount = 4;

struct SCarParameter {
    int textureImage = -1;  // image slot laid on the model's topping
    int modelSlot = 0;
    double power = 0.0;        // base of the throttle ceiling
    double accelRate = 0.0;    // throttle gained per frame at standstill
    double topSpeed = 0.0;     // world units per frame
    double brakeRate = 0.0;    // fraction of velocity removed per braking frame
    double turnRate = 0.0;     // radians per frame
    double brakeTurnFactor = 0.0;
    double drag = 0.0;
};

std::unique_ptr<SCarParameter> MakeCarParameter(int textureImage, int modelSlot, double power, double accelRate,
                                                double topSpeed, double brakeRate, double turnRate,
                                                double brakeTurnFactor, double drag);
// The handling record of a type, as the game makes it at start-up.
std::unique_ptr<SCarParameter> MakeSushiHandling(int sushiType);
