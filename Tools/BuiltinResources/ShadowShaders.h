#pragma once

#include <span>
#include <string>

// "Shadow-ScreenBlur.shader": averages eight taps of the screen-space shadow
// texture "_MainTex" (a rectangle texture addressed in texels) at the
// offsets "_BlurOffsets0".."_BlurOffsets7" around each pixel; without GPU
// programs it copies the texture.
extern const char* const kBuiltinScreenBlurShaderText;

// One GLSL sub-program of a program block: its keywords (quoted, separated by
// spaces; empty for none) and the defines put before the shared body.
struct GLSLVariant
{
    const char* keywords;
    const char* defines;
};

// A "Program" block with one OpenGL sub-program per variant.
std::string MakeGLSLPrograms(std::span<const GLSLVariant> variants, const char* body);

// The passes a shader that receives shadows carries, as shader text: the
// caster pushes each vertex away from the light by its bias (into a point
// light's cube it writes the distance over the light's range, packed into
// the colour's four bytes), and the collector writes the shadow of each
// cascade where the view depth falls between its splits.
const std::string& GetShadowCasterPassText();
const std::string& GetShadowCollectorPassText();
