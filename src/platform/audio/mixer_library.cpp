/*
 * Loads the mixer library at run time and fills one table of function pointers from it. Whether
 * started ahead on another thread or on demand by the first caller, the loading runs once, and its
 * result stays in a shared future that later callers read.
 */
#include "platform/audio/mixer_library.h"

#include <SDL.h>

#include <future>
#include <mutex>

namespace {
MixerFunctions functions;

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(SDL_LoadFunction(library, name));
    return function != nullptr;
}

// Any thread. The library stays loaded until the process ends: its
// libraries' own clean-up at unloading is not worth the risk.
bool Open() {
    void* library = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
    if (!library) return false;
    // Filled on the side, so that functions stays all null unless every name was found.
    MixerFunctions found;
    const bool complete =
        Find(library, "Mix_OpenAudio", found.OpenAudio) && Find(library, "Mix_CloseAudio", found.CloseAudio) &&
        Find(library, "Mix_Init", found.Init) && Find(library, "Mix_Quit", found.Quit) &&
        Find(library, "Mix_QuerySpec", found.QuerySpec) && Find(library, "Mix_SetPostMix", found.SetPostMix) &&
        Find(library, "Mix_AllocateChannels", found.AllocateChannels) &&
        Find(library, "Mix_LoadWAV_RW", found.LoadWAV_RW) && Find(library, "Mix_LoadMUS_RW", found.LoadMUS_RW) &&
        Find(library, "Mix_MusicDuration", found.MusicDuration) && Find(library, "Mix_FreeChunk", found.FreeChunk) &&
        Find(library, "Mix_FreeMusic", found.FreeMusic) && Find(library, "Mix_PlayChannel", found.PlayChannel) &&
        Find(library, "Mix_PlayMusic", found.PlayMusic) && Find(library, "Mix_Playing", found.Playing) &&
        Find(library, "Mix_PlayingMusic", found.PlayingMusic) && Find(library, "Mix_HaltChannel", found.HaltChannel) &&
        Find(library, "Mix_HaltMusic", found.HaltMusic) && Find(library, "Mix_Volume", found.Volume) &&
        Find(library, "Mix_VolumeMusic", found.VolumeMusic);
    if (!complete) return false;
    functions = found;
    return true;
}

// Guards opened, not functions: the table is written by Open before the future becomes ready, so a
// thread that has waited in MixerLibraryOpen sees it complete.
std::mutex opening;
std::shared_future<bool> opened;
}  // namespace

void OpenMixerLibraryAhead() {
    const std::lock_guard lock(opening);
    if (!opened.valid()) opened = std::async(std::launch::async, Open).share();
}

bool MixerLibraryOpen() {
    std::shared_future<bool> result;
    {
        const std::lock_guard lock(opening);
        if (!opened.valid()) {
            std::promise<bool> here;
            // Loaded with the lock held, so a second caller arriving now waits for this result
            // rather than loading again.
            here.set_value(Open());
            opened = here.get_future().share();
        }
        // Copied out so that the wait below happens without the lock.
        result = opened;
    }
    return result.get();
}

const MixerFunctions& Mixer() { return functions; }
