#pragma once

// Bullet meets a triangle mesh or a height field one triangle at a time: a
// body resting on an edge between two triangles of a flat surface gets a
// contact whose normal points along the edge's side, which pushes it
// sideways and rolls it away. Bullet's internal-edge utility knows each
// edge's angle from a map of the shape's triangles, and bends such normals
// back onto the surface as each contact point is made.

#include "Backends/Physics/BulletRecords.h"

#include <memory>

class btHeightfieldTerrainShape;

// The edge map of a whole mesh tree, handed to it: the tree reads it through
// a pointer while it lives.
std::unique_ptr<btTriangleInfoMap> MakeInternalEdgeInfo(btBvhTriangleMeshShape& mesh);

// An empty edge map handed to a height field. A terrain may have millions
// of cells: the map is filled a block of cells at a time, when something
// first touches the block.
std::unique_ptr<btTriangleInfoMap> StartHeightFieldEdgeInfo(btHeightfieldTerrainShape& field);
// Empties the map of a height field shape whose samples changed.
void ForgetHeightFieldEdges(BulletShape& shape);

// Has the contact points made against the object's triangles corrected. The
// object's shape is a mesh tree (plain or scaled) with its edge map, or the
// height field of one of the layer's shapes.
void CorrectInternalEdgeContacts(btCollisionObject& object);
