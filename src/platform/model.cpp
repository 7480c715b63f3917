// Placeholder until the model loader lands.
#include "platform/model.h"
#include "platform/subsystems.h"

// None of the three functions that could create a model gives out a handle, so the setters and
// queries below answer as for an unknown one.
int LoadModelFile(const std::string&) { return -1; }
int DuplicateModel(int) { return -1; }
int DeleteModel(int) { return -1; }
int DrawModel(int) { return -1; }
int SetModelMatrix(int, const MatrixD&) { return -1; }
int SetModelFrameVisible(int, int, int) { return -1; }
int GetMaterialTextureIndex(int, int) { return -1; }
int SetModelTextureImage(int, int, int, int) { return -1; }
void ReleaseAllModels() {}

// ---- registry placeholders ----
#include "platform/model_registry.h"
int CreateModelFromMesh(std::shared_ptr<const MeshData>) { return -1; }
// Null here, so callers must test the pointer before reading the mesh.
const MeshData* ModelMesh(int) { return nullptr; }
const MatrixD* ModelMatrix(int) { return nullptr; }
bool IsModelFrameVisible(int, int) { return false; }
int ModelTextureImage(int, int) { return -1; }
int ModelMaterialTexture(int, int) { return -1; }
std::optional<MeshData> ParseMqo(std::string_view, std::string* error) {
    // The reason is optional: a null error pointer is accepted and the result is still empty.
    if (error) *error = "not implemented";
    return std::nullopt;
}
