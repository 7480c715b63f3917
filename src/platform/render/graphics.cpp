// The drawing operations of the game: 2D pictures and rectangles, the camera
// and camera-facing pictures in the world. See gl_renderer.h for the order of
// drawing.
#include "platform/render/graphics.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/call_log.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/image_store.h"
#include "platform/model/model_draw.h"
#include "platform/subsystems.h"
#include "platform/text/text_draw.h"

namespace {
// Unpacks the layout PackColor makes, red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7;
// higher bits are ignored. 0xFF8000 gives 1, about 0.502 and 0.
Paint ColourPaint(int colour) {
    Paint paint;
    paint.colour[0] = static_cast<float>((colour >> 16) & 255) / 255.0f;
    paint.colour[1] = static_cast<float>((colour >> 8) & 255) / 255.0f;
    paint.colour[2] = static_cast<float>(colour & 255) / 255.0f;
    paint.transparent = false;
    return paint;
}

// The paint carries only the GL texture name, so the texture has to live until the recorded
// drawing has been sent to the GPU.
Paint ImagePaint(const StoredImage& image, int transparent) {
    Paint paint;
    paint.texture = image.texture;
    paint.opaqueTexture = image.opaque;
    paint.transparent = transparent != 0;
    return paint;
}

// The corners are passed on in the order given, without sorting; DrawRectangle sorts its own first
// because its frame strips depend on it.
void FillScreenRect(float x1, float y1, float x2, float y2, const Paint& paint) {
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    DrawScreenQuad(corners, paint);
}

// A quad in the plane facing the camera: `left`..`right` along the camera's
// right axis and `bottom`..`top` along its up axis from the anchor, turned by
// angle (clockwise on screen).
void DrawFacingQuad(const VectorD& anchor, double left, double right, double bottom, double top, double angle,
                    bool mirrored, const Paint& paint) {
    const CameraBasis& camera = GlCamera();
    const double c = std::cos(angle), s = std::sin(angle);
    const double local[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    VectorF corners[4];
    for (int i = 0; i < 4; ++i) {
        // The turn is about the anchor, not the middle of the quad. At a quarter turn c is 0 and s
        // is 1, so the local point (0, 1) straight above the anchor lands at (1, 0), to its right:
        // clockwise.
        const double x = local[i][0] * c + local[i][1] * s;
        const double y = -local[i][0] * s + local[i][1] * c;
        corners[i] = ToFloat(anchor + camera.right * x + camera.up * y);
    }
    float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Only the texture coordinate is flipped. The corners stay put, so a mirrored picture covers
    // the same area around its anchor.
    if (mirrored)
        for (auto& corner : uv) corner[0] = 1.0f - corner[0];
    DrawWorldQuad(corners, uv, paint);
}
}  // namespace

// Each part is masked to 8 bits, not clamped: 256 becomes 0 and -1 becomes 255.
int PackColor(int r, int g, int b) { return ((r & 255) << 16) | ((g & 255) << 8) | (b & 255); }

// The opacity set here stays in force for all later drawing until the next call. Mode 0 ignores
// the opacity argument and goes back to opaque; an unknown mode returns -1 and changes nothing.
int SetBlendMode(int mode, int opacity) {
    if (IsCallLogging()) LogCall("SetBlendMode", {static_cast<double>(mode), static_cast<double>(opacity)});
    if (mode == 0) {
        SetDrawOpacity(1.0f);
        return 0;
    }
    if (mode != 1) return -1;
    SetDrawOpacity(static_cast<float>(std::clamp(opacity, 0, 255)) / 255.0f);
    return 0;
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent) {
    if (IsCallLogging())
        LogCall("DrawImageStretched", {static_cast<double>(x1), static_cast<double>(y1), static_cast<double>(x2),
                                       static_cast<double>(y2), static_cast<double>(image),
                                       static_cast<double>(transparent)});
    // Texels per drawable pixel, so a large picture drawn small keeps only what it needs.
    double texelsPerPixel = 0, mostTexelsPerPixel = 0;
    // This lookup serves only to learn the picture's size; the one that yields the texture to draw
    // follows once the ratios are known.
    const StoredImage* size = FindImage(image);
    const double drawnWidth = std::abs(x2 - x1) * ScreenLetterbox().scale;
    const double drawnHeight = std::abs(y2 - y1) * ScreenLetterbox().scale;
    // Both ratios stay 0 for an unknown image, without a GPU, or when a side covers less than one
    // drawable pixel, which also keeps the divisions away from zero.
    if (size && HasGpu() && drawnWidth >= 1 && drawnHeight >= 1) {
        // The smaller ratio belongs to the axis that needs the most detail. An 800 by 600 picture
        // drawn 200 by 300 at scale 2 covers 400 by 600 pixels, so the ratios are 2 and 1:
        // texelsPerPixel is 1 and mostTexelsPerPixel 2.
        texelsPerPixel = std::min(size->width / drawnWidth, size->height / drawnHeight);
        mostTexelsPerPixel = std::max(size->width / drawnWidth, size->height / drawnHeight);
    }
    const StoredImage* stored = FindImageForDrawing(image, texelsPerPixel, mostTexelsPerPixel);
    // A missing image is reported even without a GPU, since the lookup comes before the HasGpu
    // test.
    if (!stored) return -1;
    if (HasGpu())
        FillScreenRect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                       ImagePaint(*stored, transparent));
    return 0;
}

