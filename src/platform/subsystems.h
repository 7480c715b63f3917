#pragma once
// How the library's parts are started and stopped by StartLibrary and
// EndLibrary. Not for game code.
#include <string>
#include <vector>

struct SDL_Window;

struct LibraryConfig {
    bool windowed = true;
    bool keepRunningWhenInactive = false;
    std::string title = "";
    // The game's screen, the unit of all 2D drawing.
    int screenWidth = 640;
    int screenHeight = 480;
    // The window's client area when it is not fullscreen (it shows the
    // screen scaled to fit).
    int windowWidth = 640;
    int windowHeight = 480;
    bool useArchives = false;
    std::string archiveExtension = "dxa";
    // Read and decoded in the background while the window opens.
    std::vector<std::string> firstPictures;
    // Pads and sound start with the library, or only once StartDevices is called.
    bool devicesAtStart = true;
};
LibraryConfig& Config();

// True in the Window and Offscreen backends once the GL context exists.
bool HasGpu();

// The renderer (OpenGL 3.3 core). Start gets the window whose context is
// current and the size of the game's screen, shown scaled in the window.
bool StartRenderer(SDL_Window* window, int screenWidth, int screenHeight);
void StopRenderer();
// The window may have changed size: the screen follows its drawable area.
void RendererFollowWindow(SDL_Window* window);
void RendererClear();
// True when the frame was drawn and must be swapped to the screen.
bool RendererPresent();
// The window's content was lost (exposed, resized): draw the next frame anyway.
void RendererForgetScreen();
void ResetCameraToDefault();

// Sound (SDL_mixer). Headless opens no device and keeps the bookkeeping only.
bool StartAudio(bool withDevice);
void StopAudio();

// Fonts (SDL_ttf).
bool StartText();
void StopText();
// Starts fontconfig on another thread (once): the title's heading font is
// looked for among the system's fonts before it falls back on the game's own.
void ReadSystemFontsEarly();

// Starts reading and decoding the first page's pictures (once the media
// files are there, before the window opens).
void ReadPicturesEarly();
// Frees every image and model still alive (EndLibrary).
void ReleaseAllImages();
void ReleaseAllModels();
