#pragma once
// The sound mixer's library, opened by the game itself rather than with the
// program: it brings a dozen more libraries of its own (synthesisers,
// decoders, sound servers), and loading them before main cost the start about
// 30 ms. They are loaded on another thread once the first frame is shown.
#include <SDL_mixer.h>

// Starts opening the library in the background (once; later calls do nothing).
void OpenMixerLibraryAhead();
// Waits for the library, opening it here if nobody asked ahead. False when it
// cannot be opened: the game is then silent.
bool MixerLibraryOpen();

// The mixer's functions the game calls, valid once MixerLibraryOpen() said so.
struct MixerFunctions {
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_SetPostMix) SetPostMix = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_LoadMUS_RW) LoadMUS_RW = nullptr;
    decltype(&::Mix_MusicDuration) MusicDuration = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;
};
const MixerFunctions& Mixer();
