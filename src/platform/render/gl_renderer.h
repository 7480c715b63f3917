#pragma once
// The one OpenGL pipeline every drawing goes through. Everything is painted
// in call order: 2D quads and camera-facing sprites are flat and drawn
// without the depth buffer; each model gets depth of its own, so it hides its
// own far side but never pokes through what is drawn after it (the game draws
// front-most things last).
//
// Drawing calls are recorded (draw_list.h) and sent to the GPU when the frame
// is presented or read back. A presented frame that repeats the one on the
// screen, with no texture or mesh uploaded since and the window not exposed,
// is not drawn again.
//
// The game draws on a screen of fixed size (its pixels are the units of every
// 2D call); the window's drawable area may be any size. The screen is shown
// in its letterbox (letterbox.h) and rasterised at the drawable's own
// resolution, so nothing is drawn small and blown up.
#include "platform/render/draw_list.h"
#include "platform/render/gl_matrix.h"
#include "platform/render/letterbox.h"

bool StartGlRenderer(int screenWidth, int screenHeight, int drawableWidth, int drawableHeight);
void StopGlRenderer();
bool IsGlRendererRunning();
int ScreenWidth();
int ScreenHeight();
// The window's drawable area changed size: the next frame is drawn in its new
// letterbox whatever it holds.
void SetGlDrawableSize(int width, int height);
int DrawableWidth();
int DrawableHeight();
const Letterbox& ScreenLetterbox();
// The screen coordinate of the drawable pixel edge nearest to x (or y): a
// picture with exactly one texel per drawable pixel placed there is not
// smeared by filtering.
float SnapToPixelX(float x);
float SnapToPixelY(float y);
void ClearGlFrame();

// Sends what is recorded so far to the GPU unless the back buffer already
// holds it (before reading the back buffer).
void FlushGlFrame();
// Waits until the GPU has finished the frame: the one being drawn, or the one
// just presented.
void FinishGlFrame();
// Ends the frame: true when it was drawn and must be swapped to the screen,
// false when the screen already shows exactly this frame.
bool PresentGlFrame();
// The screen's content is lost or unknown (window exposed, resized): the
// next frame is drawn whatever it holds.
void ForgetShownFrame();
// Textures and meshes call this when they upload, so a frame naming a
// recycled GL object is never taken for the frame before.
void NoteGpuContentChanged();

// Multiplies the alpha of all later drawing (1 = opaque).
void SetDrawOpacity(float opacity);

// 3D camera. False when the view is degenerate (the camera is left as it was).
bool SetGlCamera(const VectorD& eye, const VectorD& target, const VectorD& up);
const CameraBasis& GlCamera();
// Drawable pixels a world unit covers on a plane square to the view through
// that point; 0 when it is not in front of the eye.
double PixelsPerWorldUnitFacing(const VectorD& point);

// Corners in order top-left, top-right, bottom-right, bottom-left.
void DrawScreenQuad(const float (&corners)[4][2], const Paint& paint);
void DrawWorldQuad(const VectorF (&corners)[4], const float (&uv)[4][2], const Paint& paint);

// Models: vertex arrays of GlVertex triangles.
unsigned CreateVertexArray(const GlVertex* vertices, int count, unsigned* buffer);
void DeleteVertexArray(unsigned vertexArray, unsigned buffer);
void BeginModelPass(const Mat4& model);
void DrawTriangles(unsigned vertexArray, int first, int count, const Paint& paint);
void EndModelPass();
