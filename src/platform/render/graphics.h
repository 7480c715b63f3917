#pragma once
// 2D and 3D drawing. Draw calls take effect in the order they are made; 2D
// drawing paints over what came before, 3D drawing uses a depth buffer that
// is cleared with the screen each frame. Every operation given an invalid
// handle does nothing and returns -1.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

// 0x00RRGGBB.
int PackColor(int r, int g, int b);
// mode 0 opaque; mode 1 alpha with opacity 0..255 (clamped), for all later drawing.
int SetBlendMode(int mode, int opacity);

// PNG (with alpha) read through the media file layer. Returns a handle or -1.
int LoadImageFile(const std::string& path, int flag = 0);
int DeleteImage(int image, int flag = 0);
// Pictures are decoded when first drawn; this decodes one now instead (before
// a scene whose first frames would otherwise stutter). -1 for an invalid
// handle or a picture that does not decode.
int PrepareImage(int image);
int GetImageSize(int image, int* width, int* height);
// Whole image stretched into the screen rectangle; transparent 1 blends by the
// image's alpha.
int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent);
int DrawRectangle(int x1, int y1, int x2, int y2, int colour, int filled);

// Perspective camera. The vertical field of view is 2 atan(300 / 520), so the
// ground seen from 520 units above maps one world unit to one pixel.
int SetCameraLookAt(const VectorD& eye, const VectorD& target, const VectorD& up);
// A camera-facing quad centred on the point, one world unit per image pixel.
int DrawImageFacingCamera(const VectorD& position, int image, int transparent);
// A camera-facing quad `size` world units wide (height by the image's aspect),
// anchored at (centreX, centreY) of the image (0..1), turned by angle radians.
int DrawBillboard(const VectorF& position, float centreX, float centreY, float size, float angle,
                  int image, int transparent, int reverse);

// ---- For tests and tools ----
// RGBA rows of the back buffer as last drawn, top row first (Offscreen/Window):
// the window's whole drawable area, the scaled screen and its black bars.
// Empty when there is no GPU (Headless).
std::vector<std::uint8_t> ReadBackBuffer(int* width, int* height);
// Writes the back buffer as a PNG file on the real file system.
int SaveScreenshot(const std::string& path);
// Waits until the GPU has finished everything drawn so far (timing the
// renderer in benchmarks). Does nothing without a GPU.
void FinishFrameForMeasurement();
// A presented frame that repeats the one on the screen is normally not drawn
// again; off, every presented frame is drawn (measuring the drawing itself).
void SetRepeatedFramesSkipped(bool skipped);
// Frames actually drawn and swapped since the library started.
long long DrawnFrameCount();
