// Drawing of models: each visible frame of the mesh, material by material,
// lit by a fixed light from above so the shapes read as solid from the
// overhead camera.
#include "platform/model/model_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "platform/call_log.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/image_store.h"
#include "platform/model/model.h"
#include "platform/model/model_registry.h"
#include "platform/subsystems.h"

namespace {
// Corners whose faces meet at a sharper angle than this keep a hard edge.
const float kSmoothingCosine = 0.5f;  // 60 degrees

// A run of consecutive vertices with one material, drawn by a single DrawTriangles call.
struct MaterialRange {
    int material = -1;
    int first = 0, count = 0;  // in vertices
};

// One vertex array holds all frames of a mesh; frames has one entry per mesh frame, in the same
// order. An array of 0 means the mesh had nothing to draw.
struct MeshBuffers {
    unsigned array = 0, buffer = 0;
    std::size_t signature = 0;
    std::vector<std::vector<MaterialRange>> frames;
};

// Keyed by the mesh's address, so duplicates, which share the mesh, also share its buffers.
std::unordered_map<const MeshData*, MeshBuffers>& Cache() {
    static std::unordered_map<const MeshData*, MeshBuffers> cache;
    return cache;
}

// Tells a mesh from another that later took over the same address.
std::size_t Signature(const MeshData& mesh) {
    // Built from counts alone: one material and one frame with 2 triangles and 4 vertices give
    // 1000004, then 1000004 * 31 + 14 + 4 = 31000142.
    std::size_t value = mesh.materials.size() * 1000003u + mesh.frames.size();
    for (const MeshFrame& frame : mesh.frames) value = value * 31u + frame.triangles.size() * 7u + frame.vertices.size();
    return value;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
Vec3 Sub(const VectorF& a, const VectorF& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector too short to have a direction becomes straight up, so a triangle without area still
// gets a unit normal and nothing is divided by zero.
Vec3 Normalised(const Vec3& v) {
    const float length = std::sqrt(Dot(v, v));
    return length > 1e-12f ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 1, 0};
}

// CornerNormals and BuildBuffers must skip the same triangles, so both use this test before
// indexing the vertices.
bool IsUsable(const MeshTriangle& triangle, const MeshFrame& frame) {
    for (int index : triangle.vertex)
        if (index < 0 || index >= static_cast<int>(frame.vertices.size())) return false;
    return true;
}

// Outward face normals ((v1 - v0) x (v2 - v0)), smoothed across gentle edges.
std::vector<Vec3> CornerNormals(const MeshFrame& frame) {
    const std::size_t count = frame.triangles.size();
    // Indexed by triangle number, skipped triangles included, so the numbers in trianglesOfVertex
    // fit it directly.
    std::vector<Vec3> faces(count);
    std::vector<std::vector<int>> trianglesOfVertex(frame.vertices.size());
    for (std::size_t t = 0; t < count; ++t) {
        const MeshTriangle& triangle = frame.triangles[t];
        if (!IsUsable(triangle, frame)) continue;
        const VectorF& v0 = frame.vertices[triangle.vertex[0]];
        // Brought to unit length, so a large face weighs no more than a small one in the sums
        // below and the dot product is the cosine of the angle between faces.
        faces[t] = Normalised(
            Cross(Sub(frame.vertices[triangle.vertex[1]], v0), Sub(frame.vertices[triangle.vertex[2]], v0)));
        for (int index : triangle.vertex) trianglesOfVertex[index].push_back(static_cast<int>(t));
    }
    std::vector<Vec3> corners(count * 3);
    // Needs the finished first pass, as a corner reads the normals of triangles that come later in
    // the list.
    for (std::size_t t = 0; t < count; ++t) {
        const MeshTriangle& triangle = frame.triangles[t];
        if (!IsUsable(triangle, frame)) continue;
        for (int k = 0; k < 3; ++k) {
            Vec3 sum;
            for (int other : trianglesOfVertex[triangle.vertex[k]]) {
                // Two cube sides at 90 degrees give 0 and stay sharp; faces 45 degrees apart give
                // about 0.71 and are blended. The triangle's own face passes too, so the sum
                // starts from its own direction.
                if (Dot(faces[other], faces[t]) < kSmoothingCosine) continue;
                sum = {sum.x + faces[other].x, sum.y + faces[other].y, sum.z + faces[other].z};
            }
            corners[t * 3 + k] = Normalised(sum);
        }
    }
    return corners;
}

// Every usable triangle gets three vertices of its own, because one position may need different
// normals, texture coordinates or materials in neighbouring triangles.
MeshBuffers BuildBuffers(const MeshData& mesh) {
    MeshBuffers buffers;
    buffers.signature = Signature(mesh);
    std::vector<GlVertex> vertices;
    for (const MeshFrame& frame : mesh.frames) {
        const std::vector<Vec3> normals = CornerNormals(frame);
        // Triangle numbers are sorted rather than the triangles, since the normals are looked up
        // by the original number. Materials 1, 0, 1 give the order 1, 0, 2, and so two ranges:
        // material 0 from vertex 0 with 3 vertices, material 1 from vertex 3 with 6.
        std::vector<int> order(frame.triangles.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return frame.triangles[a].material < frame.triangles[b].material;
        });
        std::vector<MaterialRange> ranges;
        for (int t : order) {
            const MeshTriangle& triangle = frame.triangles[t];
            if (!IsUsable(triangle, frame)) continue;
            // The start counts from the beginning of the whole buffer, not of the frame, because
            // all frames go into the same vertex list.
            if (ranges.empty() || ranges.back().material != triangle.material)
                ranges.push_back({triangle.material, static_cast<int>(vertices.size()), 0});
            for (int k = 0; k < 3; ++k) {
                const VectorF& p = frame.vertices[triangle.vertex[k]];
                const Vec3& n = normals[static_cast<std::size_t>(t) * 3 + k];
                vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {triangle.uv[k][0], triangle.uv[k][1]}});
            }
            ranges.back().count += 3;
        }
        // Added even when empty, so that an index here remains the frame number that
        // IsModelFrameVisible expects.
        buffers.frames.push_back(std::move(ranges));
    }
    // With no vertices the array stays 0, which DrawModel tests before it begins a pass.
    if (!vertices.empty())
        buffers.array = CreateVertexArray(vertices.data(), static_cast<int>(vertices.size()), &buffers.buffer);
    return buffers;
}

