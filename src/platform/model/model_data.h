#pragma once
// A model's mesh as read from a Metasequoia text file. Each object of the file
// is one frame, in file order; quads and larger faces are split into
// triangles, and a frame's polygons are its triangles in that order.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

struct MeshMaterial {
    std::string name;
    float colour[4] = {1, 1, 1, 1};
    float diffuse = 0.8f, ambient = 0.6f, emissive = 0.0f, specular = 0.0f, power = 5.0f;
    std::string textureFile;  // relative to the model's folder; "" when untextured
};

struct MeshTriangle {
    int vertex[3] = {0, 0, 0};  // indices into the frame's vertices
    int material = -1;          // -1 when the face names no material
    float uv[3][2] = {};
};

struct MeshFrame {
    std::string name;
    bool visible = true;
    std::vector<VectorF> vertices;
    std::vector<MeshTriangle> triangles;
};

struct MeshData {
    std::vector<MeshMaterial> materials;
    std::vector<MeshFrame> frames;
};

// Parses the text of a .mqo file. Nothing, with a reason, when the text is
// not a well-formed model (never reads out of bounds, never crashes).
std::optional<MeshData> ParseMqo(std::string_view text, std::string* error = nullptr);
