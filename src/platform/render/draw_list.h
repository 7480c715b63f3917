#pragma once
// One frame's drawing, recorded as the game makes its calls and replayed on
// the GPU when the frame is shown. Keeping the frame as data lets the renderer
// send all flat quads in one buffer upload, and lets it leave the screen alone
// when a frame would only repeat the one already shown (a menu nobody
// touches), which is most of the cost of sitting in the menus.
#include <vector>

#include "platform/render/gl_matrix.h"

// How a surface is coloured. The colour is straight (not premultiplied) RGBA
// and tints the texture, if any.
struct Paint {
    float colour[4] = {1, 1, 1, 1};
    unsigned texture = 0;     // 0: no texture
    bool transparent = true;  // false: the texture's alpha is ignored
    bool opaqueTexture = false;  // every texel of the texture is fully opaque
    bool lit = false;
    float ambient = 1.0f, diffuse = 0.0f;  // light of lit surfaces
    bool operator==(const Paint&) const = default;
};

// One vertex of every buffer: position, normal, texture coordinates (v = 0 is
// the top row of the image).
struct GlVertex {
    float position[3];
    float normal[3];
    float uv[2];
    bool operator==(const GlVertex&) const = default;
};

enum class DrawStep { Quad, BeginModel, Triangles, EndModel };

struct DrawCommand {
    DrawStep step = DrawStep::Quad;
    // Quad: the clip transform. BeginModel: model x view-projection.
    Mat4 transform;
    // BeginModel: the model matrix alone (turns the normals).
    Mat4 model;
    Paint paint;
    float opacity = 1.0f;
    unsigned vertexArray = 0;
    // Quad: its first vertex among the frame's quad vertices (four of them).
    // Triangles: the vertex range within vertexArray.
    int first = 0, count = 0;
    bool operator==(const DrawCommand&) const = default;
};

class DrawList {
public:
    // A new frame that starts from a cleared screen.
    void BeginCleared();
    // A new frame painted over whatever the screen holds.
    void BeginOverPrevious();

    void AddQuad(const GlVertex (&vertices)[4], const Mat4& transform, const Paint& paint, float opacity);
    void AddModelBegin(const Mat4& transform, const Mat4& model);
    void AddTriangles(unsigned vertexArray, int first, int count, const Paint& paint, float opacity);
    void AddModelEnd();

    bool StartsCleared() const { return startsCleared_; }
    const std::vector<DrawCommand>& Commands() const { return commands_; }
    const std::vector<GlVertex>& QuadVertices() const { return quadVertices_; }

    // Copies another frame, reusing this one's storage.
    void CopyFrom(const DrawList& other);
    bool operator==(const DrawList& other) const = default;

private:
    std::vector<DrawCommand> commands_;
    std::vector<GlVertex> quadVertices_;
    bool startsCleared_ = false;
};
