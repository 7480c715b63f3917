#include "racer/camera.h"

#include "platform/render/graphics.h"

int CCamera::Init() {
    // 520 units above the origin, +z towards the top of the screen: the
    // ground then shows at one pixel per world unit.
    position = {0.0, 520.0, 0.0};
    target = {0.0, 0.0, 0.0};
    up = {0.0, 0.0, 1.0};
    SetCameraLookAt(position, target, up);
    return 0;
}
