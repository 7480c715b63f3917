/*
 * Paces frames against the start of a 60-frame window, so the 30th frame is due to end 500 ms
 * after the window began.
 */
#include "platform/fps.h"

#include "platform/system.h"

namespace {
constexpr int kFramesPerWindow = 60;
}

int CFps::Init() {
    startTime = 0;
    frameCount = 0;
    return 0;
}

void CFps::BeginFrame() {
    if (frameCount == 0) startTime = NowMilliseconds();
    if (frameCount == kFramesPerWindow) {
        startTime = NowMilliseconds();
        frameCount = 0;
    }
    ++frameCount;
}

int CFps::MillisecondsToWait() const {
    return frameCount * 1000 / kFramesPerWindow + startTime - NowMilliseconds();
}
