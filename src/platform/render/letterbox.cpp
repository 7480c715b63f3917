/*
 * Scales by the smaller of the two axis ratios and halves what is left over: 640x480 in 1920x1080
 * gives 2.25, a 1440x1080 box at x 240.
 */
#include "platform/render/letterbox.h"

#include <algorithm>
#include <cmath>

Letterbox FitScreen(int screenWidth, int screenHeight, int areaWidth, int areaHeight) {
    Letterbox box;
    if (screenWidth <= 0 || screenHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) {
        box.width = std::max(areaWidth, 0);
        box.height = std::max(areaHeight, 0);
        return box;
    }
    box.scale = std::min(static_cast<double>(areaWidth) / screenWidth, static_cast<double>(areaHeight) / screenHeight);
    // At least 1, so that a very thin area does not round a side to nothing.
    box.width = std::clamp(static_cast<int>(std::lround(screenWidth * box.scale)), 1, areaWidth);
    box.height = std::clamp(static_cast<int>(std::lround(screenHeight * box.scale)), 1, areaHeight);
    box.x = (areaWidth - box.width) / 2;
    box.y = (areaHeight - box.height) / 2;
    return box;
}
