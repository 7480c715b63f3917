#pragma once
// The game's output stage: the whole mix is raised by a fixed gain and held
// under a ceiling by the peak limiter, so the sounds can be mastered with
// room between them (the item sounds, played softest, still sit above the
// music) while a pile-up of loud sounds never clips.
// tools/media/loudness.py reads the two levels from this file: keep them
// plain `constexpr double k... = value;` lines.
#include "platform/audio/peak_limiter.h"

constexpr double kOutputGainDb = 12.0;
constexpr double kOutputCeilingDb = -1.0;

inline PeakLimiter::Settings OutputLimiterSettings(int sampleRate, int channels) {
    PeakLimiter::Settings settings;
    settings.sampleRate = sampleRate;
    settings.channels = channels;
    settings.inputGainDb = kOutputGainDb;
    settings.ceilingDb = kOutputCeilingDb;
    settings.lookaheadMs = 1.5;  // attack: the gain slides down over this
    settings.releaseMs = 80.0;   // short enough not to duck the music for long
    return settings;
}
