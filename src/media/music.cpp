/*
 * Plays looping music and one-shot effects through library handles kept by slot. Init marks the
 * slots empty and LoadSounds fills them; until then PlayMusic only notes the latest track asked
 * for, which LoadSounds starts. A slot's loudness is its table volume scaled by the player's
 * percentage, and softening lowers the current track below that.
 */
#include "media/music.h"

#include <string>
#include <utility>

#include "platform/audio/sound.h"

namespace {
struct SoundFile {
    int slot;
    const char* file;
    int volume;
};

// Slot 3 has no row, so LoadSounds leaves its handle at the -1 set by Init.
constexpr SoundFile kSoundFiles[] = {
    {RaceMusic, "bgm-01-01-00.mp3", 180},   {ResultMusic, "bgm-02-01-00.mp3", 180},
    {MenuMusic, "bgm-03-00-00.mp3", 180},   {MenuConfirmSound, "se-02.wav", 150},
    {MenuCancelSound, "se-03.wav", 150},    {MenuMoveSound, "se-04.wav", 150},
    {UnusedChimeSound, "se-05.wav", 255},   {BumpSound, "se-06.wav", 126},
    {FirstFinishSound, "se-07.wav", 255},   {LaterFinishSound, "se-08.wav", 255},
    {CountdownBeatSound, "se-09.wav", 126}, {StartSignalSound, "se-10.wav", 126},
    {WasabiSound, "se-11.wav", 100},        {SlickDropSound, "se-12.wav", 100},
    {RoeLaunchSound, "se-13.wav", 100},     {RoeHitSound, "se-14.wav", 100},
    {GariSpinSound, "se-15.wav", 100},
};

// About 10 dB under the music's own volume.
constexpr double kSoftenedVolume = 0.63;

int TableVolume(int slot) {
    for (const SoundFile& entry : kSoundFiles)
        if (entry.slot == slot) return entry.volume;
    return 255;
}

bool IsMusic(int slot) { return slot >= RaceMusic && slot <= MenuMusic; }
}  // namespace

// The player's volume scales the slot's own: at 100 % every sound is as the
// game was mixed (the library's volume is logarithmic, so a half is ~15 dB).
int CMusic::Volume(int slot) const {
    const int percent = IsMusic(slot) ? musicPercent : effectsPercent;
    // Adding 50 rounds to the nearest step: 255 at 50 % is 12800 / 100 = 128, where plain division
    // would give 127.
    return (TableVolume(slot) * percent + 50) / 100;
}

void CMusic::SetVolumes(int music, int effects) {
    musicPercent = music;
    effectsPercent = effects;
    for (const SoundFile& entry : kSoundFiles)
        if (sounds[entry.slot] != -1) SetSoundVolume(Volume(entry.slot), sounds[entry.slot]);
    // The loop has just put the playing track back to its full volume, so the softening has to be
    // applied again.
    if (softened) SoftenMusic(true);
}

int CMusic::Init() {
    currentMusic = awaitedMusic = -1;
    loaded = false;
    for (int& sound : sounds) sound = -1;
    return 0;
}

void CMusic::LoadSounds() {
    if (loaded) return;
    // Must be set before PlayMusic is called below, which would otherwise only note the track
    // again.
    loaded = true;
    for (const SoundFile& entry : kSoundFiles) {
        const int handle = LoadSoundFile(std::string("Data/Music/") + entry.file, 3, -1);
        sounds[entry.slot] = handle;
        if (handle != -1) SetSoundVolume(Volume(entry.slot), handle);
    }
    // The exchange clears the request as it hands it over, so it is started from here once.
    if (awaitedMusic != -1) PlayMusic(std::exchange(awaitedMusic, -1));
    // Softening may have been asked for before any track had a handle; only the flag was kept
    // then.
    if (softened) SoftenMusic(true);
}

int CMusic::PlayMusic(int music) {
    if (!loaded) {
        if (music < 0 || music > MenuMusic) return -1;
        awaitedMusic = music;
        return 0;
    }
    if (music == currentMusic) return 0;
    if (currentMusic != -1 && StopSoundHandle(sounds[currentMusic]) != -1) currentMusic = -1;
    // Checked after the stop, so with a track playing PlayMusic(-1) silences it, although it
    // returns -1.
    if (music < 0 || music > MenuMusic) return -1;
    if (PlaySoundHandle(sounds[music], PlayLoop, 1) == -1) return -1;
    currentMusic = music;
    return 0;
}

void CMusic::PlayEffect(int slot) const {
    if (slot >= 0 && slot < kSoundSlotCount) PlaySoundHandle(sounds[slot], PlayOnce, 1);
}

void CMusic::StopEffect(int slot) const {
    if (slot >= 0 && slot < kSoundSlotCount) StopSoundHandle(sounds[slot]);
}

// The flag is kept even when nothing plays. A track at volume 180 is softened to 113, the fraction
// of 113.4 being dropped.
void CMusic::SoftenMusic(bool soft) {
    softened = soft;
    if (currentMusic < 0 || currentMusic >= kSoundSlotCount || sounds[currentMusic] == -1) return;
    const int volume = Volume(currentMusic);
    SetSoundVolume(soft ? static_cast<int>(volume * kSoftenedVolume) : volume, sounds[currentMusic]);
}
