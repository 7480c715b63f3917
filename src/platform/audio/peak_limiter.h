#pragma once
// The last stage of the game's mix: raises the mixed sound by a fixed gain
// and holds its peaks under a ceiling just below full scale, so effects can
// be loud over the music without the sum of many sounds clipping.
//
// Look-ahead peak limiter on interleaved float frames (full scale 1.0). The
// output is the input delayed by the look-ahead; the gain of all channels is
// one (a loud left does not pull the picture right). For each frame the gain
// needed to keep it under the ceiling is taken; the gain applied is the
// smallest needed over the coming look-ahead, released exponentially, then
// averaged over the look-ahead, so it slides down before a peak arrives and
// reaches the needed gain exactly there: no clipping and no step in the gain.
// All state is fixed-size: processing never allocates.
#include <array>
#include <cstddef>

struct LimiterSettings {
    int sampleRate = 44100;
    int channels = 2;
    double inputGainDb = 0.0;  // applied before limiting
    double ceilingDb = -1.0;   // no output sample goes above this
    double lookaheadMs = 1.5;  // also the delay of the output
    double releaseMs = 80.0;   // time constant of the gain's return
};

class PeakLimiter {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kMaxLookaheadFrames = 512;

    using Settings = LimiterSettings;

    PeakLimiter() : PeakLimiter(Settings{}) {}
    explicit PeakLimiter(const Settings& settings);

    // Silence in the delay line and the gain back at rest.
    void Reset();
    // `frames` frames of `channels` interleaved samples, processed in place.
    void Process(float* samples, std::size_t frames);

    int Channels() const { return channels_; }
    int LatencyFrames() const { return lookahead_; }
    float Ceiling() const { return ceiling_; }
    float InputGain() const { return inputGain_; }
    // The gain applied to the last frame put out (1 when nothing is limited).
    float CurrentGain() const { return gain_; }

private:
    struct Need {
        float gain;
        long long frame;
    };

    float NeededGain(const float* frame) const;
    float WindowMinimum(float need);

    int channels_;
    int lookahead_;
    float inputGain_;
    float ceiling_;
    float releaseStep_;

    long long frameCount_ = 0;
    // Frames waiting to go out, `lookahead_` of them.
    std::array<float, kMaxLookaheadFrames * kMaxChannels> delay_{};
    int delayPos_ = 0;
    // Smallest needed gain over the window: an ascending queue in a ring.
    std::array<Need, kMaxLookaheadFrames + 1> minQueue_{};
    int minHead_ = 0;
    int minSize_ = 0;
    // The released gains of the window, and their running sum.
    std::array<float, kMaxLookaheadFrames + 1> held_{};
    int heldPos_ = 0;
    double heldSum_ = 0.0;
    float release_ = 1.0f;
    float gain_ = 1.0f;
};
