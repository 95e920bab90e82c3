#pragma once

#include <cstdint>

// A count that grows whenever a value that setting a shader pass up reads
// may have changed: an entry of any property sheet written through the
// sheet's own operations, a sheet made, emptied or destroyed, a sheet
// installed in a global scope, any TexEnv, the global texture scale and
// offset override, the mask of applied states. Values the render loop
// writes straight into a sheet's light caches (GetCachedLightVector,
// SetMatrixRows) do not count: they change for every object, and passes
// that read them say so (ShaderPass::ReadsPerObjectValues). Main thread
// only.
uint64_t GetShaderInputVersion();
void NoteShaderInputChange();
