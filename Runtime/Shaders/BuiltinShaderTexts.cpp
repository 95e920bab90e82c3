/*
 * Holds the source of the engine's own fixed-function shaders as string constants: the base state,
 * the error look, a copy, flares, halos and GUI drawing. They have no vertex or fragment programs;
 * the result comes from render state, texture combiners and blending. State given in a sub-shader
 * applies to its passes unless a pass sets its own.
 */
#include "Runtime/Shaders/BuiltinShaderTexts.h"

// The bracketed names are looked up as properties, so the fog follows their current values. The
// pass is empty because the sub-shader already states everything.
const char* const kBaseStateShaderText = "Shader \"__BaseState__\" {\n"
                                         "\tSubShader {\n"
                                         "\t\tFog { Mode [_FogMode] Range [_FogStart], [_FogEnd] Density [_FogDensity] "
                                         "Color [_FogColor] }\n"
                                         "\t\tCull Back ZTest LEqual Lighting Off\n"
                                         "\t\tPass { }\n"
                                         "\t}\n"
                                         "}\n";

// Lighting has to be on for the Material colours to show. The first pass takes its material from
// the sub-shader; the second culls front faces, so its red diffuse colour reaches back faces
// alone.
const char* const kErrorShaderText = "Shader \"Default\" {\n"
                                     "\tSubShader {\n"
                                     "\t\tLighting On\n"
                                     "\t\tMaterial { Ambient (.5, .5, .5, 1) Diffuse (.5, .5, .5, 1) "
                                     "Specular (.1, .1, .1) }\n"
                                     "\t\tPass { }\n"
                                     "\t\tPass { Material { Diffuse (.5, 0, 0) } Cull Front ZWrite On }\n"
                                     "\t}\n"
                                     "}\n";

// Depth neither rejects nor records the copy, and with culling off the winding of the quad does
// not matter.
const char* const kBlitCopyShaderText = "Shader \"Hidden/BlitCopy\" {\n"
                                        "\tSubShader { Pass {\n"
                                        " \t\tZTest Always Cull Off ZWrite Off\n"
                                        "\t\tSetTexture [_CopyTex] { combine texture }\t}}\n"
                                        "}";

// Blend One One adds to the target, so black texels leave it unchanged: vertex colour 0.5 times
// texel 0.8 adds 0.4. ZTest Always draws it over nearer geometry, and ColorMask RGB keeps the
// target's alpha.
const char* const kFlareShaderText =
    "Shader \"__Builtin/Flare\" {\n"
    "\tSubShader {\n"
    "\t\tTags { \"RenderType\" = \"Overlay\" }\n"
    "\t\tZWrite Off ZTest Always Fog { Mode Off } Cull Off Blend One One ColorMask RGB\n"
    "\t\tBindChannels { Bind \"vertex\", vertex Bind \"color\", color "
    "Bind \"texcoord\", texcoord0 }\n"
    "\t\tPass { SetTexture [_FlareTexture] { combine previous * texture } }\n"
    "\t}\n"
    "}\n";

const char* const kHaloShaderText = "Shader \"__Builtin/Halo\" {\n"
                                    "\tSubShader {\n"
                                    "\t\tTags { \"RenderType\" = \"Overlay\" }\n"
                                    "\t\tZWrite off Cull off Fog { Color (0,0,0,0) } Blend OneMinusDstColor One "
                                    "AlphaTest Greater 0 ColorMask RGB\n"
                                    "\t\tBindChannels { Bind \"Vertex\", vertex Bind \"Color\", color "
                                    "Bind \"TexCoord\", texcoord0 }\n"
                                    "\t\tPass { SetTexture [_HaloFalloff] { combine primary * texture alpha, "
                                    "texture alpha } }\n"
                                    "\t}\n"
                                    "}\n";

// Name and kind have to be string literals, since they are joined with their neighbours at compile
// time. DOUBLE makes a vertex colour of 0.5 neutral: 0.5 * 0.8 * 2 gives back the texel's 0.8, and
// brighter vertex colours can overbrighten. Alpha is doubled in the same way.
#define KORVA_GUI_SHADER_TEXT(name, kind)                                                                              \
    "Shader \"" name "\" {\n"                                                                                          \
    "\tProperties { _MainTex (\"Texture\", " kind ") = \"\" { } }\n"                                                   \
    "\tSubShader {\n"                                                                                                  \
    "\t\tTags { \"RenderType\" = \"Overlay\" }\n"                                                                      \
    "\t\tLighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n"             \
    "\t\tBindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"TexCoord\", texcoord }\n"                 \
    "\t\tPass { SetTexture [_MainTex] { combine primary * texture DOUBLE, primary * texture DOUBLE } }\n"              \
    "\t}\n"                                                                                                            \
    "\tFallback off\n"                                                                                                 \
    "}\n"

