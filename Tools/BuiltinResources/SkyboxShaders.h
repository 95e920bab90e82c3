#pragma once

// The texts of the built-in sky shaders. "skybox.shader": six passes, one
// texture a face, in the order a camera draws the faces (+z, -z, +x, -x, +y,
// -y). "skybox cubed.shader": one pass sampling a cube map along the view
// direction. Both draw each texel as it is, behind everything.
extern const char* const kBuiltinSixSidedSkyShaderText;
extern const char* const kBuiltinCubeMapSkyShaderText;
