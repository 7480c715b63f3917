// Runs a stretch of the game's mix through the game's own output stage (its
// gain and peak limiter) and reports what comes out, for the media checks:
//   zarnetto_limit RATE CHANNELS < mix.f32
// The input is raw 32-bit float samples, interleaved, as the mixer sums the
// sounds at their slot volumes. Prints, one `name value` a line: the peak
// before the output stage, the peak after its gain, the peak that leaves
// it, the ceiling, the deepest gain reduction in dB and how long it took more than 0.1 dB.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/audio/output_levels.h"

namespace {
// Gain reduction counted as limiting: more than 0.1 dB (the release tail
// takes a second to creep the last hundredths of a dB back).
constexpr float kAudibleReduction = 0.98855f;

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarnetto_limit RATE CHANNELS < samples.f32\n");
        return 2;
    }
    const int rate = std::atoi(argv[1]);
    const int channels = std::atoi(argv[2]);
    if (rate < 8000 || channels < 1 || channels > PeakLimiter::kMaxChannels) {
        std::fprintf(stderr, "zarnetto_limit: bad rate or channel count\n");
        return 2;
    }
    std::vector<float> samples;
    float buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, sizeof(float), 4096, stdin)) > 0) samples.insert(samples.end(), buffer, buffer + read);
    samples.resize(samples.size() / static_cast<std::size_t>(channels) * static_cast<std::size_t>(channels));

    PeakLimiter limiter(OutputLimiterSettings(rate, channels));
    const float inPeak = Peak(samples);
    // The stream's own tail: the look-ahead still holds the last frames.
    samples.resize(samples.size() + static_cast<std::size_t>(limiter.LatencyFrames() * channels), 0.0f);
    float lowestGain = 1.0f;
    long limitedFrames = 0;
    for (std::size_t at = 0; at < samples.size(); at += static_cast<std::size_t>(channels)) {
        limiter.Process(samples.data() + at, 1);
        lowestGain = std::min(lowestGain, limiter.CurrentGain());
        if (limiter.CurrentGain() < kAudibleReduction) ++limitedFrames;
    }
    std::printf("input_peak %.4f\n", inPeak);
    std::printf("raised_peak %.4f\n", inPeak * limiter.InputGain());
    std::printf("output_peak %.4f\n", Peak(samples));
    std::printf("ceiling %.4f\n", limiter.Ceiling());
    std::printf("deepest_reduction_db %.2f\n", -20.0 * std::log10(lowestGain));
    std::printf("limited_ms %.1f\n", limitedFrames * 1000.0 / rate);
    return 0;
}
