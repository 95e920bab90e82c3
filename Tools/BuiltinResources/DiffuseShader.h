#pragma once

// The text of the built-in diffuse shader ("Normal-Diffuse.shader"): a lit
// surface in the material's colour, times its main texture. Its shadow
// caster writes depth alone, so it casts into spot and directional maps
// but not into a point light's cube of distances; it is lit per vertex and
// receives no shadows.
extern const char* const kBuiltinDiffuseShaderText;
