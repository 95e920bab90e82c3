#pragma once

#include "Runtime/GfxDevice/VertexStreams.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class ChannelBinding;
class Mesh;
class VBO;

// Draws one sub-mesh of the mesh with the shader pass that is set up: the
// mesh's buffer is filled for the channels of the pass's sub-shader and the
// sub-mesh's index range drawn with the pass's channel binding. An index
// past the last sub-mesh draws the last one. Nothing is drawn while no pass
// is set up.
void DrawMeshSubset(Mesh& mesh, int subMesh);
// Draws one sub-mesh's index range of the mesh from a buffer filled from it
// (the mesh's own or a deformed copy's) with the pass's channel binding;
// `missing` are the channels the buffer lacks. An index past the last
// sub-mesh, compared unsigned so negative ones too, draws the last one; a
// mesh without sub-meshes draws nothing.
void DrawMeshSubsetRaw(VBO& vbo, const Mesh& mesh, const ChannelBinding& binding, int subMesh,
                       VertexChannelMask missing);

// Draws the mesh at once with the pass that is set up, placed by position
// and rotation in front of the current camera: sub-mesh subMesh, or every
// sub-mesh in order for -1. The device's world matrix is kept.
void DrawMeshNow(Mesh& mesh, const Vector3f& position, const Quaternionf& rotation, int subMesh);
// The same placed by a matrix, which may scale: normals are renormalised.
void DrawMeshNowWithMatrix(Mesh& mesh, const Matrix4x4f& matrix, int subMesh);
