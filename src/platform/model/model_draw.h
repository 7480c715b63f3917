#pragma once
// GPU copies of model meshes, made once per mesh and shared by every model
// (and duplicate) drawn from it. Not for game code.
struct MeshData;

// Drops the GPU copy of a mesh that is about to be freed (the model store
// calls it when the last model using the mesh is deleted).
void ForgetMeshBuffers(const MeshData* mesh);
// Drops every GPU copy (the renderer stops).
void ReleaseModelBuffers();
