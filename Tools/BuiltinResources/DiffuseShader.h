#pragma once

// The text of the built-in diffuse shader ("Normal-Diffuse.shader"): a lit
// surface in the material's colour, times its main texture.
extern const char* const kBuiltinDiffuseShaderText;
