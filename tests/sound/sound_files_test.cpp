/*
 * Checks which files LoadSoundFile accepts: damaged or absent ones give -1, and the game's own
 * load with and without an audio device. Small broken files are built in the sandbox, while the
 * shipped sounds are measured twice, with the output reopened in between.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_sound.h"
#include "platform/audio/sound.h"
#include "platform/subsystems.h"
#include "tone_wav.h"

namespace {
using SoundFiles = HeadlessSound;

struct BadFile {
    const char* name;
    std::string content;
};

TEST_F(SoundFiles, MissingOrDamagedFilesAreRefused) {
    const std::string tone = ToneWav(200);
    std::string noFormat = tone;
    // The first chunk's id sits at offset 12 of a WAV file, after the RIFF header, so the file
    // still looks like WAV but its format chunk cannot be found.
    noFormat.replace(12, 4, "junk");
    // The explicit length keeps the final zero byte, which would otherwise end the string after
    // three.
    std::string noise("\xff\xfb\x90\x00", 4);  // an MP3 frame header over nothing
    noise.append(300, '\x55');
    const BadFile cases[] = {
        {"empty.wav", ""},
        {"text.wav", "not a sound at all, just words\n"},
        {"header-only.wav", tone.substr(0, 20)},
        {"no-format.wav", noFormat},
        {"text.mp3", std::string(4096, 'x')},
        {"zeros.mp3", std::string(4096, '\0')},
        {"noise.mp3", noise},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        sandbox.WriteFile(std::string("Data/Music/") + bad.name, bad.content);
        EXPECT_EQ(LoadSoundFile(std::string("Data/Music/") + bad.name, 3, -1), -1);
    }
    EXPECT_EQ(LoadSoundFile("Data/Music/missing.wav", 3, -1), -1);
    // A directory exists but is no sound file.
    EXPECT_EQ(LoadSoundFile("Data/Music", 3, -1), -1);
}

TEST_F(SoundFiles, BufferCountIsAtLeastOne) {
    sandbox.WriteFile("Data/Music/tone.wav", ToneWav(200));
    const int sound = LoadSoundFile("Data/Music/tone.wav", 0, -1);
    ASSERT_NE(sound, -1);
    PlaySoundHandle(sound, PlayOnce, 1);
    PlaySoundHandle(sound, PlayOnce, 1);
    // With two or more buffers the second play would have used buffer 1.
    EXPECT_EQ(SoundLastBuffer(sound), 0);
}

class GameSoundFiles : public HeadlessSound {
protected:
    GameSoundFiles() : HeadlessSound(true) {}
};

std::vector<std::string> GameSoundFileNames() {
    std::vector<std::string> names = {"bgm-01-01-00.mp3", "bgm-02-01-00.mp3", "bgm-03-00-00.mp3"};
    for (int effect = 2; effect <= 15; ++effect)
        names.push_back((effect < 10 ? "se-0" : "se-") + std::to_string(effect) + ".wav");
    return names;
}

// Deletes the sound again, so the two passes share no handle.
int LoadAndMeasure(const std::string& path) {
    const int sound = LoadSoundFile(path, 3, -1);
    const int length = SoundLengthMs(sound);
    DeleteSound(sound);
    return length;
}

// Every track and effect the game ships loads, both unheard (only measured)
// and decoded whole for a device, with the same length either way.
TEST_F(GameSoundFiles, EveryShippedSoundLoads) {
    std::vector<std::string> present;
    std::string missing;
    for (const std::string& name : GameSoundFileNames()) {
        if (std::filesystem::exists(RepoPath("Data/Music/" + name)))
            present.push_back("Data/Music/" + name);
        else
            missing += " " + name;
    }
    // All lengths are taken before the output is reopened, while there is still no device.
    std::vector<int> measured;
    for (const std::string& path : present) measured.push_back(LoadAndMeasure(path));

    setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that really mixes
    // The driver is chosen when audio starts, so the new setting needs a stop and a start.
    StopAudio();
    StartAudio(true);
    for (std::size_t i = 0; i < present.size(); ++i) {
        SCOPED_TRACE(present[i]);
        // Without this, two equally wrong lengths, such as 0 and 0, would pass the comparison
        // below.
        EXPECT_GT(measured[i], 50);
        EXPECT_NEAR(LoadAndMeasure(present[i]), measured[i], 60);
    }
    // Skipping leaves the test at once, so it comes last, after the files that are present have
    // been checked.
    if (!missing.empty()) GTEST_SKIP() << "not made yet, so not checked:" << missing;
}
}  // namespace
