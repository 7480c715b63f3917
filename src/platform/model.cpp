// Placeholder until the model loader lands.
#include "platform/model.h"
#include "platform/subsystems.h"

int LoadModelFile(const std::string&) { return -1; }
int DuplicateModel(int) { return -1; }
int DeleteModel(int) { return -1; }
int DrawModel(int) { return -1; }
int SetModelMatrix(int, const MatrixD&) { return -1; }
int SetModelFrameVisible(int, int, int) { return -1; }
int GetMaterialTextureIndex(int, int) { return -1; }
int SetModelTextureImage(int, int, int, int) { return -1; }
void ReleaseAllModels() {}
