/*
 * Holds the shader text for drawing shadows and blurring them on screen. The blur shader is one
 * fixed string, while the caster and collector passes are assembled by MakeGLSLPrograms from a
 * variant table and a shared GLSL body. Each body carries both stages, split by VERTEX and
 * FRAGMENT. The collector tests view depths against the cascade splits and compares with the
 * stored map, and the blur then averages a screen texture of such results.
 */
#include "Tools/BuiltinResources/ShadowShaders.h"

// Only the red channel is read, and 0.125 is one eighth, so eight taps of 1.0 give 1.0 again. The
// raw string ends at the first closing parenthesis followed directly by a double quote, so the
// shader text must not contain that pair.
const char* const kBuiltinScreenBlurShaderText = R"(Shader "Hidden/Shadow-ScreenBlur" {
Properties { _MainTex ("Screen shadows", Rect) = "white" {} }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off Fog { Mode Off }
    Program "" { SubProgram "opengl " { "!!GLSL
#extension GL_ARB_texture_rectangle : enable
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform sampler2DRect _MainTex;
uniform vec4 _BlurOffsets0;
uniform vec4 _BlurOffsets1;
uniform vec4 _BlurOffsets2;
uniform vec4 _BlurOffsets3;
uniform vec4 _BlurOffsets4;
uniform vec4 _BlurOffsets5;
uniform vec4 _BlurOffsets6;
uniform vec4 _BlurOffsets7;
void main() {
  vec2 p = gl_FragCoord.xy;
  float sum = texture2DRect(_MainTex, p + _BlurOffsets0.xy).r + texture2DRect(_MainTex, p + _BlurOffsets1.xy).r +
              texture2DRect(_MainTex, p + _BlurOffsets2.xy).r + texture2DRect(_MainTex, p + _BlurOffsets3.xy).r +
              texture2DRect(_MainTex, p + _BlurOffsets4.xy).r + texture2DRect(_MainTex, p + _BlurOffsets5.xy).r +
              texture2DRect(_MainTex, p + _BlurOffsets6.xy).r + texture2DRect(_MainTex, p + _BlurOffsets7.xy).r;
  gl_FragColor = vec4(sum * 0.125);
}
#endif
" } }
  }
}
// Without programs the shadows are copied as they were collected.
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off Fog { Mode Off }
    SetTexture [_MainTex] { combine texture }
  }
}
})";

namespace
{
// Pushed away from the light by the caster's bias, so a surface never
// shadows itself; a point light's cube keeps the distance over its range in
// the colour's four bytes, pushed out by the same bias.
constexpr GLSLVariant kCasterVariants[] = {{"", ""}, {"\"SHADOWS_CUBE\"", "#define SHADOW_CUBE\n"}};
constexpr GLSLVariant kCollectorVariants[] = {{"", ""}};

// In the cube variant the distance is split over four channels: a reach of 0.5 gives fractions of
// 0.5 in all four, and taking 1/255 of the next channel off the first three leaves 127/255 in
// each. Adding the channels back, weighted by 1, 1/255, 1/65025 and 1/16581375, returns 0.5. The
// cap of 0.999 matters because fract(1.0) is 0, which would make the farthest point read as the
// nearest.
constexpr const char* kCasterBody = R"(
#ifdef VERTEX
uniform vec4 _LightDirectionBias;
uniform mat4 _Object2World;
varying vec3 world;
void main() {
  vec4 p = gl_Vertex;
#ifndef SHADOW_CUBE
  p.xyz += _LightDirectionBias.xyz * _LightDirectionBias.w;
#endif
  gl_Position = gl_ModelViewProjectionMatrix * p;
  world = (_Object2World * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _LightDirectionBias;
uniform vec4 _LightPositionRange;
varying vec3 world;
void main() {
#ifdef SHADOW_CUBE
  // A point light's rays spread from it: the push is along each one.
  float pushed = length(world - _LightPositionRange.xyz) + _LightDirectionBias.w;
  float reach = min(pushed * _LightPositionRange.w, 0.999);
  vec4 bytes = fract(reach * vec4(1.0, 255.0, 65025.0, 16581375.0));
  gl_FragColor = bytes - bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
  gl_FragColor = vec4(1.0);
#endif
}
#endif
)";

// Each cascade's map where the view depth falls between its splits. The
// slots past the last cascade start at the shadow distance and hold no map,
// so the fade the light sets (from 0.8 of that distance to all of it) ends
// the shadow there.
constexpr const char* kCollectorBody = R"(
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec4 world;
varying float depth;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  world = _Object2World * gl_Vertex;
  depth = -(gl_ModelViewMatrix * gl_Vertex).z;
}
#endif
#ifdef FRAGMENT
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
uniform sampler2D _ShadowMapTexture;
varying vec4 world;
varying float depth;
void main() {
  vec4 w = vec4(greaterThanEqual(vec4(depth), _LightSplitsNear)) * vec4(lessThan(vec4(depth), _LightSplitsFar));
  vec4 c = (_World2Shadow * world) * w.x + (_World2Shadow1 * world) * w.y + (_World2Shadow2 * world) * w.z +
           (_World2Shadow3 * world) * w.w;
  float shadow = c.z <= texture2D(_ShadowMapTexture, c.xy).r ? 1.0 : _LightShadowData.x;
  float fade = clamp(depth * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  gl_FragColor = vec4(mix(shadow, 1.0, fade));
}
#endif
)";

} // namespace

// The body lands inside a quoted string, so neither it nor the defines may contain a double quote.
// The extension line comes first because GLSL wants it ahead of any ordinary code. Keywords must
// bring their own quotes, and an empty string, not null, leaves the Keywords block out.
std::string MakeGLSLPrograms(std::span<const GLSLVariant> variants, const char* body)
{
    std::string text = "    Program \"\" {\n";
    for (const GLSLVariant& variant : variants)
    {
        text += "      SubProgram \"opengl \" { ";
        if (variant.keywords[0] != '\0')
            text += std::string("Keywords { ") + variant.keywords + " } ";
        text += "\"!!GLSL\n#extension GL_ARB_texture_rectangle : enable\n";
        text += variant.defines;
        text += body;
        text += "\" }\n";
    }
    return text + "    }\n";
}

const std::string& GetShadowCasterPassText()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. The text
    // is a bare Pass block, to be placed inside a SubShader.
    static const std::string text = "  Pass {\n"
                                    "    Tags { \"LightMode\" = \"ShadowCaster\" }\n"
                                    "    Fog { Mode Off }\n"
                                    "    Cull Off\n" +
                                    MakeGLSLPrograms(kCasterVariants, kCasterBody) + "  }\n";
    return text;
}

// Splits include their near end and exclude their far end, so with borders at 0, 10 and 30 a depth
// of 10 picks the second cascade alone; a depth in two splits would add two positions together.
// For a shadow distance of 100, a fade from 80 needs z = 0.05 and w = -4 in _LightShadowData, so
// depth 90 gives 0.5 and a shadow of 0.2 becomes 0.6.
const std::string& GetShadowCollectorPassText()
{
    static const std::string text = "  Pass {\n"
                                    "    Tags { \"LightMode\" = \"ShadowCollector\" }\n"
                                    "    Fog { Mode Off }\n" +
                                    MakeGLSLPrograms(kCollectorVariants, kCollectorBody) + "  }\n";
    return text;
}
