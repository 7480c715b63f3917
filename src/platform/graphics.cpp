// Placeholder until the renderer lands: every drawing operation refuses.
#include "platform/graphics.h"
#include "platform/subsystems.h"

// Each channel wraps to 8 bits instead of saturating, so 256 becomes 0; (255, 128, 0) packs to
// 0xFF8000.
int PackColor(int r, int g, int b) { return ((r & 255) << 16) | ((g & 255) << 8) | (b & 255); }
int SetBlendMode(int, int) { return 0; }
int LoadImageFile(const std::string&, int) { return -1; }
// LoadImageFile never gives out a handle here, so calls taking an image answer -1.
int DeleteImage(int, int) { return -1; }
int GetImageSize(int, int*, int*) { return -1; }
int DrawImageStretched(int, int, int, int, int, int) { return -1; }
int DrawRectangle(int, int, int, int, int, int) { return 0; }
int SetCameraLookAt(const VectorD&, const VectorD&, const VectorD&) { return 0; }
int DrawImageFacingCamera(const VectorD&, int, int) { return -1; }
int DrawBillboard(const VectorF&, float, float, float, float, int, int, int) { return -1; }
// Both pointers are written without a check and must not be null; the result is an empty 0 x 0
// picture.
std::vector<std::uint8_t> ReadBackBuffer(int* w, int* h) { *w = *h = 0; return {}; }
int SaveScreenshot(const std::string&) { return -1; }
bool StartRenderer(SDL_Window*, int, int) { return true; }
void StopRenderer() {}
void RendererClear() {}
void RendererPresent() {}
void ResetCameraToDefault() {}
void ReleaseAllImages() {}
