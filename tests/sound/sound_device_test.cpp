#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "headless_sound.h"
#include "platform/audio/output_levels.h"
#include "platform/audio/sound.h"
#include "platform/audio/sound_output.h"
#include "platform/subsystems.h"
#include "tone_wav.h"

namespace {
// Reopens the sound output as the windowed game does, on the audio driver
// named by the test, then loads a long tone.
class SoundWithDevice : public HeadlessSound {
protected:
    void OpenDevice(const char* driver) {
        ReopenAudioOn(driver);
        sandbox.WriteFile("Data/Music/tone.wav", ToneWav(5000));
        sound = LoadSoundFile("Data/Music/tone.wav", 3, -1);
    }
    int sound = -1;
};

// SDL's dummy driver stands in for a sound card: the mixer really plays.
TEST_F(SoundWithDevice, PlaysThroughTheMixer) {
    OpenDevice("dummy");
    EXPECT_TRUE(IsSoundAudible());
    ASSERT_NE(sound, -1);
    SetSoundVolume(150, sound);
    for (int expected : {0, 1, 2, 0}) {
        ASSERT_EQ(PlaySoundHandle(sound, PlayOnce, 1), 0);
        EXPECT_EQ(SoundLastBuffer(sound), expected);
    }
    EXPECT_TRUE(SoundIsPlaying(sound));
    EXPECT_EQ(StopSoundHandle(sound), 0);
    EXPECT_FALSE(SoundIsPlaying(sound));
    EXPECT_EQ(DeleteSound(sound), 0);
}

// Three plays of a tone at once, raised by the output gain, sum to about
// three times full scale; what leaves the mixer stays under the ceiling.
TEST_F(SoundWithDevice, PileUpOfSoundsLeavesUnderTheCeiling) {
    OpenDevice("dummy");
    ASSERT_TRUE(IsSoundOutputLimited());
    ASSERT_NE(sound, -1);
    TakeSoundOutputPeak();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(PlaySoundHandle(sound, PlayOnce, 1), 0);
    // The dummy driver mixes in real time.
    float peak = 0.0f;
    for (int waited = 0; waited < 3000 && peak < 0.5f; waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        peak = std::max(peak, TakeSoundOutputPeak());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peak = std::max(peak, TakeSoundOutputPeak());
    const float ceiling = static_cast<float>(std::pow(10.0, kOutputCeilingDb / 20.0));
    EXPECT_LE(peak, ceiling);
    EXPECT_GT(peak, 0.9f * ceiling);
    StopSoundHandle(sound);
}

TEST_F(SoundWithDevice, NoUsableDeviceMeansSilenceNotFailure) {
    OpenDevice("no-such-driver");
    EXPECT_FALSE(IsSoundAudible());
    ASSERT_NE(sound, -1);
    EXPECT_EQ(PlaySoundHandle(sound, PlayLoop, 1), 0);
    EXPECT_TRUE(SoundIsPlaying(sound));
    EXPECT_EQ(StopSoundHandle(sound), 0);
}
}  // namespace
