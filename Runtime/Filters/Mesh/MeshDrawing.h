#pragma once

class Mesh;

// Draws one sub-mesh of the mesh with the shader pass that is set up: the
// mesh's buffer is filled for the channels of the pass's sub-shader and the
// sub-mesh's index range drawn with the pass's channel binding. An index
// past the last sub-mesh draws the last one. Nothing is drawn while no pass
// is set up.
void DrawMeshSubset(Mesh& mesh, int subMesh);
