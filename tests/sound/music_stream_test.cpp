#include <gtest/gtest.h>


#include "headless_sound.h"
#include "platform/audio/sound.h"
#include "platform/audio/sound_output.h"
#include "platform/subsystems.h"

namespace {
// The game's own tracks on SDL's dummy driver, where the mixer really plays:
// they are streamed, one at a time, with their full length known up front.
class StreamedMusic : public HeadlessSound {
protected:
    StreamedMusic() : HeadlessSound(true) {}
    void SetUp() override {
        HeadlessSound::SetUp();
        ReopenAudioOn("dummy");
        ASSERT_TRUE(IsSoundAudible());
    }
};

TEST_F(StreamedMusic, OneTrackAtATimeWithItsLength) {
    const int menu = LoadSoundFile("Data/Music/bgm-03-00-00.mp3", 3, -1);
    const int race = LoadSoundFile("Data/Music/bgm-01-01-00.mp3", 3, -1);
    ASSERT_NE(menu, -1);
    ASSERT_NE(race, -1);
    EXPECT_GT(SoundLengthMs(menu), 10000);
    SetSoundVolume(180, menu);
    ASSERT_EQ(PlaySoundHandle(menu, PlayLoop, 1), 0);
    EXPECT_TRUE(SoundIsPlaying(menu));
    // Starting the next track takes the stream from the first.
    ASSERT_EQ(PlaySoundHandle(race, PlayLoop, 1), 0);
    EXPECT_TRUE(SoundIsPlaying(race));
    EXPECT_FALSE(SoundIsPlaying(menu));
    EXPECT_EQ(StopSoundHandle(race), 0);
    EXPECT_FALSE(SoundIsPlaying(race));
    EXPECT_EQ(DeleteSound(menu), 0);
    EXPECT_EQ(DeleteSound(race), 0);
}
}  // namespace