int DrawRectangle(int x1, int y1, int x2, int y2, int colour, int filled) {
    if (IsCallLogging())
        LogCall("DrawRectangle", {static_cast<double>(x1), static_cast<double>(y1), static_cast<double>(x2),
                                  static_cast<double>(y2), static_cast<double>(colour), static_cast<double>(filled)});
    if (!HasGpu()) return 0;
    const Paint paint = ColourPaint(colour);
    // The corners may come in any order. Right and bottom are edges, not the last pixel: x from 10
    // to 20 covers ten columns, 10 to 19.
    const float left = static_cast<float>(std::min(x1, x2)), right = static_cast<float>(std::max(x1, x2));
    const float top = static_cast<float>(std::min(y1, y2)), bottom = static_cast<float>(std::max(y1, y2));
    if (filled) {
        FillScreenRect(left, top, right, bottom, paint);
        return 0;
    }
    // A one-pixel frame just inside the rectangle.
    FillScreenRect(left, top, right, std::min(top + 1, bottom), paint);
    // The limits against the opposite edge keep an empty rectangle empty; with top equal to
    // bottom, bottom - 1 would otherwise start a strip above it.
    FillScreenRect(left, std::max(bottom - 1, top), right, bottom, paint);
    FillScreenRect(left, top, std::min(left + 1, right), bottom, paint);
    FillScreenRect(std::max(right - 1, left), top, right, bottom, paint);
    return 0;
}

int SetCameraLookAt(const VectorD& eye, const VectorD& target, const VectorD& up) {
    if (IsCallLogging())
        LogCall("SetCameraLookAt", {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z});
    // Without a GPU even a degenerate view returns 0; with one it returns -1 and the previous
    // camera stays.
    if (!HasGpu()) return 0;
    return SetGlCamera(eye, target, up) ? 0 : -1;
}

int DrawImageFacingCamera(const VectorD& position, int image, int transparent) {
    if (IsCallLogging())
        LogCall("DrawImageFacingCamera", {position.x, position.y, position.z, static_cast<double>(image),
                                          static_cast<double>(transparent)});
    // One texel a world unit, on a plane square to the view: as many texels
    // a pixel along both axes.
    const double pixelsPerUnit = HasGpu() ? PixelsPerWorldUnitFacing(position) : 0.0;
    // Four pixels to a world unit means 0.25 texels a pixel. A point not in front of the eye gives
    // 0, which must not be divided by.
    const double texelsPerPixel = pixelsPerUnit > 0 ? 1.0 / pixelsPerUnit : 0.0;
    const StoredImage* stored = FindImageForDrawing(image, texelsPerPixel, texelsPerPixel);
    if (!stored) return -1;
    if (HasGpu()) {
        const double halfW = stored->width / 2.0, halfH = stored->height / 2.0;
        DrawFacingQuad(position, -halfW, halfW, -halfH, halfH, 0.0, false, ImagePaint(*stored, transparent));
    }
    return 0;
}

