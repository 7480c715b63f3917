// The model store: meshes read from Metasequoia files, shared between a
// model and its duplicates, each handle with its own matrix, frame
// visibility and texture overrides.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/call_log.h"
#include "platform/files/files.h"
#include "platform/render/graphics.h"
#include "platform/model/model.h"
#include "platform/model/model_registry.h"
#include "platform/subsystems.h"

namespace {

// What a model and all its duplicates share: the mesh, which texture each
// material uses, and the images loaded for those textures.
struct SharedModel {
    // Const because a model and its duplicates read the same object.
    std::shared_ptr<const MeshData> mesh;
    std::vector<int> materialTexture;  // texture index per material, -1 when untextured
    // These images belong to the shared model; Release deletes them with its last user.
    std::vector<int> textureImages;    // image per texture index, -1 when it failed to load
};

// The state of one live handle. Both vectors get their size at creation, and the setters check
// their indices against it.
struct ModelInstance {
    std::shared_ptr<SharedModel> shared;
    MatrixD matrix = MatrixIdentityD();
    std::vector<bool> frameVisible;
    // Borrowed handles: Release deletes only the shared images, so an override image stays with
    // whoever loaded it.
    std::vector<int> textureOverride;  // image per texture index, -1 when not overridden
};

// Index = handle. Handles are never given out twice, so a stale handle can
// never reach another model.
std::vector<std::unique_ptr<ModelInstance>>& Models() {
    // The instances sit behind pointers, so growing the vector doesn't move them and a pointer
    // from ModelMatrix survives later loads.
    static std::vector<std::unique_ptr<ModelInstance>> models;
    return models;
}

// Null for a negative handle, one past the end, and a deleted model, whose slot holds a null
// pointer.
ModelInstance* Find(int model) {
    auto& models = Models();
    if (model < 0 || static_cast<std::size_t>(model) >= models.size()) return nullptr;
    return models[static_cast<std::size_t>(model)].get();
}

// Textures are numbered by first use in material order; materials naming the
// same file share one texture.
std::shared_ptr<SharedModel> ShareMesh(std::shared_ptr<const MeshData> mesh, std::vector<std::string>* files) {
    // Materials naming a.png, nothing, b.png and a.png get the indices 0, -1, 1, 0, and the file
    // list becomes a.png, b.png.
    auto shared = std::make_shared<SharedModel>();
    std::vector<std::string> textureFiles;
    for (const MeshMaterial& material : mesh->materials) {
        int index = -1;
        if (!material.textureFile.empty()) {
            for (std::size_t i = 0; i < textureFiles.size(); ++i)
                if (textureFiles[i] == material.textureFile) index = static_cast<int>(i);
            if (index < 0) {
                index = static_cast<int>(textureFiles.size());
                textureFiles.push_back(material.textureFile);
            }
        }
        shared->materialTexture.push_back(index);
    }
    // All start at -1; LoadModelFile fills them in, while a model made straight from a mesh keeps
    // them.
    shared->textureImages.assign(textureFiles.size(), -1);
    // Moved only here because the loop above still reads the materials through this pointer.
    shared->mesh = std::move(mesh);
    if (files) *files = std::move(textureFiles);
    return shared;
}

// The handle is the index of the slot just added, so the first model gets 0.
int Register(std::unique_ptr<ModelInstance> instance) {
    auto& models = Models();
    models.push_back(std::move(instance));
    return static_cast<int>(models.size() - 1);
}

std::unique_ptr<ModelInstance> NewInstance(std::shared_ptr<SharedModel> shared) {
    auto instance = std::make_unique<ModelInstance>();
    instance->frameVisible.reserve(shared->mesh->frames.size());
    // Visibility starts as the mesh says and from then on changes for this instance alone.
    for (const MeshFrame& frame : shared->mesh->frames) instance->frameVisible.push_back(frame.visible);
    instance->textureOverride.assign(shared->textureImages.size(), -1);
    // Moved last, since the lines above still read through it.
    instance->shared = std::move(shared);
    return instance;
}

// Keeps the trailing slash so a texture name can simply be appended: "models/ship/a.mqo" gives
// "models/ship/", and a bare file name gives an empty folder.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The handle must be live, because the slot is dereferenced without a check; both callers test it
// first.
void Release(int model) {
    std::unique_ptr<ModelInstance>& slot = Models()[static_cast<std::size_t>(model)];
    ForgetModelCollision(model);
    // Taken out of the instance before the slot is emptied, so the local pointer is the only one
    // left when no sibling remains.
    std::shared_ptr<SharedModel> shared = std::move(slot->shared);
    slot.reset();
    // With one duplicate alive the count is 2 and the images stay; deleting that duplicate later
    // finds 1 and frees them.
    if (shared.use_count() == 1)
        for (int image : shared->textureImages)
            if (image != -1) DeleteImage(image);
}

}  // namespace

int CreateModelFromMesh(std::shared_ptr<const MeshData> mesh) {
    if (!mesh) return -1;
    // The texture file names are dropped, so no images are loaded and colouring comes from
    // overrides only.
    return Register(NewInstance(ShareMesh(std::move(mesh), nullptr)));
}

