#pragma once
// The effects of a race run ahead on guesses. The first time a frame runs,
// its effects are heard at once. When a rollback runs the frame again, an
// effect it no longer causes is stopped (if what is heard of it still comes
// from that frame), and one it newly causes is heard, if it is still fresh;
// effects it causes again are left alone, so nothing is heard twice.
#include <array>
#include <cstdint>

// Where the effects finally go (the speakers, or a test's record).
class EffectOutput {
public:
    virtual ~EffectOutput() = default;
    virtual void Play(int slot) = 0;
    virtual void Stop(int slot) = 0;
};

class RollbackSounds {
public:
    // An effect a rollback newly causes is heard only this many frames late at most.
    static constexpr int kFreshFrames = 8;

    explicit RollbackSounds(EffectOutput& output) : output_(output) { startedBy_.fill(-1); }

    void BeginFrame(int frame, bool resimulating);
    void EffectCaused(int slot);
    void EndFrame();

private:
    static constexpr int kFrames = 64;  // further back than any rollback goes
    static constexpr int kSlots = 32;   // effect slots, one bit each
    struct FrameEffects {
        int frame = -1;
        std::uint32_t slots = 0;
    };

    EffectOutput& output_;
    std::array<FrameEffects, kFrames> heard_{};
    std::array<int, kSlots> startedBy_{};  // the frame whose run last started each slot, -1: none
    int frame_ = -1;
    int present_ = -1;  // the furthest frame run
    bool resimulating_ = false;
    std::uint32_t caused_ = 0;
};
