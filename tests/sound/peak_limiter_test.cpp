// The output stage's peak limiter as a plain function on sample buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/audio/output_levels.h"
#include "platform/audio/peak_limiter.h"

namespace {
bool countingAllocations = false;
long allocations = 0;
}  // namespace

// Every allocation of this test program passes through here, so the
// limiter's processing can be shown to allocate nothing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (countingAllocations) ++allocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979;

using Frames = std::vector<float>;  // interleaved stereo

// Stereo frames from a function of the frame index giving left and right.
Frames Signal(int frames, const std::function<std::pair<double, double>(int)>& at) {
    Frames out;
    for (int i = 0; i < frames; ++i) {
        const auto [left, right] = at(i);
        out.push_back(static_cast<float>(left));
        out.push_back(static_cast<float>(right));
    }
    return out;
}

double Sine(int i, double hz, double amplitude) { return amplitude * std::sin(2 * kPi * hz * i / kRate); }

Frames Limited(PeakLimiter& limiter, Frames samples) {
    limiter.Process(samples.data(), samples.size() / 2);
    return samples;
}

float Peak(const Frames& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

// The gain the limiter gave output frame i: its sample over the input that
// went in LatencyFrames() earlier, on the channel that has most signal.
double GainAt(const Frames& in, const Frames& out, int latency, int frame, int channel) {
    const float source = in[static_cast<std::size_t>(2 * (frame - latency) + channel)];
    return out[static_cast<std::size_t>(2 * frame + channel)] / source;
}

struct LevelCase {
    std::string name;
    Frames input;
    bool passesUnchanged;  // else: held under the ceiling, filling it
};

std::vector<LevelCase> LevelCases() {
    const int n = kRate / 2;
    return {
        {"quiet sine", Signal(n, [](int i) { return std::pair{Sine(i, 440, 0.5), Sine(i, 660, 0.3)}; }), true},
        {"just under the ceiling", Signal(n, [](int i) { return std::pair{Sine(i, 440, 0.89), 0.0}; }), true},
        {"silence", Frames(static_cast<std::size_t>(2 * n), 0.0f), true},
        {"four sounds summed to 2.9",
         Signal(n,
                [](int i) {
                    const double sum = Sine(i, 220, 0.9) + Sine(i, 330, 0.8) + Sine(i, 550, 0.6) + Sine(i, 1760, 0.6);
                    return std::pair{sum, 0.7 * sum};
                }),
         false},
        {"one-sample spike of 4",
         Signal(n, [](int i) { return std::pair{i == n / 2 ? 4.0 : Sine(i, 440, 0.3), Sine(i, 440, 0.3)}; }), false},
        {"step to a loud square",
         Signal(n, [](int i) { return std::pair{i < n / 3 ? 0.2 : (i / 50 % 2 ? 1.8 : -1.8), 0.0}; }), false},
    };
}

// Frame by frame, with the gain given to each output frame.
struct LimitedRun {
    Frames out;
    std::vector<float> gains;
};
LimitedRun LimitedFrameByFrame(PeakLimiter& limiter, const Frames& in) {
    LimitedRun run{in, {}};
    for (std::size_t at = 0; at < in.size(); at += 2) {
        limiter.Process(run.out.data() + at, 1);
        run.gains.push_back(limiter.CurrentGain());
    }
    return run;
}

TEST(PeakLimiter, HoldsTheCeilingWithoutClippingAndLeavesWhatFits) {
    for (const LevelCase& c : LevelCases()) {
        SCOPED_TRACE(c.name);
        PeakLimiter limiter;  // 0 dB in, -1 dBFS ceiling
        const LimitedRun run = LimitedFrameByFrame(limiter, c.input);
        const std::size_t latency = static_cast<std::size_t>(limiter.LatencyFrames());
        ASSERT_EQ(run.out.size(), c.input.size());
        if (c.passesUnchanged) {
            // Exactly the input, one look-ahead later.
            for (std::size_t i = 0; i < 2 * latency; ++i) EXPECT_EQ(run.out[i], 0.0f);
            for (std::size_t i = 2 * latency; i < run.out.size(); ++i)
                ASSERT_EQ(run.out[i], c.input[i - 2 * latency]) << i;
            continue;
        }
        EXPECT_LE(Peak(run.out), limiter.Ceiling());
        // The loudest moment reaches the ceiling: no more is taken than needed.
        EXPECT_GT(Peak(run.out), 0.97f * limiter.Ceiling());
        // Not clipped: each output sample is its input times one gain, and
        // that gain glides, at most 1 / (look-ahead + 1) a frame, even for
        // a lone spike.
        float largestStep = 0.0f;
        for (std::size_t f = 0; f < run.gains.size(); ++f) {
            if (f > 0) largestStep = std::max(largestStep, std::fabs(run.gains[f] - run.gains[f - 1]));
            if (f < latency) continue;
            for (std::size_t ch = 0; ch < 2; ++ch)
                ASSERT_NEAR(run.out[2 * f + ch], c.input[2 * (f - latency) + ch] * run.gains[f], 1e-6) << f;
        }
        EXPECT_LE(largestStep, 1.0f / static_cast<float>(latency + 1) + 1e-5f);
    }
}

TEST(PeakLimiter, ReleaseRecoversSmoothly) {
    PeakLimiter limiter;  // 80 ms release
    const int loudEnd = kRate / 4;
    const Frames in = Signal(kRate, [&](int i) {
        const double level = i < loudEnd ? 2.0 : 0.4;
        return std::pair{Sine(i, 440, level), Sine(i, 440, level)};
    });
    Frames out = in;
    std::vector<float> gains;  // the gain after each block of 1 ms
    const int block = kRate / 1000;
    for (std::size_t at = 0; at + 2 * block <= out.size(); at += 2 * block) {
        limiter.Process(out.data() + at, block);
        gains.push_back(limiter.CurrentGain());
    }
    const int endMs = loudEnd * 1000 / kRate;
    EXPECT_NEAR(gains[static_cast<std::size_t>(endMs - 10)], limiter.Ceiling() / 2.0, 0.02);
    // Still held 10 ms after the loud part: no pumping back at once.
    EXPECT_LT(gains[static_cast<std::size_t>(endMs + 10)], 0.6f);
    // Rising all the way, never falling again, then back at rest.
    for (std::size_t ms = static_cast<std::size_t>(endMs + 3); ms < gains.size(); ++ms)
        EXPECT_GE(gains[ms], gains[ms - 1]) << ms;
    EXPECT_GT(gains[static_cast<std::size_t>(endMs + 400)], 0.99f);
}

TEST(PeakLimiter, StereoChannelsShareOneGain) {
    PeakLimiter limiter;
    // A loud left and a quiet right: the right drops with the left, so the
    // sound does not lean towards it.
    const Frames in = Signal(kRate / 10, [](int i) { return std::pair{Sine(i, 300, 2.5), Sine(i, 300, 0.2)}; });
    const Frames out = Limited(limiter, in);
    const int latency = limiter.LatencyFrames();
    for (int f = latency + 1; f < kRate / 10; ++f) {
        if (std::fabs(in[static_cast<std::size_t>(2 * (f - latency) + 1)]) < 0.02f) continue;
        ASSERT_NEAR(GainAt(in, out, latency, f, 0), GainAt(in, out, latency, f, 1), 1e-4) << f;
    }
    EXPECT_LT(Peak(Frames(out.begin() + kRate / 20 * 2, out.end())), limiter.Ceiling() + 1e-6f);
}

TEST(PeakLimiter, BlockSizeDoesNotChangeTheResult) {
    const Frames in = Signal(6000, [](int i) { return std::pair{Sine(i, 97, 1.9), Sine(i, 151, 1.1)}; });
    PeakLimiter whole;
    const Frames expected = Limited(whole, in);
    for (int block : {1, 7, 64, 1024}) {
        SCOPED_TRACE(block);
        PeakLimiter limiter;
        Frames out = in;
        for (std::size_t at = 0; at < out.size(); at += 2 * static_cast<std::size_t>(block))
            limiter.Process(out.data() + at, std::min<std::size_t>(static_cast<std::size_t>(block), (out.size() - at) / 2));
        EXPECT_EQ(out, expected);
    }
}

TEST(PeakLimiter, OutputStageRaisesTheMixThenHoldsIt) {
    PeakLimiter limiter(OutputLimiterSettings(kRate, 2));
    const double gain = std::pow(10.0, kOutputGainDb / 20.0);
    const Frames quiet = Signal(kRate / 10, [](int i) { return std::pair{Sine(i, 440, 0.1), Sine(i, 440, 0.1)}; });
    const Frames out = Limited(limiter, quiet);
    const int latency = limiter.LatencyFrames();
    for (int f = latency; f < kRate / 10; ++f)
        ASSERT_NEAR(out[static_cast<std::size_t>(2 * f)], gain * quiet[static_cast<std::size_t>(2 * (f - latency))], 1e-6);
    const Frames loud = Signal(kRate / 10, [](int i) { return std::pair{Sine(i, 440, 0.9), Sine(i, 440, 0.9)}; });
    EXPECT_LE(Peak(Limited(limiter, loud)), std::pow(10.0, kOutputCeilingDb / 20.0) + 1e-6);
}

TEST(PeakLimiter, ProcessingAllocatesNothing) {
    PeakLimiter limiter(OutputLimiterSettings(kRate, 2));
    Frames block = Signal(1024, [](int i) { return std::pair{Sine(i, 440, 3.0), Sine(i, 880, 0.2)}; });
    allocations = 0;
    countingAllocations = true;
    for (int round = 0; round < 50; ++round) limiter.Process(block.data(), 1024);
    limiter.Reset();
    limiter.Process(block.data(), 1024);
    countingAllocations = false;
    EXPECT_EQ(allocations, 0);
}
}  // namespace
