#pragma once
// 2D and 3D drawing. Draw calls take effect in the order they are made; 2D
// drawing paints over what came before, 3D drawing uses a depth buffer that
// is cleared with the screen each frame. Every operation given an invalid
// handle does nothing and returns -1.
#include <cstddef>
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
// A picture file of the real file system (a player's own), at most maxBytes;
// -1 when it cannot be read or is no picture.
int LoadImageFromDisk(const std::string& path, std::size_t maxBytes);
// A picture made in memory: RGBA rows, top row first. -1 for a wrong size.
int CreateImageFromPixels(int width, int height, const std::vector<std::uint8_t>& rgba);
// Writes RGBA rows as a PNG file of the real file system, through a
// temporary file beside it, making its folder when missing. False on failure.
bool WritePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

// A picture drawn in memory, smoothed: shapes are drawn at twice the size and
// each pixel is the average of its four. Coordinates are pixels of the
// picture, (0, 0) its top-left corner.
struct CanvasPoint {
    double x = 0.0, y = 0.0;
};
struct CanvasColour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};
class PixelCanvas {
public:
    PixelCanvas(int width, int height, CanvasColour background);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Which of the canvas's fine cells (twice the size each way) lie inside a
    // polygon, by the even-odd rule; one byte each, 1 inside.
    std::vector<std::uint8_t> Coverage(const std::vector<CanvasPoint>& polygon) const;
    // Paints every fine cell the mask marks, blending by the colour's alpha.
    void Fill(const std::vector<std::uint8_t>& mask, CanvasColour colour);
    void FillPolygon(const std::vector<CanvasPoint>& polygon, CanvasColour colour);
    // A line of the given width with round ends.
    void DrawLine(CanvasPoint a, CanvasPoint b, double width, CanvasColour colour);
    void FillDisc(CanvasPoint centre, double radius, CanvasColour colour);
    void FillRectangle(double left, double top, double right, double bottom, CanvasColour colour);
    // Draws another canvas's picture into a rectangle of this one.
    void DrawCanvas(const PixelCanvas& picture, double left, double top, double right, double bottom);

    // RGBA rows, top row first, at the canvas's own size.
    std::vector<std::uint8_t> Pixels() const;

private:
    void Blend(std::size_t cell, CanvasColour colour);
    int width_, height_;
    std::vector<std::uint8_t> fine_;  // RGBA at twice the size
};
// Pictures are decoded when first drawn; this decodes one now instead (before
// a scene whose first frames would otherwise stutter). -1 for an invalid
// handle or a picture that does not decode.
int PrepareImage(int image);  // for drawing at its own size
int GetImageSize(int image, int* width, int* height);
// The pictures the first page draws (before StartLibrary): they are read and
// decoded in the background while the window opens, and loading them later
// with LoadImageFile takes what is ready.
void SetFirstPictures(std::vector<std::string> paths);
// A picture a coming page will draw: decoded now in the background, so its
// first drawing only uploads it. -1 for an invalid handle.
int DecodeImageAhead(int image);
// A picture no page can draw for a while lets its texture go; drawn again,
// it is decoded again. -1 for an invalid handle.
int ReleaseImagePixels(int image);
// Pictures of one size drawn one at a time, each at its size or larger (an
// animated background's frames): decoded now into one texture, of which only
// the part where they differ is changed when another of them is drawn. -1
// (nothing shared) when they are not all the game's own pictures of one size
// that decode; letting any of them go lets the texture go.
int ShareImageFrames(const std::vector<int>& images);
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
