#pragma once
// The mixer behind the sound handles: opening it, decoding files into
// samples, and the mixing channels that the playback buffers own.
#include <optional>

struct Mix_Chunk;
struct _Mix_Music;

// With a device the game is heard. Without one, or when the device cannot be
// opened, the mixer runs on SDL's silent "dummy" driver: files are still
// decoded exactly as they would be for playing, so a broken file is refused
// the same way everywhere. False only when not even that mixer opens.
bool OpenSoundOutput(bool withDevice);
void CloseSoundOutput();
bool IsSoundOutputOpen();
// True when plays reach a real device.
bool IsSoundAudible();
// True when the mix goes out through the output stage (gain and peak
// limiter, platform/audio/output_levels.h).
bool IsSoundOutputLimited();
// The largest output sample (full scale 1) since the last call.
float TakeSoundOutputPeak();

struct SDL_RWops;

struct DecodedSound {
    Mix_Chunk* chunk = nullptr;  // WAV samples; only kept when they can be heard
    // A heard music track is streamed: read from its file and decoded bit by
    // bit as it plays, instead of decoded whole at start-up.
    _Mix_Music* music = nullptr;
    int lengthMs = 0;
};
// A WAV or MP3 file's stream, which this takes over (null gives nothing);
// nothing when it holds no playable sound.
std::optional<DecodedSound> DecodeSound(SDL_RWops* stream);
void FreeDecodedSound(DecodedSound& sound);

// A mixing channel of its own; the mixer grows as needed.
int AcquireChannel();
void ReleaseChannel(int channel);
