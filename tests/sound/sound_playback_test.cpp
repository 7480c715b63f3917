/*
 * Checks the playback rules of sound handles on the virtual clock: buffers taken in turn,
 * restarting, looping, stopping, volume limits and refused handles. Each test starts with one 500
 * ms tone loaded with three buffers, and reads the state back per handle or per buffer. Elapsed
 * times are exact because only the tests move the clock.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "headless_sound.h"
#include "platform/call_log.h"
#include "platform/audio/sound.h"
#include "tone_wav.h"

namespace {
constexpr int kToneMs = 500;

class SoundPlayback : public HeadlessSound {
protected:
    void SetUp() override {
        HeadlessSound::SetUp();
        sandbox.WriteFile("Data/Music/tone.wav", ToneWav(kToneMs));
        sound = LoadSoundFile("Data/Music/tone.wav", 3, -1);
        ASSERT_NE(sound, -1);
    }
    int sound = -1;
};

TEST_F(SoundPlayback, DecodedLengthMatchesTheFile) { EXPECT_NEAR(SoundLengthMs(sound), kToneMs, 1); }

// The same effect on four frames in a row: three overlap, the fourth takes
// the first buffer again and starts it over.
TEST_F(SoundPlayback, BuffersAreUsedInTurnAndTheOldestRestarts) {
    int buffers[4];
    for (int& buffer : buffers) {
        ASSERT_EQ(PlaySoundHandle(sound, PlayOnce, 1), 0);
        buffer = SoundLastBuffer(sound);
        NextFrame();
    }
    EXPECT_EQ(buffers[0], 0);
    EXPECT_EQ(buffers[1], 1);
    EXPECT_EQ(buffers[2], 2);
    EXPECT_EQ(buffers[3], 0);
    // Each frame adds 16 ms. Buffer 0 was restarted by the fourth play, one frame ago; left alone
    // it would show 64. Buffer 1 has run for three frames and buffer 2 for two.
    EXPECT_EQ(SoundBufferElapsedMs(sound, 0), 16);
    EXPECT_EQ(SoundBufferElapsedMs(sound, 1), 48);
    EXPECT_EQ(SoundBufferElapsedMs(sound, 2), 32);
}

TEST_F(SoundPlayback, WithoutRestartASoundingBufferPlaysOn) {
    // With a single buffer, each play has to land on the one that is already sounding.
    const int single = LoadSoundFile("Data/Music/tone.wav", 1, -1);
    ASSERT_NE(single, -1);
    PlaySoundHandle(single, PlayOnce, 1);
    AdvanceVirtualClock(100);
    // The last argument is the restart flag: with 0 the call still succeeds but leaves the
    // position at 100 ms.
    EXPECT_EQ(PlaySoundHandle(single, PlayOnce, 0), 0);
    EXPECT_EQ(SoundBufferElapsedMs(single, 0), 100);
    PlaySoundHandle(single, PlayOnce, 1);
    EXPECT_EQ(SoundBufferElapsedMs(single, 0), 0);
}

TEST_F(SoundPlayback, OnceEndsWithTheSoundWhileALoopGoesOnUntilStopped) {
    // A second handle on the same file, so stopping the loop is independent of the one-time play.
    const int loop = LoadSoundFile("Data/Music/tone.wav", 3, -1);
    PlaySoundHandle(sound, PlayOnce, 1);
    PlaySoundHandle(loop, PlayLoop, 1);
    // 490 ms is just inside the 500 ms tone, and the next step reaches 510, just past it.
    AdvanceVirtualClock(kToneMs - 10);
    EXPECT_TRUE(SoundIsPlaying(sound));
    AdvanceVirtualClock(20);
    EXPECT_FALSE(SoundIsPlaying(sound));
    // A buffer that is not sounding reports -1, which keeps it apart from one that has just
    // started at 0.
    EXPECT_EQ(SoundBufferElapsedMs(sound, 0), -1);
    AdvanceVirtualClock(10 * kToneMs);
    EXPECT_TRUE(SoundIsPlaying(loop));
    EXPECT_EQ(StopSoundHandle(loop), 0);
    EXPECT_FALSE(SoundIsPlaying(loop));
}

TEST_F(SoundPlayback, StopSilencesEveryBuffer) {
    // Three plays fill all three buffers, so a stop that reached only the latest would show.
    for (int i = 0; i < 3; ++i) PlaySoundHandle(sound, PlayOnce, 1);
    StopSoundHandle(sound);
    for (int buffer = 0; buffer < 3; ++buffer) EXPECT_EQ(SoundBufferElapsedMs(sound, buffer), -1) << buffer;
}

TEST_F(SoundPlayback, VolumeIsKeptWithinTheScale) {
    EXPECT_EQ(SoundVolume(sound), 255);
    // Pairs of the value set and the value kept: out-of-range volumes are clamped to 0 to 255, and
    // the call still returns 0.
    const int cases[][2] = {{180, 180}, {0, 0}, {300, 255}, {-5, 0}};
    for (const auto& [set, kept] : cases) {
        EXPECT_EQ(SetSoundVolume(set, sound), 0);
        EXPECT_EQ(SoundVolume(sound), kept) << set;
    }
}

TEST_F(SoundPlayback, InvalidHandlesAreRefusedAndStillLogged) {
    const int deleted = LoadSoundFile("Data/Music/tone.wav", 3, -1);
    ASSERT_EQ(DeleteSound(deleted), 0);
    for (int handle : {-1, 0, deleted, 987654}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(PlaySoundHandle(handle, PlayOnce, 1), -1);
        EXPECT_EQ(SetSoundVolume(100, handle), -1);
        EXPECT_EQ(StopSoundHandle(handle), -1);
        EXPECT_EQ(DeleteSound(handle), -1);
        EXPECT_EQ(SoundLastBuffer(handle), -1);
        EXPECT_FALSE(SoundIsPlaying(handle));
    }
    // No frame is presented during the loop, so its calls are all still in the current frame's
    // log.
    const auto& calls = CurrentFrameCalls();
    const bool logged = std::any_of(calls.begin(), calls.end(), [&](const LoggedCall& call) {
        return call.name == "PlaySoundHandle" && call.args == std::vector<double>{double(deleted), 1, 1};
    });
    EXPECT_TRUE(logged);
    // The sound that was not deleted is untouched.
    EXPECT_EQ(PlaySoundHandle(sound, PlayOnce, 1), 0);
}

TEST_F(SoundPlayback, EverySoundEndsWithTheLibrary) {
    PlaySoundHandle(sound, PlayLoop, 1);
    EndLibrary();
    EXPECT_EQ(PlaySoundHandle(sound, PlayLoop, 1), -1);
    // Started again so that TearDown has a running library to end.
    ASSERT_EQ(StartLibrary(), 0);
}
}  // namespace
