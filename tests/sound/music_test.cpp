/*
 * Checks how CMusic switches tracks, plays effects and copes with requests it cannot serve yet or
 * at all. The fixture writes short tones under the track names, a test loads them through CMusic,
 * and the results are read back from the sound handles, currentMusic and the call log. Files have
 * to be in place, or removed, before LoadSounds runs, because that is when the slots are filled.
 * Time is virtual, so a track ages only when a test advances the clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "headless_sound.h"
#include "media/music.h"
#include "platform/call_log.h"
#include "platform/audio/sound.h"
#include "tone_wav.h"

namespace {
const char* const kTrackFiles[] = {"bgm-01-01-00.mp3", "bgm-02-01-00.mp3", "bgm-03-00-00.mp3"};

// Short tones stand in for the tracks (the mixer recognises WAV data by its
// content, whatever the file is called), so these tests never wait on MP3s.
class MusicSwitching : public HeadlessSound {
protected:
    void SetUp() override {
        HeadlessSound::SetUp();
        for (const char* file : kTrackFiles) sandbox.WriteFile(std::string("Data/Music/") + file, ToneWav(300));
    }
    // CMusic goes first, while the library that its sound handles belong to is still running.
    void TearDown() override {
        CMusic::Destroy();
        HeadlessSound::TearDown();
    }
    // Clears the log after loading, so that later counts cover only what the test itself asks for.
    CMusic& StartMusic() {
        CMusic* music = CMusic::Create();
        music->Init();
        music->LoadSounds();
        ClearCallLog();
        return *music;
    }
    // Sees the current frame only; a test that presents a frame in between would lose the earlier
    // calls.
    static int PlayCalls() {
        const auto& calls = CurrentFrameCalls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [](const LoggedCall& call) { return call.name == "PlaySoundHandle"; }));
    }
};

TEST_F(MusicSwitching, TracksGetTheirVolumeAndMissingEffectsStayEmpty) {
    CMusic& music = StartMusic();
    for (int track : {RaceMusic, ResultMusic, MenuMusic}) EXPECT_EQ(SoundVolume(music.sounds[track]), 180);
    EXPECT_EQ(music.sounds[3], -1);
    EXPECT_EQ(music.sounds[BumpSound], -1);  // no effect files in this sandbox
    EXPECT_EQ(music.currentMusic, -1);
}

TEST_F(MusicSwitching, AskingForThePlayingTrackLeavesItUndisturbed) {
    CMusic& music = StartMusic();
    ASSERT_EQ(music.PlayMusic(MenuMusic), 0);
    AdvanceVirtualClock(1000);
    EXPECT_EQ(music.PlayMusic(MenuMusic), 0);
    EXPECT_EQ(PlayCalls(), 1);
    // Elapsed time counts from the start of the play, not within the loop: 1000 ms on a 300 ms
    // tone. A restart would give 0.
    EXPECT_EQ(SoundBufferElapsedMs(music.sounds[MenuMusic], 0), 1000);  // looping on, past its length
}

// The title page is shown before the sounds are read: the last track asked
// for meanwhile (softened if the game said so) starts once they are.
TEST_F(MusicSwitching, MusicAskedForBeforeTheSoundsAreReadPlaysOnceTheyAre) {
    CMusic* music = CMusic::Create();
    music->Init();
    EXPECT_EQ(music->PlayMusic(ResultMusic), 0);
    EXPECT_EQ(music->PlayMusic(MenuMusic), 0);
    // A refused number must not replace the waiting MenuMusic, which is what starts below.
    EXPECT_EQ(music->PlayMusic(7), -1);
    music->SoftenMusic(true);
    EXPECT_EQ(music->currentMusic, -1);
    ClearCallLog();
    music->LoadSounds();
    EXPECT_EQ(PlayCalls(), 1);
    EXPECT_EQ(music->currentMusic, MenuMusic);
    EXPECT_TRUE(SoundIsPlaying(music->sounds[MenuMusic]));
    // 180 * 0.63 is 113.4, cut to 113.
    EXPECT_EQ(SoundVolume(music->sounds[MenuMusic]), static_cast<int>(180 * 0.63));
    const int menuTrack = music->sounds[MenuMusic];
    music->LoadSounds();  // once only
    EXPECT_EQ(music->sounds[MenuMusic], menuTrack);
}

TEST_F(MusicSwitching, ANewTrackStopsTheOldOneAndStartsFromTheBeginning) {
    CMusic& music = StartMusic();
    music.PlayMusic(MenuMusic);
    AdvanceVirtualClock(1000);
    ASSERT_EQ(music.PlayMusic(RaceMusic), 0);
    EXPECT_EQ(music.currentMusic, RaceMusic);
    EXPECT_FALSE(SoundIsPlaying(music.sounds[MenuMusic]));
    EXPECT_EQ(SoundBufferElapsedMs(music.sounds[RaceMusic], 0), 0);
    const auto& calls = CurrentFrameCalls();
    ASSERT_GE(calls.size(), 2u);
    // The stop has to come directly before the play, so the two tracks never sound together.
    const LoggedCall& stop = calls[calls.size() - 2];
    const LoggedCall& play = calls.back();
    EXPECT_EQ(stop.name, "StopSoundHandle");
    EXPECT_EQ(stop.args, std::vector<double>{double(music.sounds[MenuMusic])});
    EXPECT_EQ(play.name, "PlaySoundHandle");
    EXPECT_EQ(play.args, (std::vector<double>{double(music.sounds[RaceMusic]), PlayLoop, 1}));
}

TEST_F(MusicSwitching, AMissingTrackSilencesTheGameUntilAPlayableOne) {
    std::filesystem::remove(sandbox.Path("Data/Music/bgm-01-01-00.mp3"));
    CMusic& music = StartMusic();
    EXPECT_EQ(music.sounds[RaceMusic], -1);
    music.PlayMusic(MenuMusic);
    // The failed request still stops the menu track and resets currentMusic to -1.
    EXPECT_EQ(music.PlayMusic(RaceMusic), -1);
    EXPECT_EQ(music.currentMusic, -1);
    EXPECT_FALSE(SoundIsPlaying(music.sounds[MenuMusic]));
    EXPECT_EQ(music.PlayMusic(ResultMusic), 0);
    EXPECT_EQ(music.currentMusic, ResultMusic);
}

TEST_F(MusicSwitching, EffectsPlayOnceFromTheirSlot) {
    sandbox.WriteFile("Data/Music/se-06.wav", ToneWav(100));
    CMusic& music = StartMusic();
    EXPECT_EQ(SoundVolume(music.sounds[BumpSound]), 126);
    music.PlayEffect(BumpSound);
    EXPECT_TRUE(SoundIsPlaying(music.sounds[BumpSound]));
    // 200 ms is past the end of the 100 ms tone; a looping effect would still be playing.
    AdvanceVirtualClock(200);
    EXPECT_FALSE(SoundIsPlaying(music.sounds[BumpSound]));
}
}  // namespace
