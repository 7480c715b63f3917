#pragma once
// The mixer behind the sound handles: opening it, decoding files into
// samples, and the mixing channels that the playback buffers own.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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

struct DecodedSound {
    Mix_Chunk* chunk = nullptr;  // WAV samples; only kept when they can be heard
    // A heard music track is streamed: decoded bit by bit as it plays, from
    // the compressed bytes kept here, instead of decoded whole at start-up.
    _Mix_Music* music = nullptr;
    std::shared_ptr<const std::vector<std::uint8_t>> musicBytes;
    int lengthMs = 0;
};
// WAV or MP3 bytes; nothing when they are no playable sound. The bytes may be
// freed afterwards.
std::optional<DecodedSound> DecodeSound(const std::vector<std::uint8_t>& bytes);
void FreeDecodedSound(DecodedSound& sound);

// A mixing channel of its own; the mixer grows as needed.
int AcquireChannel();
void ReleaseChannel(int channel);
