#pragma once

// The text of the built-in vertex-lit shader ("Normal-VertexLit.shader"): the
// diffuse shader's lit surface with a specular highlight of its own colour
// and sharpness and an emissive colour, all lit per vertex; it casts into
// spot and directional maps as the diffuse shader does and receives no
// shadows.
extern const char* const kBuiltinVertexLitShaderText;
