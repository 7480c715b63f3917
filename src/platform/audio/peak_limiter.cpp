#include "platform/audio/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace {
float DbToGain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }
}  // namespace

PeakLimiter::PeakLimiter(const Settings& settings)
    : channels_(std::clamp(settings.channels, 1, kMaxChannels)),
      lookahead_(std::clamp(static_cast<int>(std::lround(settings.lookaheadMs * settings.sampleRate / 1000.0)), 1,
                            kMaxLookaheadFrames)),
      inputGain_(DbToGain(settings.inputGainDb)),
      ceiling_(DbToGain(std::min(settings.ceilingDb, 0.0))),
      releaseStep_(static_cast<float>(
          1.0 - std::exp(-1000.0 / (std::max(settings.releaseMs, 0.01) * std::max(settings.sampleRate, 1))))) {
    Reset();
}

void PeakLimiter::Reset() {
    delay_.fill(0.0f);
    delayPos_ = 0;
    minHead_ = minSize_ = 0;
    held_.fill(1.0f);
    heldPos_ = 0;
    heldSum_ = lookahead_ + 1;
    release_ = gain_ = 1.0f;
    frameCount_ = 0;
}

float PeakLimiter::NeededGain(const float* frame) const {
    float peak = 0.0f;
    for (int c = 0; c < channels_; ++c) peak = std::max(peak, std::fabs(frame[c]));
    return peak > ceiling_ ? ceiling_ / peak : 1.0f;
}

// The smallest needed gain of the last lookahead + 1 frames, this one
// included: a frame's peak is seen by every frame that goes out before it.
float PeakLimiter::WindowMinimum(float need) {
    const int window = lookahead_ + 1;
    const int capacity = static_cast<int>(minQueue_.size());
    while (minSize_ > 0 && minQueue_[static_cast<std::size_t>(minHead_)].frame <= frameCount_ - window) {
        minHead_ = (minHead_ + 1) % capacity;
        --minSize_;
    }
    while (minSize_ > 0 && minQueue_[static_cast<std::size_t>((minHead_ + minSize_ - 1) % capacity)].gain >= need)
        --minSize_;
    minQueue_[static_cast<std::size_t>((minHead_ + minSize_) % capacity)] = {need, frameCount_};
    ++minSize_;
    return minQueue_[static_cast<std::size_t>(minHead_)].gain;
}

void PeakLimiter::Process(float* samples, std::size_t frames) {
    const int window = lookahead_ + 1;
    for (std::size_t i = 0; i < frames; ++i) {
        float* frame = samples + i * static_cast<std::size_t>(channels_);
        for (int c = 0; c < channels_; ++c) frame[c] *= inputGain_;

        // Released gain: back towards 1 slowly, down at once to what the
        // window needs. Averaged over the window it then reaches every
        // frame's needed gain by the time that frame goes out.
        const float lowest = WindowMinimum(NeededGain(frame));
        release_ = std::min(lowest, release_ + (1.0f - release_) * releaseStep_);
        heldSum_ += static_cast<double>(release_) - held_[static_cast<std::size_t>(heldPos_)];
        held_[static_cast<std::size_t>(heldPos_)] = release_;
        heldPos_ = (heldPos_ + 1) % window;
        if (heldPos_ == 0) {  // keep the running sum from drifting
            heldSum_ = 0.0;
            for (int k = 0; k < window; ++k) heldSum_ += held_[static_cast<std::size_t>(k)];
        }
        gain_ = std::min(1.0f, static_cast<float>(heldSum_ / window));

        float* delayed = &delay_[static_cast<std::size_t>(delayPos_ * channels_)];
        for (int c = 0; c < channels_; ++c) {
            const float in = frame[c];
            // The clamp only catches rounding: the gain already holds the peak.
            frame[c] = std::clamp(delayed[c] * gain_, -ceiling_, ceiling_);
            delayed[c] = in;
        }
        delayPos_ = (delayPos_ + 1) % lookahead_;
        ++frameCount_;
    }
}
