/*
 * Builds a sushi's handling as a heap record the caller owns: MakeSushiHandling picks the row and
 * MakeCarParameter fills it in.
 */
#include "racer/sushi_type.h"

#include <numbers>

#include "media/computer_graphic.h"

std::unique_ptr<SCarParameter> MakeCarParameter(int textureImage, int modelSlot, double power, double accelRate,
                                                double topSpeed, double brakeRate, double turnRate,
                                                double brakeTurnFactor, double drag) {
    // The braced list fills members by position, so its order must match their declaration in
    // SCarParameter.
    auto parameter = std::make_unique<SCarParameter>();
    *parameter = {textureImage, modelSlot, power, accelRate, topSpeed, brakeRate, turnRate, brakeTurnFactor, drag};
    return parameter;
}

std::unique_ptr<SCarParameter> MakeSushiHandling(int sushiType) {
    constexpr double pi = std::numbers::pi;
    switch (sushiType) {
        // A turn rate of pi / 110 needs 220 frames for a full circle.
        case Tuna: return MakeCarParameter(TunaImage, 0, 1.0, 0.01, 7.0, 0.2, pi / 110, 1.0, 0.045);
        case Salmon: return MakeCarParameter(SalmonImage, 0, 1.25, 0.0238, 6.6, 0.28, pi / 120, 1.0, 0.045);
        case Squid: return MakeCarParameter(SquidImage, 0, 1.2, 0.0175, 7.5, 0.5, pi / 135, 1.4, 0.045);
        case Octopus: return MakeCarParameter(OctopusImage, 0, 0.9, 0.01, 6.0, 0.15, pi / 90, 1.0, 0.043);
        // NoSushi or an unknown number gives null; check before use.
        default: return nullptr;
    }
}
