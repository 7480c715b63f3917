// Effects of a race run ahead on guesses: each heard once, stopped when a
// rollback takes away its cause, heard late only while still fresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/rollback_sounds.h"

namespace {
class HeardEffects : public EffectOutput {
public:
    void Play(int slot) override { heard.push_back("play " + std::to_string(slot)); }
    void Stop(int slot) override { heard.push_back("stop " + std::to_string(slot)); }
    std::vector<std::string> heard;
};

void RunFrame(RollbackSounds& sounds, int frame, bool again, std::vector<int> effects) {
    sounds.BeginFrame(frame, again);
    for (int slot : effects) sounds.EffectCaused(slot);
    sounds.EndFrame();
}
}  // namespace

TEST(RollbackSounds, AnEffectIsHeardOnceAndOnlyWhileItsCauseStands) {
    using Heard = std::vector<std::string>;
    const struct {
        const char* what;
        std::vector<int> firstRun;  // effects of frame 10 the first time
        std::vector<int> rerun;     // and when run again
        int present;                // the frame the race had reached by then
        Heard expected;             // heard after the first run
    } cases[] = {
        {"run again with the same effect", {8}, {8}, 12, {}},
        {"the cause went away", {8}, {}, 12, {"stop 8"}},
        {"a new cause, still fresh", {}, {13}, 12, {"play 13"}},
        {"a new cause, too late to be heard", {}, {13}, 10 + RollbackSounds::kFreshFrames + 1, {}},
        {"one goes, one comes, one stays", {8, 9}, {9, 16}, 14, {"play 16", "stop 8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeardEffects speakers;
        RollbackSounds sounds(speakers);
        RunFrame(sounds, 10, false, c.firstRun);
        Heard first;
        for (int slot : c.firstRun) first.push_back("play " + std::to_string(slot));
        EXPECT_EQ(speakers.heard, first);
        for (int frame = 11; frame <= c.present; ++frame) RunFrame(sounds, frame, false, {});
        speakers.heard.clear();
        RunFrame(sounds, 10, true, c.rerun);
        for (int frame = 11; frame <= c.present; ++frame) RunFrame(sounds, frame, true, {});
        std::sort(speakers.heard.begin(), speakers.heard.end());
        Heard expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(speakers.heard, expected);
    }
}

TEST(RollbackSounds, AnEffectStartedAgainLaterIsNotStoppedForAnEarlierFrame) {
    HeardEffects speakers;
    RollbackSounds sounds(speakers);
    RunFrame(sounds, 10, false, {8});
    RunFrame(sounds, 11, false, {8});  // the bump sounds again: this is what is heard now
    speakers.heard.clear();
    RunFrame(sounds, 10, true, {});  // frame 10's bump is gone, but frame 11's still plays
    RunFrame(sounds, 11, true, {8});
    EXPECT_TRUE(speakers.heard.empty());
}
