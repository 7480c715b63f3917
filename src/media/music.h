#pragma once
#include "platform/singleton_template.h"

// Sound slots. Effects are played by whoever needs them, straight from `sounds`.
enum SoundSlot {
    RaceMusic = 0,
    ResultMusic = 1,
    MenuMusic = 2,
    MenuConfirmSound = 4,
    MenuCancelSound = 5,
    MenuMoveSound = 6,
    UnusedChimeSound = 7,
    BumpSound = 8,
    FirstFinishSound = 9,
    LaterFinishSound = 10,
    CountdownBeatSound = 11,
    StartSignalSound = 12,
    WasabiSound = 13,
    SlickDropSound = 14,
    RoeLaunchSound = 15,
    RoeHitSound = 16,
    GariSpinSound = 17,
    kSoundSlotCount = 18,
};

class CMusic : public SingletonTemplate<CMusic> {
public:
    // Knows no sounds yet: the title page is shown before they are read.
    int Init() override;
    // Reads every sound and track (once); music asked for before plays then.
    void LoadSounds();
    bool SoundsLoaded() const { return loaded; }
    // Switches the looping music; asking for the track already playing
    // leaves it undisturbed. -1 when the new track cannot be started.
    int PlayMusic(int music);
    // Plays the effect of a slot in the background, from its start.
    void PlayEffect(int slot) const;
    void StopEffect(int slot) const;
    // The music goes on softer (a paused race) or at its own volume again.
    void SoftenMusic(bool soft);
    // The player's volumes of the music and of the effects, in percent of
    // the game's own mix; heard at once, the music as it plays.
    void SetVolumes(int musicPercent, int effectsPercent);
    // The library volume (0..255) a slot plays at.
    int Volume(int slot) const;

    int currentMusic = -1;
    int musicPercent = 100;
    int effectsPercent = 100;
    bool softened = false;
    int sounds[kSoundSlotCount] = {};

private:
    bool loaded = false;
    int awaitedMusic = -1;  // asked for before the sounds were read
};
