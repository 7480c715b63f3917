#pragma once

// Where effects go instead of the speakers while it is set: a race run ahead
// over the network decides later which of its effects are really heard.
class EffectSink {
public:
    virtual ~EffectSink() = default;
    virtual void EffectCaused(int slot) = 0;
};
