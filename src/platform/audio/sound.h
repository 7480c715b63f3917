#pragma once
// Sound effects and music (WAV and MP3) read through the media file layer.
#include <string>

enum SoundPlayType { PlayOnce = 1, PlayLoop = 3 };

// `buffers` playback buffers are used in turn. Returns a handle or -1.
int LoadSoundFile(const std::string& path, int buffers = 3, int unused = -1);
// 0..255; attenuation 50 x log10(v / 255) dB.
int SetSoundVolume(int volume, int sound);
// playType 1 once or 3 looping; restart 1 starts a still-sounding buffer over.
int PlaySoundHandle(int sound, int playType, int restart = 1);
int StopSoundHandle(int sound);
int DeleteSound(int sound);
// Amplitude factor of a volume, (v / 255)^2.5.
double VolumeToGain(int volume);

// ---- For tests ----
// What a sound is doing, read back without a sound device. Times follow
// NowMilliseconds, so on the virtual clock a sound ends when the clock has
// moved past its length.
// Buffer index (0..n-1) of the sound's last play; -1 before any or when invalid.
int SoundLastBuffer(int sound);
// True while any of the sound's buffers is sounding.
bool SoundIsPlaying(int sound);
// Milliseconds a buffer has been sounding since it last started; -1 when silent.
int SoundBufferElapsedMs(int sound, int buffer);
// The volume last set (0..255, 255 when never set); -1 when invalid.
int SoundVolume(int sound);
// Length of the decoded sound; -1 when invalid.
int SoundLengthMs(int sound);
