#pragma once

// Lets new primitive game objects (CreatePrimitive) find their built-in mesh
// and material: the mesh goes to the mesh filter, the material to the
// renderer's first slot. Installed once at graphics start-up, after the
// built-in resources are registered; a primitive whose resource is missing
// gets none (GetResource reports why).
void InstallPrimitiveResourceBinder();