int DrawBillboard(const VectorF& position, float centreX, float centreY, float size, float angle, int image,
                  int transparent, int reverse) {
    if (IsCallLogging())
        LogCall("DrawBillboard", {position.x, position.y, position.z, centreX, centreY, size, angle,
                                  static_cast<double>(image), static_cast<double>(transparent),
                                  static_cast<double>(reverse)});
    const StoredImage* stored = FindImageForDrawing(image);
    // The width divides the height below, so a picture without width is refused here.
    if (!stored || stored->width <= 0) return -1;
    if (HasGpu()) {
        // size is the width in world units and the height keeps the picture's proportions: a 64 by
        // 128 picture at size 10 is 20 high. With centreX 0.5 and centreY 1 it spans -5 to 5
        // across and 0 to 20 up, standing on the point.
        const double width = size, height = static_cast<double>(size) * stored->height / stored->width;
        // (centreX, centreY) of the picture, measured from its top-left corner, sits on the point.
        DrawFacingQuad(ToDouble(position), -centreX * width, (1.0 - centreX) * width, (centreY - 1.0) * height,
                       centreY * height, angle, reverse != 0, ImagePaint(*stored, transparent));
    }
    return 0;
}

// Returns tightly packed RGBA rows, top row first, at the drawable's size rather than the game
// screen's. On failure the vector is empty and both sizes are 0.
std::vector<std::uint8_t> ReadBackBuffer(int* width, int* height) {
    *width = *height = 0;
    if (!HasGpu() || !IsGlRendererRunning()) return {};
    // Drawing calls are only recorded until now; without this the read would miss them.
    FlushGlFrame();
    const int w = DrawableWidth(), h = DrawableHeight();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up.
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    // Swaps rows from the outside in. With five rows, 0 trades with 4 and 1 with 3, and the middle
    // one stays.
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(pixels.begin() + y * stride, pixels.begin() + (y + 1) * stride,
                         pixels.begin() + (h - 1 - y) * stride);
    *width = w;
    *height = h;
    return pixels;
}

int SaveScreenshot(const std::string& path) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels = ReadBackBuffer(&w, &h);
    if (pixels.empty()) return -1;
    // The surface borrows the vector's memory instead of copying it, so pixels must outlive it;
    // SDL_FreeSurface leaves that memory alone.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return -1;
    const int result = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    return result == 0 ? 0 : -1;
}

// Blocks until the GPU is done, so a time taken afterwards includes its work.
void FinishFrameForMeasurement() {
    if (!HasGpu() || !IsGlRendererRunning()) return;
    FinishGlFrame();
}

bool StartRenderer(SDL_Window* window, int screenWidth, int screenHeight) {
    int drawableWidth = 0, drawableHeight = 0;
    // The drawable size is in pixels and can exceed the window's size on high-density displays.
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    return StartGlRenderer(screenWidth, screenHeight, drawableWidth, drawableHeight);
}

void RendererFollowWindow(SDL_Window* window) {
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    SetGlDrawableSize(drawableWidth, drawableHeight);
}

// The renderer stops last: DeleteTexture does nothing once it is no longer running, so GL objects
// have to be released before.
void StopRenderer() {
    ReleaseTextTextures();
    ReleaseModelBuffers();
    StopGlRenderer();
}

void RendererClear() { ClearGlFrame(); }

bool RendererPresent() {
    // Recorded calls reach the GPU in here, so text textures are aged only afterwards, whether or
    // not the frame was drawn. The caller swaps only on true.
    const bool drawn = PresentGlFrame();
    AgeTextTextures();
    return drawn;
}

void RendererForgetScreen() { ForgetShownFrame(); }

void ResetCameraToDefault() {
    // Looks straight down the y axis at the origin from 520 units up. The up vector is z because y
    // would be parallel to the view and make it degenerate.
    if (HasGpu()) SetGlCamera({0, 520, 0}, {0, 0, 0}, {0, 0, 1});
}
