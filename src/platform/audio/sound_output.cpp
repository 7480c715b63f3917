#include "platform/audio/sound_output.h"

#include <SDL.h>
#include "platform/audio/mixer_library.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/output_levels.h"

namespace {
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kSamplesPerBuffer = 1024;

struct OutputState {
    bool open = false;
    bool audible = false;
    bool audioSubsystem = false;
    bool limited = false;
    std::vector<bool> channelInUse;
    // Touched by the game's thread only while the mixer does not call it.
    PeakLimiter limiter;
    std::atomic<float> outputPeak{0.0f};
};

OutputState& State() {
    static OutputState state;
    return state;
}

// The mixer's last step, on its own thread: the mixed float samples (not
// clipped by the mixer: it adds floats freely) through the limiter.
void LimitMix(void* data, Uint8* stream, int bytes) {
    auto* s = static_cast<OutputState*>(data);
    auto* samples = reinterpret_cast<float*>(stream);
    const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(float);
    s->limiter.Process(samples, count / static_cast<std::size_t>(s->limiter.Channels()));
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
    float seen = s->outputPeak.load(std::memory_order_relaxed);
    while (peak > seen && !s->outputPeak.compare_exchange_weak(seen, peak, std::memory_order_relaxed)) {
    }
}

// Float samples, so that a sum over full scale reaches the limiter whole.
void StartLimiter() {
    OutputState& s = State();
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mixer().QuerySpec(&frequency, &format, &channels);
    s.limited = format == AUDIO_F32SYS && channels >= 1 && channels <= PeakLimiter::kMaxChannels;
    if (!s.limited) return;
    s.limiter = PeakLimiter(OutputLimiterSettings(frequency, channels));
    s.outputPeak.store(0.0f);
    Mixer().SetPostMix(LimitMix, &s);
}

bool OpenMixer() {
    if (!MixerLibraryOpen()) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    State().audioSubsystem = true;
    if (Mixer().OpenAudio(kFrequency, AUDIO_F32SYS, kChannels, kSamplesPerBuffer) != 0) return false;
    Mixer().Init(MIX_INIT_MP3);
    StartLimiter();
    return true;
}

void CloseMixer() {
    OutputState& s = State();
    if (s.open) {
        Mixer().SetPostMix(nullptr, nullptr);
        Mixer().CloseAudio();
        Mixer().Quit();
    }
    if (s.audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = s.audible = s.audioSubsystem = s.limited = false;
    s.channelInUse.clear();
}

bool OpenSilentMixer() {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool opened = OpenMixer();
    // A later start with a device must find the real drivers again.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return opened;
}
}  // namespace

bool OpenSoundOutput(bool withDevice) {
    OutputState& s = State();
    if (s.open) CloseSoundOutput();
    if (withDevice) {
        s.open = s.audible = OpenMixer();
        if (s.open) return true;
        // No sound card, or it is busy: the game plays on in silence.
        SDL_Log("Sound device unavailable, playing silently: %s", SDL_GetError());
        CloseMixer();
    }
    s.open = OpenSilentMixer();
    if (!s.open) CloseMixer();
    return s.open;
}

void CloseSoundOutput() { CloseMixer(); }

bool IsSoundOutputOpen() { return State().open; }
bool IsSoundAudible() { return State().audible; }

bool IsSoundOutputLimited() { return State().open && State().limited; }

float TakeSoundOutputPeak() { return State().outputPeak.exchange(0.0f); }

namespace {
int ChunkLengthMs(const Mix_Chunk& chunk) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mixer().QuerySpec(&frequency, &format, &channels);
    const long long bytesPerSecond = static_cast<long long>(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    return bytesPerSecond > 0 ? static_cast<int>(chunk.alen * 1000LL / bytesPerSecond) : 0;
}

// The mixer's own test for WAV data, by the stream's first four bytes.
bool LooksLikeWav(SDL_RWops* stream) {
    char magic[4] = {};
    const Sint64 start = SDL_RWtell(stream);
    const bool read = SDL_RWread(stream, magic, 1, 4) == 4;
    SDL_RWseek(stream, start, RW_SEEK_SET);
    return read && (std::memcmp(magic, "RIFF", 4) == 0 || std::memcmp(magic, "WAVE", 4) == 0);
}

// Opens a compressed track as the mixer's music reader does, without
// decoding it all: enough to refuse a broken file and to learn its length.
// Heard, the track keeps the stream and plays from it.
std::optional<DecodedSound> OpenTrack(SDL_RWops* stream, bool keep) {
    Mix_Music* music = Mixer().LoadMUS_RW(stream, 1);
    if (!music) return std::nullopt;
    const double seconds = Mixer().MusicDuration(music);
    if (seconds <= 0 || !keep) {
        Mixer().FreeMusic(music);
        if (seconds <= 0) return std::nullopt;
        music = nullptr;
    }
    DecodedSound track;
    track.music = music;
    track.lengthMs = static_cast<int>(seconds * 1000);
    return track;
}
}  // namespace

std::optional<DecodedSound> DecodeSound(SDL_RWops* stream) {
    if (!stream) return std::nullopt;
    if (!State().open) {
        SDL_RWclose(stream);
        return std::nullopt;
    }
    // Music tracks are never decoded whole: that cost the start seconds.
    if (!LooksLikeWav(stream)) return OpenTrack(stream, State().audible);
    Mix_Chunk* chunk = Mixer().LoadWAV_RW(stream, 1);
    if (!chunk) return std::nullopt;
    DecodedSound decoded;
    decoded.chunk = chunk;
    decoded.lengthMs = ChunkLengthMs(*chunk);
    return decoded;
}

void FreeDecodedSound(DecodedSound& sound) {
    if (sound.chunk && State().open) Mixer().FreeChunk(sound.chunk);
    if (sound.music && State().open) Mixer().FreeMusic(sound.music);
    sound = {};
}

int AcquireChannel() {
    OutputState& s = State();
    for (std::size_t i = 0; i < s.channelInUse.size(); ++i) {
        if (!s.channelInUse[i]) {
            s.channelInUse[i] = true;
            return static_cast<int>(i);
        }
    }
    s.channelInUse.push_back(true);
    const int needed = static_cast<int>(s.channelInUse.size());
    if (s.open && Mixer().AllocateChannels(-1) < needed) Mixer().AllocateChannels(needed);
    return static_cast<int>(s.channelInUse.size()) - 1;
}

void ReleaseChannel(int channel) {
    OutputState& s = State();
    if (channel < 0 || channel >= static_cast<int>(s.channelInUse.size())) return;
    if (s.open) Mixer().HaltChannel(channel);
    s.channelInUse[static_cast<std::size_t>(channel)] = false;
}
