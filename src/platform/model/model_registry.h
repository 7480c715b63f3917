#pragma once
// What the model store shares with the rest of the library (collision,
// renderer). Not for game code.
#include "platform/math.h"
#include "platform/model/model_data.h"

// Registers a model made from a mesh (tests and tools; LoadModelFile uses it
// too). Returns a handle or -1.
int CreateModelFromMesh(std::shared_ptr<const MeshData> mesh);
// The mesh and matrix of a live model handle, or null.
const MeshData* ModelMesh(int model);
const MatrixD* ModelMatrix(int model);
bool IsModelFrameVisible(int model, int frame);
// The image handle that colours a texture of this model: its own override,
// else the texture the model file names; -1 when there is none.
int ModelTextureImage(int model, int textureIndex);
// The texture index of a material of the mesh, or -1 when untextured.
int ModelMaterialTexture(int model, int material);

// Collision data of a model is dropped when the model is deleted.
void ForgetModelCollision(int model);