// An unreadable file or text that doesn't parse returns -1 before anything is registered, so no
// handle is spent on it.
int LoadModelFile(const std::string& path) {
    const auto bytes = ReadMediaFile(path);
    if (!bytes) return -1;
    // Only a view: the bytes stay alive in this function while the parser reads them.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto mesh = ParseMqo(text);
    if (!mesh) return -1;
    std::vector<std::string> textureFiles;
    auto shared = ShareMesh(std::make_shared<const MeshData>(std::move(*mesh)), &textureFiles);
    const std::string folder = FolderOf(path);
    // The file list and textureImages share one numbering, so index i means the same texture in
    // both. An image that fails to load leaves -1 and the model still loads.
    for (std::size_t i = 0; i < textureFiles.size(); ++i)
        shared->textureImages[i] = LoadImageFile(folder + textureFiles[i]);
    return Register(NewInstance(std::move(shared)));
}

// The copy takes over the current frame visibility, but its matrix starts as identity and its
// overrides as -1, so it shows the file's own textures even if the source was recoloured.
int DuplicateModel(int model) {
    const ModelInstance* source = Find(model);
    if (!source) return -1;
    auto copy = std::make_unique<ModelInstance>();
    copy->shared = source->shared;
    copy->frameVisible = source->frameVisible;
    copy->textureOverride.assign(source->textureOverride.size(), -1);
    return Register(std::move(copy));
}

int DeleteModel(int model) {
    if (!Find(model)) return -1;
    Release(model);
    return 0;
}

int SetModelMatrix(int model, const MatrixD& matrix) {
    // Logged before the handle is checked, so refused calls appear in the log too.
    if (IsCallLogging()) {
        std::vector<double> args{static_cast<double>(model)};
        // Row by row after the handle, which makes 17 numbers in all.
        for (const auto& row : matrix.m) args.insert(args.end(), row, row + 4);
        LogCall("SetModelMatrix", std::move(args));
    }
    ModelInstance* instance = Find(model);
    if (!instance) return -1;
    instance->matrix = matrix;
    return 0;
}

int SetModelFrameVisible(int model, int frame, int visible) {
    if (IsCallLogging()) LogCall("SetModelFrameVisible", {double(model), double(frame), double(visible)});
    ModelInstance* instance = Find(model);
    if (!instance || frame < 0 || static_cast<std::size_t>(frame) >= instance->frameVisible.size()) return -1;
    instance->frameVisible[static_cast<std::size_t>(frame)] = visible != 0;
    return 0;
}

int GetMaterialTextureIndex(int model, int material) {
    return ModelMaterialTexture(model, material);
}

// The image handle is stored without being looked up. Passing -1 removes the override, because
// that value means "not overridden".
int SetModelTextureImage(int model, int textureIndex, int image, int transparent) {
    if (IsCallLogging())
        LogCall("SetModelTextureImage", {double(model), double(textureIndex), double(image), double(transparent)});
    ModelInstance* instance = Find(model);
    if (!instance || textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= instance->textureOverride.size())
        return -1;
    instance->textureOverride[static_cast<std::size_t>(textureIndex)] = image;
    return 0;
}

// Release empties the slots without removing them, so the indices stay valid during the loop and
// later models continue the numbering.
void ReleaseAllModels() {
    auto& models = Models();
    for (std::size_t model = 0; model < models.size(); ++model)
        if (models[model]) Release(static_cast<int>(model));
}

// The mesh lives until the last model sharing it is released, so the pointer must not be kept
// beyond that.
const MeshData* ModelMesh(int model) {
    const ModelInstance* instance = Find(model);
    return instance ? instance->shared->mesh.get() : nullptr;
}

// Points at the live matrix: a later SetModelMatrix shows through it, and deleting the model ends
// it.
const MatrixD* ModelMatrix(int model) {
    const ModelInstance* instance = Find(model);
    return instance ? &instance->matrix : nullptr;
}

// A dead handle or a frame out of range counts as hidden.
bool IsModelFrameVisible(int model, int frame) {
    const ModelInstance* instance = Find(model);
    return instance && frame >= 0 && static_cast<std::size_t>(frame) < instance->frameVisible.size() &&
           instance->frameVisible[static_cast<std::size_t>(frame)];
}

// Accepts the -1 that ModelMaterialTexture gives for an untextured material and returns -1 again,
// so the two calls can be chained without a test between them.
int ModelTextureImage(int model, int textureIndex) {
    const ModelInstance* instance = Find(model);
    if (!instance || textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= instance->textureOverride.size())
        return -1;
    const auto index = static_cast<std::size_t>(textureIndex);
    const int override = instance->textureOverride[index];
    return override != -1 ? override : instance->shared->textureImages[index];
}

int ModelMaterialTexture(int model, int material) {
    const ModelInstance* instance = Find(model);
    if (!instance || material < 0 || static_cast<std::size_t>(material) >= instance->shared->materialTexture.size())
        return -1;
    return instance->shared->materialTexture[static_cast<std::size_t>(material)];
}

