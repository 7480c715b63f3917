/*
 * Records a frame as a list of commands, a shared pool of quad vertices and a flag for how the
 * frame starts. One of the Begin calls empties the previous frame before new commands are added.
 * Triangles carry no matrices: the replay uses those of the latest BeginModel, so they belong
 * between AddModelBegin and AddModelEnd.
 */
#include "platform/render/draw_list.h"

#include <iterator>

void DrawList::BeginCleared() {
    commands_.clear();
    quadVertices_.clear();
    startsCleared_ = true;
}

void DrawList::BeginOverPrevious() {
    BeginCleared();
    // Must follow BeginCleared, which sets the flag to true.
    startsCleared_ = false;
}

void DrawList::AddQuad(const GlVertex (&vertices)[4], const Mat4& transform, const Paint& paint, float opacity) {
    DrawCommand command;
    command.step = DrawStep::Quad;
    command.transform = transform;
    // The replay uploads this matrix for quads too, and a default Mat4 is all zeros.
    command.model = Mat4Identity();
    command.paint = paint;
    command.opacity = opacity;
    // Taken before the insertion: the third quad starts at vertex 8.
    command.first = static_cast<int>(quadVertices_.size());
    command.count = 4;
    quadVertices_.insert(quadVertices_.end(), std::begin(vertices), std::end(vertices));
    commands_.push_back(command);
}

void DrawList::AddModelBegin(const Mat4& transform, const Mat4& model) {
    DrawCommand command;
    command.step = DrawStep::BeginModel;
    command.transform = transform;
    command.model = model;
    commands_.push_back(command);
}

void DrawList::AddTriangles(unsigned vertexArray, int first, int count, const Paint& paint, float opacity) {
    DrawCommand command;
    command.step = DrawStep::Triangles;
    command.paint = paint;
    command.opacity = opacity;
    command.vertexArray = vertexArray;
    command.first = first;
    command.count = count;
    commands_.push_back(command);
}

void DrawList::AddModelEnd() {
    // Fields a step does not use keep their defaults, so equal calls record equal commands.
    DrawCommand command;
    command.step = DrawStep::EndModel;
    commands_.push_back(command);
}

void DrawList::CopyFrom(const DrawList& other) {
    commands_.assign(other.commands_.begin(), other.commands_.end());
    quadVertices_.assign(other.quadVertices_.begin(), other.quadVertices_.end());
    startsCleared_ = other.startsCleared_;
}
