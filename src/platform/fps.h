#pragma once
#include "platform/singleton_template.h"

// The pacing window: frames are paced against the start of the current
// window of 60 frames, so a late frame is made up within its window.
class CFps : public SingletonTemplate<CFps> {
public:
    int Init() override;

    // Step 1 of a frame: starts a new window when due and counts the frame.
    void BeginFrame();
    // Milliseconds to sleep at the end of the frame (may be <= 0).
    int MillisecondsToWait() const;

    int startTime = 0;
    int frameCount = 0;
};
