#pragma once
// The one OpenGL pipeline every drawing goes through. Everything is painted
// in call order: 2D quads and camera-facing sprites are flat and drawn
// without the depth buffer; a model clears the depth buffer before it is
// drawn, so it hides its own far side but never pokes through what is drawn
// after it (the game draws front-most things last).
#include "platform/gl_matrix.h"

// How a surface is coloured. The colour is straight (not premultiplied) RGBA
// and tints the texture, if any.
struct Paint {
    float colour[4] = {1, 1, 1, 1};
    unsigned texture = 0;     // 0: no texture
    bool transparent = true;  // false: the texture's alpha is ignored
    bool lit = false;
    float ambient = 1.0f, diffuse = 0.0f;  // light of lit surfaces
};

// One vertex of every buffer: position, normal, texture coordinates (v = 0 is
// the top row of the image).
struct GlVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

bool StartGlRenderer(int width, int height);
void StopGlRenderer();
bool IsGlRendererRunning();
int ScreenWidth();
int ScreenHeight();
void ClearGlFrame();

// Multiplies the alpha of all later drawing (1 = opaque).
void SetDrawOpacity(float opacity);

// 3D camera. False when the view is degenerate (the camera is left as it was).
bool SetGlCamera(const VectorD& eye, const VectorD& target, const VectorD& up);
const CameraBasis& GlCamera();

// Corners in order top-left, top-right, bottom-right, bottom-left.
void DrawScreenQuad(const float (&corners)[4][2], const Paint& paint);
void DrawWorldQuad(const VectorF (&corners)[4], const float (&uv)[4][2], const Paint& paint);

// Models: vertex arrays of GlVertex triangles.
unsigned CreateVertexArray(const GlVertex* vertices, int count, unsigned* buffer);
void DeleteVertexArray(unsigned vertexArray, unsigned buffer);
void BeginModelPass(const Mat4& model);
void DrawTriangles(unsigned vertexArray, int first, int count, const Paint& paint);
void EndModelPass();
