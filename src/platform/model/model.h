#pragma once
// Models read from Metasequoia text files (.mqo). Each object of the file is
// one frame of the model, in file order. A duplicate shares the mesh and has
// its own matrix, texture overrides, frame visibility and collision data.
#include <string>

#include "platform/math.h"

// Returns a model handle or -1.
int LoadModelFile(const std::string& path);
int DuplicateModel(int model);
int DeleteModel(int model);
int DrawModel(int model);
int SetModelMatrix(int model, const MatrixD& matrix);
int SetModelFrameVisible(int model, int frame, int visible);
// Index of the texture that colours the material, or -1.
int GetMaterialTextureIndex(int model, int material);
// Replaces that texture of this model (not of its siblings) with an image.
int SetModelTextureImage(int model, int textureIndex, int image, int transparent);