const char* const kGUITexture2DShaderText = KORVA_GUI_SHADER_TEXT("__GUI_TEXTURE_2D_SHADER", "2D");
const char* const kGUITextureRectShaderText = KORVA_GUI_SHADER_TEXT("__GUI_TEXTURE_RECT_SHADER", "RECT");

#undef KORVA_GUI_SHADER_TEXT

// The first sub-shader needs two texture stages. The second gets the same alpha with one, and its
// pass order matters: write the image alpha to destination alpha, multiply that by the clip alpha,
// then blend the colour by the product. Image alpha 0.8 and clip alpha 0.5 give 0.4, so the colour
// counts 0.4 and the target 0.6. This overwrites the target's alpha.
const char* const kGUIClipTextureShaderText =
    "Shader \"__GUI_SHADER_TEXTURECLIP\" {\n"
    "\tProperties { _MainTex (\"Texture\", Any) = \"white\" { } }\n"
    "\tSubShader {\n"
    "\t\tTags { \"RenderType\" = \"Overlay\" }\n"
    "\t\tLighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n"
    "\t\tBindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"TexCoord\", texcoord }\n"
    "\t\tPass {\n"
    "\t\t\tSetTexture [_MainTex] { combine primary * texture }\n"
    "\t\t\tSetTexture [_GUIClipTexture] { combine previous, previous * texture alpha }\n"
    "\t\t}\n"
    "\t}\n"
    "\tSubShader {\n"
    "\t\tTags { \"RenderType\" = \"Overlay\" }\n"
    "\t\tLighting Off Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n"
    "\t\tBindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"TexCoord\", texcoord }\n"
    "\t\tPass { ColorMask A SetTexture [_MainTex] { combine primary * texture } }\n"
    "\t\tPass { ColorMask A Blend DstAlpha Zero SetTexture [_GUIClipTexture] { combine texture, texture alpha } }\n"
    "\t\tPass { ColorMask RGB Blend DstAlpha OneMinusDstAlpha SetTexture [_MainTex] { combine primary * texture } }\n"
    "\t}\n"
    "\tFallback off\n"
    "}\n";

// The colour comes from _Color and not from the vertices; the texture supplies coverage through
// its alpha. In the first sub-shader, _Color alpha 0.5, texture alpha 0.8 and clip alpha 1 give
// 0.4. The second follows the three-pass order of the image shader.
const char* const kGUIClipTextShaderText =
    "Shader \"__GUI_SHADER_TEXTURECLIP_TEXT\" {\n"
    "\tProperties { _MainTex (\"Texture\", 2D) = \"white\" { } }\n"
    "\tSubShader {\n"
    "\t\tTags { \"RenderType\" = \"Overlay\" }\n"
    "\t\tLighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n"
    "\t\tPass {\n"
    "\t\t\tSetTexture [_MainTex] { constantColor [_Color] combine constant, constant * texture alpha }\n"
    "\t\t\tSetTexture [_GUIClipTexture] { combine previous, previous * texture alpha }\n"
    "\t\t}\n"
    "\t}\n"
    "\tSubShader {\n"
    "\t\tTags { \"RenderType\" = \"Overlay\" }\n"
    "\t\tLighting Off Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n"
    "\t\tPass { ColorMask A SetTexture [_MainTex] { constantColor [_Color] combine constant * texture alpha, "
    "constant * texture alpha } }\n"
    "\t\tPass { ColorMask A Blend DstAlpha Zero SetTexture [_GUIClipTexture] { combine previous, previous * texture "
    "alpha } }\n"
    "\t\tPass { ColorMask RGB Blend DstAlpha OneMinusDstAlpha SetTexture [_MainTex] { constantColor [_Color] "
    "combine constant * texture alpha } }\n"
    "\t}\n"
    "\tFallback off\n"
    "}\n";
