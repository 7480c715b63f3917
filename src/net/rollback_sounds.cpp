/*
 * Gathers a frame's effects as bits in caused_ between BeginFrame and EndFrame; EndFrame then
 * compares them with what the frame's previous run caused and plays or stops the difference.
 */
#include "net/rollback_sounds.h"

void RollbackSounds::BeginFrame(int frame, bool resimulating) {
    frame_ = frame;
    resimulating_ = resimulating;
    caused_ = 0;
}

void RollbackSounds::EffectCaused(int slot) {
    if (slot >= 0 && slot < kSlots) caused_ |= 1u << slot;
}

void RollbackSounds::EndFrame() {
    if (frame_ < 0) return;
    FrameEffects& entry = heard_[static_cast<std::size_t>(frame_ % kFrames)];
    // The ring entry may still hold the frame 64 earlier, in which case nothing counts as heard
    // before.
    const std::uint32_t before = entry.frame == frame_ ? entry.slots : 0;
    if (!resimulating_) present_ = frame_;
    const bool fresh = present_ - frame_ <= kFreshFrames;
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::uint32_t bit = 1u << slot;
        const bool now = (caused_ & bit) != 0, was = (before & bit) != 0;
        int& startedBy = startedBy_[static_cast<std::size_t>(slot)];
        if (now && !was && (!resimulating_ || fresh)) {
            output_.Play(slot);
            startedBy = frame_;
        } else if (was && !now && startedBy == frame_) {
            output_.Stop(slot);
            startedBy = -1;
        }
    }
    entry = {frame_, caused_};
    frame_ = -1;
}
