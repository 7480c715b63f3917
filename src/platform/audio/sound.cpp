/*
 * Keeps the loaded sounds in a table by handle and plays each through a small set of buffers used
 * in turn. A sound decoded to a chunk plays on its buffers' own mixer channels, so plays can
 * overlap; one decoded to music shares the mixer's single stream, whose present owner is
 * streamingMusic. When no sound is audible, the same calls still keep their records, and the
 * game's clock decides what counts as playing. Functions taking a handle return -1, or false, for
 * one not in the table.
 */
#include "platform/audio/sound.h"

#include "platform/audio/mixer_library.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/call_log.h"
#include "platform/files/files.h"
#include "platform/audio/sound_output.h"
#include "platform/subsystems.h"
#include "platform/system.h"

namespace {
constexpr int kMaxBuffers = 32;
constexpr int kFullVolume = 255;

// One playback buffer: its own mixing channel, so that up to n plays of a
// sound overlap.
struct PlaybackBuffer {
    int channel = -1;
    // Stays true after a sound runs out by itself; IsSounding tells whether it is still heard.
    bool started = false;
    bool looping = false;
    int startedAtMs = 0;
};

struct Sound {
    DecodedSound decoded;
    std::vector<PlaybackBuffer> buffers;
    // The buffer the next play takes, going round; lastBuffer is the one the latest play chose, -1
    // before any.
    int nextBuffer = 0;
    int lastBuffer = -1;
    int volume = kFullVolume;
};

struct SoundTable {
    // A map keeps its elements in place, so a pointer from Find holds good until that sound is
    // erased.
    std::map<int, Sound> sounds;
    // Handles are never reused, so a deleted handle stays refused.
    int nextHandle = 1;
};

SoundTable& Table() {
    static SoundTable table;
    return table;
}

// The mixer streams one music track at a time; this is the one it has.
Mix_Music* streamingMusic = nullptr;

bool IsStreamed(const Sound& sound) { return sound.decoded.music != nullptr; }

// Does nothing when another sound's track has the stream, so stopping or deleting one piece of
// music cannot silence a different one.
void HaltStreamOf(const Sound& sound) {
    if (IsStreamed(sound) && streamingMusic == sound.decoded.music) {
        Mixer().HaltMusic();
        streamingMusic = nullptr;
    }
}

Sound* Find(int handle) {
    auto found = Table().sounds.find(handle);
    return found == Table().sounds.end() ? nullptr : &found->second;
}

// Full volume 255 gives MIX_MAX_VOLUME, 128; volume 128 gives a gain of about 0.179 and so 23.
int MixerVolume(int volume) { return static_cast<int>(std::lround(VolumeToGain(volume) * MIX_MAX_VOLUME)); }

// Without a device nothing really plays, so a buffer sounds for the length
// of the sound on the game's clock.
bool IsSounding(const Sound& sound, const PlaybackBuffer& buffer) {
    if (!buffer.started) return false;
    // The mixer only knows that some music plays, so the track must also be this sound's.
    if (IsSoundAudible() && IsStreamed(sound)) return streamingMusic == sound.decoded.music && Mixer().PlayingMusic();
    if (IsSoundAudible()) return Mixer().Playing(buffer.channel) != 0;
    return buffer.looping || NowMilliseconds() - buffer.startedAtMs < sound.decoded.lengthMs;
}

void StopBuffer(const Sound& sound, PlaybackBuffer& buffer) {
    if (buffer.started && IsSoundAudible()) {
        if (IsStreamed(sound))
            HaltStreamOf(sound);
        else
            Mixer().HaltChannel(buffer.channel);
    }
    buffer.started = false;
}

// Halts the stream before the decoded data is freed, so streamingMusic never points at a freed
// track. The table entry is left for the caller to erase.
void Release(Sound& sound) {
    HaltStreamOf(sound);
    for (PlaybackBuffer& buffer : sound.buffers) ReleaseChannel(buffer.channel);
    FreeDecodedSound(sound.decoded);
}
}  // namespace

// A power curve rather than a straight line: half the volume range gives roughly 0.18 of the
// amplitude, not 0.5.
double VolumeToGain(int volume) {
    const int clamped = std::clamp(volume, 0, kFullVolume);
    return clamped == 0 ? 0.0 : std::pow(clamped / 255.0, 2.5);
}

int LoadSoundFile(const std::string& path, int buffers, int /*unused*/) {
    LogCall("LoadSoundFile", {static_cast<double>(buffers)}, path);
    const std::optional<DecodedSound> decoded = DecodeSound(OpenMediaStream(path));
    // Returns before any channel is taken or handle number used.
    if (!decoded) return -1;
    Sound sound;
    sound.decoded = *decoded;
    // At least one buffer, whatever was asked: PlaySoundHandle divides by their number.
    sound.buffers.resize(static_cast<std::size_t>(std::clamp(buffers, 1, kMaxBuffers)));
    for (PlaybackBuffer& buffer : sound.buffers) {
        buffer.channel = AcquireChannel();
        // A channel's volume is set here and in SetSoundVolume; playing a chunk does not set it
        // again.
        if (IsSoundOutputOpen()) Mixer().Volume(buffer.channel, MixerVolume(sound.volume));
    }
    const int handle = Table().nextHandle++;
    Table().sounds.emplace(handle, std::move(sound));
    return handle;
}

