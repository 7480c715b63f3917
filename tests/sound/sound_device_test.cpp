#include <gtest/gtest.h>


#include "headless_sound.h"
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

TEST_F(SoundWithDevice, NoUsableDeviceMeansSilenceNotFailure) {
    OpenDevice("no-such-driver");
    EXPECT_FALSE(IsSoundAudible());
    ASSERT_NE(sound, -1);
    EXPECT_EQ(PlaySoundHandle(sound, PlayLoop, 1), 0);
    EXPECT_TRUE(SoundIsPlaying(sound));
    EXPECT_EQ(StopSoundHandle(sound), 0);
}
}  // namespace
