#pragma once

class Mesh;

// The shapes of the built-in primitive meshes, built into a mesh through
// its setters: positions, normals, one set of texture coordinates and one
// triangle list, every triangle facing outwards (its corners clockwise seen
// from outside), and bounds from the positions.
enum class PrimitiveShape
{
    // Side 1, centred on the origin; each face has its own four corners.
    kCube,
    // Radius 0.5.
    kSphere,
    // Radius 0.5 from y = -1 to 1, with flat caps.
    kCylinder,
    // Radius 0.5 from y = -1 to 1, with round caps.
    kCapsule,
    // 10 by 10 in the x-z plane facing up, as 10 by 10 quads.
    kPlane,
};

// Replaces the mesh's geometry with the shape.
void BuildPrimitiveMesh(PrimitiveShape shape, Mesh& mesh);