// Builds the buffers at the first draw and reuses them while the signature matches. The reference
// holds until the entry is erased; adding other meshes doesn't move it.
const MeshBuffers& BuffersOf(const MeshData* mesh) {
    auto& cache = Cache();
    auto found = cache.find(mesh);
    if (found != cache.end() && found->second.signature == Signature(*mesh)) return found->second;
    if (found != cache.end()) {
        // Erasing the entry only forgets the names, so the GPU objects must be deleted first.
        DeleteVertexArray(found->second.array, found->second.buffer);
        cache.erase(found);
    }
    return cache.emplace(mesh, BuildBuffers(*mesh)).first->second;
}

// Worked out at each draw instead of being cached with the mesh, because texture overrides differ
// between models that share it.
Paint MaterialPaint(int model, const MeshData& mesh, int material) {
    Paint paint;
    paint.lit = true;
    paint.ambient = 0.35f;
    paint.diffuse = 0.8f;
    // A face without a material is drawn in plain white with the default light.
    if (material < 0 || material >= static_cast<int>(mesh.materials.size())) return paint;
    const MeshMaterial& surface = mesh.materials[material];
    std::copy(std::begin(surface.colour), std::end(surface.colour), paint.colour);
    // Emission raises the light that doesn't depend on direction: 0.2 gives an ambient of 0.55.
    paint.ambient = 0.35f + surface.emissive;
    paint.diffuse = surface.diffuse;
    // An untextured material gives -1 here; the paint keeps texture 0 when no image is found.
    const int textureImage = ModelTextureImage(model, ModelMaterialTexture(model, material));
    if (const StoredImage* image = FindImageForDrawing(textureImage)) {
        paint.texture = image->texture;
        paint.opaqueTexture = image->opaque;
    }
    return paint;
}
}  // namespace

int DrawModel(int model) {
    if (IsCallLogging()) LogCall("DrawModel", {static_cast<double>(model)});
    const MeshData* mesh = ModelMesh(model);
    const MatrixD* matrix = ModelMatrix(model);
    if (!mesh || !matrix) return -1;
    // Checked after the handle, so headless runs still report -1 for a dead model and 0 for a live
    // one.
    if (!HasGpu()) return 0;
    const MeshBuffers& buffers = BuffersOf(mesh);
    // Leaves before BeginModelPass, so every pass begun here also reaches EndModelPass.
    if (buffers.array == 0) return 0;
    BeginModelPass(Mat4FromMatrixD(*matrix));
    for (std::size_t frame = 0; frame < buffers.frames.size(); ++frame) {
        // Hidden frames stay in the shared buffers and are passed over here, since another model
        // with the same mesh may show them.
        if (!IsModelFrameVisible(model, static_cast<int>(frame))) continue;
        for (const MaterialRange& range : buffers.frames[frame])
            DrawTriangles(buffers.array, range.first, range.count, MaterialPaint(model, *mesh, range.material));
    }
    EndModelPass();
    return 0;
}

// The pointer serves only as a key and is not dereferenced. A mesh that was never drawn has no
// entry and is ignored.
void ForgetMeshBuffers(const MeshData* mesh) {
    auto& cache = Cache();
    auto found = cache.find(mesh);
    if (found == cache.end()) return;
    DeleteVertexArray(found->second.array, found->second.buffer);
    cache.erase(found);
}

// The meshes themselves stay in memory, so a later DrawModel builds their buffers again.
void ReleaseModelBuffers() {
    for (auto& [mesh, buffers] : Cache()) DeleteVertexArray(buffers.array, buffers.buffer);
    Cache().clear();
}
