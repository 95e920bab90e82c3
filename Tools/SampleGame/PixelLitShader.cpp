#include "Tools/SampleGame/PixelLitShader.h"

#include "Tools/BuiltinResources/ShadowShaders.h"

namespace
{
// One program per light kind and shadow keyword set; the defines choose the
// body's parts. The variant with the most enabled keywords wins and the
// first wins a tie, so directional lights (and point lights without
// attenuation, which have no variant of their own) take the first five:
// screen shadows come before the filtered map, so soft cascaded shadows
// read the blurred screen, and the cube before the filtered map, so a soft
// point light's shadows read its cube. The same order holds within the
// directional cookie's rows.
constexpr GLSLVariant kLitVariants[] = {
    {"\"SHADOWS_OFF\"", ""},
    {"\"SHADOWS_NATIVE\"", "#define SHADOW_MAP\n"},
    {"\"SHADOWS_SCREEN\"", "#define SHADOW_SCREEN\n"},
    {"\"SHADOWS_CUBE\"", "#define SHADOW_CUBE\n"},
    {"\"SHADOWS_NATIVE\" \"SHADOWS_PCF4\"", "#define SHADOW_MAP\n#define SHADOW_PCF4\n"},
    {"\"SPOT\" \"SHADOWS_OFF\"", "#define LIGHT_SPOT\n"},
    {"\"SPOT\" \"SHADOWS_NATIVE\"", "#define LIGHT_SPOT\n#define SHADOW_MAP\n"},
    {"\"SPOT\" \"SHADOWS_NATIVE\" \"SHADOWS_PCF4\"", "#define LIGHT_SPOT\n#define SHADOW_MAP\n#define SHADOW_PCF4\n"},
    {"\"POINT\" \"SHADOWS_OFF\"", "#define LIGHT_POINT\n"},
    {"\"POINT\" \"SHADOWS_CUBE\"", "#define LIGHT_POINT\n#define SHADOW_CUBE\n"},
    {"\"POINT_COOKIE\" \"SHADOWS_OFF\"", "#define LIGHT_POINT_COOKIE\n"},
    {"\"POINT_COOKIE\" \"SHADOWS_CUBE\"", "#define LIGHT_POINT_COOKIE\n#define SHADOW_CUBE\n"},
    {"\"DIRECTIONAL_COOKIE\" \"SHADOWS_OFF\"", "#define LIGHT_DIRECTIONAL_COOKIE\n"},
    {"\"DIRECTIONAL_COOKIE\" \"SHADOWS_NATIVE\"", "#define LIGHT_DIRECTIONAL_COOKIE\n#define SHADOW_MAP\n"},
    {"\"DIRECTIONAL_COOKIE\" \"SHADOWS_SCREEN\"", "#define LIGHT_DIRECTIONAL_COOKIE\n#define SHADOW_SCREEN\n"},
    {"\"DIRECTIONAL_COOKIE\" \"SHADOWS_NATIVE\" \"SHADOWS_PCF4\"",
     "#define LIGHT_DIRECTIONAL_COOKIE\n#define SHADOW_MAP\n#define SHADOW_PCF4\n"},
};

// A spot light shines through its cookie (the level's soft disc unless it
// has its own), projected from the light, and fades out over its range
// along a ramp that is dark behind it; a point light fades out over its
// range through its attenuation volume, or with a cookie, shines through
// the cube the way it points and fades with the distance as the device
// light 0 it programs says; a directional light with a cookie shines
// through it laid across its beam. Every light texture keeps its light in
// alpha. The pass's fog is the device's: exponential squared by the depth
// along the view axis, as the fixed-function passes fog, towards the pass's
// fog colour; a density of 0 is no fog.
constexpr const char* kLitBody = R"(
#if defined(LIGHT_SPOT) || defined(LIGHT_POINT) || defined(LIGHT_POINT_COOKIE) || defined(LIGHT_DIRECTIONAL_COOKIE)
#define LIGHT_TEXTURE
varying vec4 lightCoord;
#endif
#ifdef LIGHT_SPOT
varying vec4 rampCoord;
#endif
varying vec3 normal;
varying vec3 toLight;
varying vec2 uv;
varying vec4 world;
varying float fogDepth;
#ifdef VERTEX
uniform vec4 _ObjectSpaceLightPos0;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
#ifdef LIGHT_TEXTURE
uniform mat4 _SpotlightProjectionMatrix0;
#endif
#ifdef LIGHT_SPOT
uniform mat4 _SpotlightProjectionMatrixB0;
#endif
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  normal = gl_Normal;
  toLight = _ObjectSpaceLightPos0.xyz - gl_Vertex.xyz * _ObjectSpaceLightPos0.w;
  uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  world = _Object2World * gl_Vertex;
  fogDepth = abs((gl_ModelViewMatrix * gl_Vertex).z);
#ifdef LIGHT_TEXTURE
  lightCoord = _SpotlightProjectionMatrix0 * gl_Vertex;
#endif
#ifdef LIGHT_SPOT
  rampCoord = _SpotlightProjectionMatrixB0 * gl_Vertex;
#endif
}
#endif
#ifdef FRAGMENT
uniform vec4 _ModelLightColor0;
uniform sampler2D _MainTex;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
uniform mat4 _World2Shadow;
uniform vec4 _ShadowOffsets0;
uniform vec4 _ShadowOffsets1;
uniform vec4 _ShadowOffsets2;
uniform vec4 _ShadowOffsets3;
#if defined(LIGHT_SPOT)
uniform sampler2D _LightTexture0;
uniform sampler2D _LightTextureB0;
#elif defined(LIGHT_POINT)
uniform sampler3D _LightTexture0;
#elif defined(LIGHT_POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(LIGHT_DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#if defined(SHADOW_SCREEN)
uniform sampler2DRect _ShadowMapTexture;
uniform vec4 _ScreenShadowOrigin;
#elif defined(SHADOW_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOW_MAP)
uniform sampler2D _ShadowMapTexture;
#endif
float Falloff() {
#if defined(LIGHT_SPOT)
  return texture2DProj(_LightTexture0, lightCoord).a * texture2D(_LightTextureB0, rampCoord.xy).a;
#elif defined(LIGHT_POINT)
  return texture3D(_LightTexture0, lightCoord.xyz).a;
#elif defined(LIGHT_POINT_COOKIE)
  float squared = dot(lightCoord.xyz, lightCoord.xyz);
  return textureCube(_LightTexture0, lightCoord.xyz).a / (1.0 + gl_LightSource[0].quadraticAttenuation * squared);
#elif defined(LIGHT_DIRECTIONAL_COOKIE)
  return texture2D(_LightTexture0, lightCoord.xy).a;
#else
  return 1.0;
#endif
}
float Shadow() {
#if defined(SHADOW_SCREEN)
  return texture2DRect(_ShadowMapTexture, gl_FragCoord.xy - _ScreenShadowOrigin.xy).r;
#elif defined(SHADOW_CUBE)
  vec3 fromLight = world.xyz - _LightPositionRange.xyz;
  float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  return length(fromLight) * _LightPositionRange.w <= stored ? 1.0 : _LightShadowData.x;
#elif defined(SHADOW_PCF4)
  vec4 c = _World2Shadow * world;
  c.xyz /= c.w;
  vec4 depths = vec4(texture2D(_ShadowMapTexture, c.xy + _ShadowOffsets0.xy).r,
                     texture2D(_ShadowMapTexture, c.xy + _ShadowOffsets1.xy).r,
                     texture2D(_ShadowMapTexture, c.xy + _ShadowOffsets2.xy).r,
                     texture2D(_ShadowMapTexture, c.xy + _ShadowOffsets3.xy).r);
  float lit = dot(vec4(greaterThanEqual(depths, vec4(c.z))), vec4(0.25));
  return mix(_LightShadowData.x, 1.0, lit);
#elif defined(SHADOW_MAP)
  vec4 c = _World2Shadow * world;
  c.xyz /= c.w;
  return c.z <= texture2D(_ShadowMapTexture, c.xy).r ? 1.0 : _LightShadowData.x;
#else
  return 1.0;
#endif
}
void main() {
  float diffuse = max(0.0, dot(normalize(normal), normalize(toLight)));
  vec4 lit = _ModelLightColor0 * texture2D(_MainTex, uv) * (diffuse * Falloff() * Shadow());
  float fogAmount = gl_Fog.density * fogDepth;
  float clear = clamp(exp(-fogAmount * fogAmount), 0.0, 1.0);
  gl_FragColor = vec4(mix(gl_Fog.color.rgb, lit.rgb, clear), lit.a);
}
#endif
)";