int SetSoundVolume(int volume, int handle) {
    LogCall("SetSoundVolume", {static_cast<double>(volume), static_cast<double>(handle)});
    Sound* sound = Find(handle);
    if (!sound) return -1;
    sound->volume = std::clamp(volume, 0, kFullVolume);
    if (IsSoundOutputOpen())
        for (const PlaybackBuffer& buffer : sound->buffers) Mixer().Volume(buffer.channel, MixerVolume(sound->volume));
    // The stream has one volume for whatever it plays, so only its present owner may change it.
    // For other music the value is kept and applied when it is next played.
    if (IsSoundOutputOpen() && IsStreamed(*sound) && streamingMusic == sound->decoded.music)
        Mixer().VolumeMusic(MixerVolume(sound->volume));
    return 0;
}

int PlaySoundHandle(int handle, int playType, int restart) {
    LogCall("PlaySoundHandle", {static_cast<double>(handle), static_cast<double>(playType), static_cast<double>(restart)});
    Sound* sound = Find(handle);
    if (!sound) return -1;
    const int index = sound->nextBuffer;
    // With three buffers, plays use 0, 1, 2, 0 and so on. The turn moves on even when the play is
    // refused below because the buffer still sounds.
    sound->nextBuffer = (index + 1) % static_cast<int>(sound->buffers.size());
    sound->lastBuffer = index;
    PlaybackBuffer& buffer = sound->buffers[static_cast<std::size_t>(index)];
    if (IsSounding(*sound, buffer)) {
        if (!restart) return 0;
        StopBuffer(*sound, buffer);
    }
    buffer.started = true;
    buffer.looping = playType == PlayLoop;
    buffer.startedAtMs = NowMilliseconds();
    if (IsSoundAudible() && IsStreamed(*sound)) {
        // A new track takes the stream over from whatever music played.
        for (PlaybackBuffer& other : sound->buffers)
            if (&other != &buffer) other.started = false;
        Mixer().VolumeMusic(MixerVolume(sound->volume));
        // The two calls count differently: music takes the number of times to play, so 1 is once,
        // while a channel takes the repeats after the first, so 0 is once. -1 loops in both.
        Mixer().PlayMusic(sound->decoded.music, buffer.looping ? -1 : 1);
        streamingMusic = sound->decoded.music;
    } else if (IsSoundAudible()) {
        Mixer().PlayChannel(buffer.channel, sound->decoded.chunk, buffer.looping ? -1 : 0);
    }
    return 0;
}

int StopSoundHandle(int handle) {
    LogCall("StopSoundHandle", {static_cast<double>(handle)});
    Sound* sound = Find(handle);
    if (!sound) return -1;
    // For streamed music the first started buffer halts the stream; the others then only clear
    // their flags.
    for (PlaybackBuffer& buffer : sound->buffers) StopBuffer(*sound, buffer);
    return 0;
}

int DeleteSound(int handle) {
    LogCall("DeleteSound", {static_cast<double>(handle)});
    Sound* sound = Find(handle);
    if (!sound) return -1;
    Release(*sound);
    Table().sounds.erase(handle);
    return 0;
}

int SoundLastBuffer(int handle) {
    const Sound* sound = Find(handle);
    return sound ? sound->lastBuffer : -1;
}

bool SoundIsPlaying(int handle) {
    const Sound* sound = Find(handle);
    if (!sound) return false;
    return std::any_of(sound->buffers.begin(), sound->buffers.end(),
                       [&](const PlaybackBuffer& buffer) { return IsSounding(*sound, buffer); });
}

int SoundBufferElapsedMs(int handle, int index) {
    const Sound* sound = Find(handle);
    if (!sound || index < 0 || index >= static_cast<int>(sound->buffers.size())) return -1;
    const PlaybackBuffer& buffer = sound->buffers[static_cast<std::size_t>(index)];
    // Time since the start, not the position in the sound: a looping sound of 1000 ms started 2500
    // ms ago gives 2500.
    return IsSounding(*sound, buffer) ? NowMilliseconds() - buffer.startedAtMs : -1;
}

int SoundVolume(int handle) {
    const Sound* sound = Find(handle);
    return sound ? sound->volume : -1;
}

int SoundLengthMs(int handle) {
    const Sound* sound = Find(handle);
    return sound ? sound->decoded.lengthMs : -1;
}

bool StartAudio(bool withDevice) { return OpenSoundOutput(withDevice); }

void StopAudio() {
    // Sounds give back their channels and data before the output is closed. nextHandle is not
    // reset, so handles from before stay refused if audio is started again.
    for (auto& [handle, sound] : Table().sounds) Release(sound);
    Table().sounds.clear();
    streamingMusic = nullptr;
    CloseSoundOutput();
}