std::string MakeText()
{
    const std::string vertexLit = "    Material { Diffuse [_Color] Ambient [_Color] }\n"
                                  "    Lighting On\n"
                                  "    SetTexture [_MainTex] { Combine texture * primary }\n";
    return "Shader \"Sample/PixelLit\" {\n"
           "Properties {\n"
           "  _Color (\"Main Color\", Color) = (1,1,1,1)\n"
           "  _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
           "}\n"
           "SubShader {\n"
           "  Pass {\n"
           "    Tags { \"LightMode\" = \"PixelOrNone\" }\n" +
           vertexLit +
           "  }\n"
           "  Pass {\n"
           "    Tags { \"LightMode\" = \"Vertex\" }\n" +
           vertexLit +
           "  }\n"
           "  Pass {\n"
           "    Tags { \"LightMode\" = \"Pixel\" }\n"
           "    Blend AppSrcAdd AppDstAdd\n"
           "    Fog { Color (0,0,0,0) }\n" +
           MakeGLSLPrograms(kLitVariants, kLitBody) + "  }\n" + GetShadowCasterPassText() +
           GetShadowCollectorPassText() +
           "}\n"
           "SubShader {\n"
           "  Pass {\n" +
           vertexLit +
           "  }\n"
           "}\n"
           "}\n";
}
} // namespace

const std::string& GetPixelLitShaderText()
{
    static const std::string text = MakeText();
    return text;
}
