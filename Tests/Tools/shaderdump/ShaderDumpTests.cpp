/*
 * Parses shader texts and compares a complete text dump of each result with the expected one. Each
 * test hands a table of cases to Check, which runs them through ParseAndDumpShader one after the
 * other; Wrap and OnePass supply the surrounding shader for short bodies. A dump starts with the
 * console messages of the parse, followed by the shader or by "no shader". State shows up first
 * under the sub-shader and again, merged with the pass's own commands, under each pass. The
 * fixture sets Mirolex up before a test and cleans it up afterwards, so all parsing has to happen
 * inside a fixture test.
 */
#include "Runtime/Shaders/BuiltinShaderTexts.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MirolexParser.h"
#include "Tools/shaderdump/ShaderDump.h"
#include "Tools/shaderdump/ShaderDumpDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One row of a table: a shader text and the dump it must give. The dump is compared whole, so a
// change to its format means updating the rows in every test here.
struct DumpCase
{
    // Printed when the row fails; since a whole table shares one Check call, this is what tells
    // the rows apart.
    const char* what;
    std::string text;
    // Includes the console messages, in the order they were issued, ahead of the shader or the "no
    // shader" line.
    std::string dump;
};

// Every case parses against a fresh base state on a fully capable device.
class ShaderDumpTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so this call and the cleanup in the
    // destructor form one pair per test, while the rows of one table share a single
    // initialization.
    ShaderDumpTest() { InitializeMirolex(); }
    ~ShaderDumpTest() override { CleanupMirolex(); }

    // Runs the rows in table order. A mismatch is recorded with EXPECT_EQ and not ASSERT_EQ, so
    // the remaining rows still run and one run shows every broken case.
    static void Check(const std::vector<DumpCase>& cases)
    {
        for (const DumpCase& c : cases)
        {
            const std::string dump = ParseAndDumpShader(c.text);
            EXPECT_EQ(c.dump, dump) << c.what;
        }
    }

    // As a member it is constructed before the fixture's constructor body and destroyed after the
    // destructor body. The device therefore exists during both InitializeMirolex and
    // CleanupMirolex; moving either call out of those bodies could break that order.
    ShaderDumpDevice m_Device;
};

std::string Wrap(const std::string& body)
{
    return "Shader \"T\" { " + body + " }";
}

// For cases about commands inside a pass. Nothing is set at sub-shader level, so state lines that
// appear only under the pass come from the tested text.
std::string OnePass(const std::string& pass)
{
    return Wrap("SubShader { Pass { " + pass + " } }");
}

// Pins the parse results of the shader texts built into the runtime. The numbers can be read with
// the help of the StateCommands cases: ztest 8 is Always, cull 0 is Off, blend 1 1 is One One,
// blend 5 10 is SrcAlpha OneMinusSrcAlpha, and colormask 14 is RGB. A change to one of these
// texts, or to the defaults the parser fills in, shows up here first.
TEST_F(ShaderDumpTest, BuiltinShaderTexts)
{
    // In the error shader, Pass 1 replaces only the inherited diffuse colour, (0.5 0.5 0.5 1) by
    // (0.5 0 0 1), and keeps ambient and specular. The two GUI shaders differ in name and in the
    // texture target, dim 2 bind 2 against dim 5 bind 5; their states must stay equal. The tag
    // RenderType=Overlay does not move a shader out of queue 2000, as only a Queue tag does that.
    Check({
        {"blit copy", kBlitCopyShaderText,
         "Shader \"Hidden/BlitCopy\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0 5<-3\n"
         "    Pass 0 flags 0x07010000\n"
         "      ztest 8\n"
         "      zwrite 0\n"
         "      cull 0\n"
         "      bindings 1<-0 5<-3\n"
         "      stage 0 _CopyTex color 0x01010000 alpha 0x01010000\n"},
        {"error shader", kErrorShaderText,
         "Shader \"Default\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 2\n"
         "    lighting 1\n"
         "    ambient (0.5 0.5 0.5 1)\n"
         "    diffuse (0.5 0.5 0.5 1)\n"
         "    specular (0.1 0.1 0.1 1)\n"
         "    bindings 1<-0 3<-1\n"
         "    Pass 0 flags 0x07010000\n"
         "      lighting 1\n"
         "      ambient (0.5 0.5 0.5 1)\n"
         "      diffuse (0.5 0.5 0.5 1)\n"
         "      specular (0.1 0.1 0.1 1)\n"
         "      bindings 1<-0 3<-1\n"
         "    Pass 1 flags 0x07010000\n"
         "      zwrite 1\n"
         "      cull 1\n"
         "      lighting 1\n"
         "      ambient (0.5 0.5 0.5 1)\n"
         "      diffuse (0.5 0 0 1)\n"
         "      specular (0.1 0.1 0.1 1)\n"
         "      bindings 1<-0 3<-1\n"},
        {"base state", kBaseStateShaderText,
         "Shader \"__BaseState__\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    fogmode -1 [_FogMode]\n"
         "    fogcolor [_FogColor]\n"
         "    fogdensity [_FogDensity]\n"
         "    fogrange [_FogStart] [_FogEnd]\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      fogmode -1 [_FogMode]\n"
         "      fogcolor [_FogColor]\n"
         "      fogdensity [_FogDensity]\n"
         "      fogrange [_FogStart] [_FogEnd]\n"
         "      bindings 1<-0\n"},
        {"flare", kFlareShaderText,
         "Shader \"__Builtin/Flare\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    ztest 8\n"
         "    zwrite 0\n"
         "    cull 0\n"
         "    blend 1 1\n"
         "    colormask 14\n"
         "    bindings 1<-0 2<-2 5<-3\n"
         "    tag RenderType=Overlay\n"
         "    Pass 0 flags 0x07010000\n"
         "      ztest 8\n"
         "      zwrite 0\n"
         "      cull 0\n"
         "      blend 1 1\n"
         "      colormask 14\n"
         "      bindings 1<-0 2<-2 5<-3\n"
         "      tag RenderType=Overlay\n"
         "      stage 0 _FlareTexture color 0x01000101 alpha 0x01000101\n"},
        {"halo", kHaloShaderText,
         "Shader \"__Builtin/Halo\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    zwrite 0\n"
         "    cull 0\n"
         "    blend 4 1\n"
         "    colormask 14\n"
         "    alphatest 5 0\n"
         "    bindings 1<-0 2<-2 5<-3\n"
         "    tag RenderType=Overlay\n"
         "    Pass 0 flags 0x07010000\n"
         "      zwrite 0\n"
         "      cull 0\n"
         "      blend 4 1\n"
         "      colormask 14\n"
         "      alphatest 5 0\n"
         "      bindings 1<-0 2<-2 5<-3\n"
         "      tag RenderType=Overlay\n"
         "      stage 0 _HaloFalloff color 0x01030105 alpha 0x01050004\n"},
        {"GUI 2D", kGUITexture2DShaderText,
         "Shader \"__GUI_TEXTURE_2D_SHADER\"\n"
         "  fallback \"\" off\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  property _MainTex Texture \"Texture\" \"\" dim 2 bind 2 texgen 0 lightmap 0\n"
         "  SubShader 0 passes 1\n"
         "    ztest 8\n"
         "    zwrite 0\n"
         "    cull 0\n"
         "    blend 5 10\n"
         "    bindings 1<-0 2<-2 5<-3\n"
         "    tag RenderType=Overlay\n"
         "    Pass 0 flags 0x07010000\n"
         "      ztest 8\n"
         "      zwrite 0\n"
         "      cull 0\n"
         "      blend 5 10\n"
         "      bindings 1<-0 2<-2 5<-3\n"
         "      tag RenderType=Overlay\n"
         "      stage 0 _MainTex color 0x02030101 alpha 0x02070105\n"},
        {"GUI rect", kGUITextureRectShaderText,
         "Shader \"__GUI_TEXTURE_RECT_SHADER\"\n"
         "  fallback \"\" off\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  property _MainTex Texture \"Texture\" \"\" dim 5 bind 5 texgen 0 lightmap 0\n"
         "  SubShader 0 passes 1\n"
         "    ztest 8\n"
         "    zwrite 0\n"
         "    cull 0\n"
         "    blend 5 10\n"
         "    bindings 1<-0 2<-2 5<-3\n"
         "    tag RenderType=Overlay\n"
         "    Pass 0 flags 0x07010000\n"
         "      ztest 8\n"
         "      zwrite 0\n"
         "      cull 0\n"
         "      blend 5 10\n"
         "      bindings 1<-0 2<-2 5<-3\n"
         "      tag RenderType=Overlay\n"
         "      stage 0 _MainTex color 0x02030101 alpha 0x02070105\n"},
    });
}

// Separates two kinds of failure that both end in "no shader". A syntax error names the offending
// word and its line, while a text that parses but leaves no usable sub-shader gives the "no
// subshaders" message, which Fallback Off silences. Input after the closing brace counts too: a
// stray word, an unclosed comment or a line number that overflows fails a shader that was already
// complete. When the text just ends, the place of the word stays empty, hence the two blanks
// before "at".
TEST_F(ShaderDumpTest, StructureAndSyntaxErrors)
{
    Check({
        {"an empty body has no sub-shader", Wrap(""),
         "console: Mirolex error: Shader 'T': no subshaders can run on this graphics card\n"
         "no shader\n"},
        {"Fallback Off silences the missing sub-shaders", Wrap("Fallback Off"), "no shader\n"},
        {"an empty pass keeps the base state", OnePass(""),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0\n"},
        {"keywords in any case", "shader \"T\" { SUBSHADER { pass { ztest always } } }",
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      ztest 8\n"
         "      bindings 1<-0\n"},
        {"a word beginning with a keyword is an identifier", Wrap("SubShader { Passes { } }"),
         "console: Mirolex error: Syntax error in T: Passes at line 1\n"
         "no shader\n"},
        {"a sub-shader needs a pass", Wrap("SubShader { }"),
         "console: Mirolex error: Syntax error in T: } at line 1\n"
         "no shader\n"},
        {"the text ends early", "Shader \"T\" {",
         "console: Mirolex error: Syntax error in T:  at line 1\n"
         "no shader\n"},
        {"text after the shader", Wrap("SubShader { Pass { } }") + " Pass",
         "console: Mirolex error: Syntax error in T: Pass at line 1\n"
         "no shader\n"},
        {"line numbers across comments", "Shader \"T\" {/*\r\n*/ /*\n\n*/\n Bogus }",
         "console: Mirolex error: Syntax error in T: Bogus at line 5\n"
         "no shader\n"},
        {"#LINE numbers the following lines", "Shader \"T\" {\n#LINE 120\n Bogus }",
         "console: Mirolex error: Syntax error in T: Bogus at line 120\n"
         "no shader\n"},
        {"a line number past the int range fails a complete shader", OnePass("") + "\n#LINE 2147483647\n\n",
         "console: Mirolex error: Syntax error in T: #LINE at line 2147483647\n"
         "no shader\n"},
        {"an unclosed comment fails a complete shader", OnePass("") + " /* never closed",
         "console: Mirolex error: Syntax error in T: /* at line 1\n"
         "no shader\n"},
        {"categories hand their state down",
         Wrap("Category { ZWrite Off Category { Cull Front SubShader { Pass { } } } SubShader { Pass { Cull Off } } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    zwrite 0\n"
         "    cull 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      zwrite 0\n"
         "      cull 1\n"
         "      bindings 1<-0\n"
         "  SubShader 1 passes 1\n"
         "    zwrite 0\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      zwrite 0\n"
         "      cull 0\n"
         "      bindings 1<-0\n"},
        {"sub-shaders and fallbacks in any order",
         Wrap("Fallback \"Missing\", 2 SubShader { LOD 200 Pass { } } SubShader { LOD 100 Pass { } }"),
         "console: Shader 'T': fallback shader 'Missing' not found\n"
         "Shader \"T\"\n"
         "  fallback \"Missing\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    lod 200\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      lod 200\n"
         "      bindings 1<-0\n"
         "  SubShader 1 passes 1\n"
         "    lod 100\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      lod 100\n"
         "      bindings 1<-0\n"},
        {"a program block alone gives no sub-shader", "Program \"\" { \"!!ARBvp1.0\\nEND\" }",
         "console: Mirolex error: Shader '': no subshaders can run on this graphics card\n"
         "no shader\n"},
    });
}

// Deep nesting must end in an ordinary syntax error with no shader, not in a crash or an endlessly
// growing parser. The limit comes from kMaxMirolexNesting, so the test follows when that constant
// changes.
TEST_F(ShaderDumpTest, NestingBeyondTheLimitIsRefused)
{
    std::string body = "SubShader { Pass { } }";
    // The innermost text is a valid sub-shader and each round puts one more category around it.
    // The + 1 gives one category more than the constant: with a limit of 3 there would be 4. The
    // depth is thus the only reason for the failure.
    for (int i = 0; i < kMaxMirolexNesting + 1; ++i)
        body = "Category { " + body + " }";
    Check({{"nesting", Wrap(body),
            "console: Mirolex error: Syntax error in T: memory exhausted at line 1\n"
            "no shader\n"}});
}

// Covers one command or a small group per row. The dump leaves out values that equal the default,
// so a missing line can be the expected result: ZTest True, Blend Off and Fog Mode Off print
// nothing, whereas Cull Off prints cull 0. The rows with an outer command show that a pass can
// undo what it inherits, as Blend Off does with Blend One One. TexCount is accepted but leaves no
// trace in the dump.
TEST_F(ShaderDumpTest, StateCommands)
{
    // ZTest and AlphaTest read different words: ZTest takes Always, AlphaTest rejects it and takes
    // ALLWAYS, and both give 8. AlphaTest Off changes the function to 0 but keeps the inherited
    // reference 0.5. A colour given with three numbers gets 1 as its fourth, so (1, 0, 0) becomes
    // (1 0 0 1). In a binding the target stands left of the arrow and the source right: vertex to
    // vertex is 1<-0, and tangent to ATTR14 is 27<-5. The 1 in the invalid binding message is that
    // same vertex target. Lighting On adds 3<-1 without any BindChannels.
    Check({
        {"depth, cull, blend and masks",
         OnePass("ZTest Greater ZWrite On Cull Front Blend SrcAlpha OneMinusSrcAlpha ColorMask RGB AlphaToMask On"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      ztest 5\n"
         "      zwrite 1\n"
         "      cull 1\n"
         "      blend 5 10\n"
         "      colormask 14\n"
         "      alphatomask 1\n"
         "      bindings 1<-0\n"},
        {"ZTest words of its own", Wrap("SubShader { Pass { ZTest True } Pass { ZTest False } Pass { ZTest Always } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 3\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0\n"
         "    Pass 1 flags 0x07010000\n"
         "      ztest 0\n"
         "      bindings 1<-0\n"
         "    Pass 2 flags 0x07010000\n"
         "      ztest 8\n"
         "      bindings 1<-0\n"},
        {"after AlphaTest Always is no word", OnePass("AlphaTest Always 0.5"),
         "console: Mirolex error: Syntax error in T: Always at line 1\n"
         "no shader\n"},
        {"after AlphaTest ALLWAYS is", OnePass("AlphaTest allways [_Cutoff]"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      alphatest 8 [_Cutoff]\n"
         "      bindings 1<-0\n"},
        {"AlphaTest Off keeps the reference", Wrap("SubShader { AlphaTest Greater 0.5 Pass { AlphaTest Off } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    alphatest 5 0.5\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      alphatest 0 0.5\n"
         "      bindings 1<-0\n"},
        {"ColorMask 0", OnePass("ColorMask 0"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      colormask 0\n"
         "      bindings 1<-0\n"},
        {"a colour mask run has no blanks", OnePass("ColorMask R G"),
         "console: Mirolex error: Syntax error in T: G at line 1\n"
         "no shader\n"},
        {"Blend Off and Cull Off", Wrap("SubShader { Blend One One Cull Front Pass { Blend Off Cull Off } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    cull 1\n"
         "    blend 1 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      cull 0\n"
         "      bindings 1<-0\n"},
        {"both spellings of separate specular",
         Wrap("SubShader { Pass { SeperateSpecular On } Pass { SeparateSpecular On } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 2\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      separatespecular 1\n"
         "      bindings 1<-0\n"
         "    Pass 1 flags 0x07010000\n"
         "      separatespecular 1\n"
         "      bindings 1<-0\n"},
        {"lighting, material and colours",
         OnePass("Lighting On ShadeModel Flat ColorMaterial AmbientAndDiffuse Color [_Color] BlendColor (1, 2, 3, 4) "
                 "Material { Diffuse (1, 0, 0) Shininess [_Shininess] Emission [_Emission] }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0 2<-2 3<-1\n"
         "    Pass 0 flags 0x07010000\n"
         "      lighting 1\n"
         "      shademodel 1\n"
         "      colormaterial 5\n"
         "      color [_Color]\n"
         "      blendcolor (1 2 3 4)\n"
         "      diffuse (1 0 0 1)\n"
         "      emission [_Emission]\n"
         "      shininess [_Shininess]\n"
         "      bindings 1<-0 2<-2 3<-1\n"},
        {"fog block", OnePass("Fog { Mode [_FogMode] Color (1, 1, 1, 1) Density 0.5 Range 1, 10 }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      fogmode -1 [_FogMode]\n"
         "      fogcolor (1 1 1 1)\n"
         "      fogdensity 0.5\n"
         "      fogrange 1 10\n"
         "      bindings 1<-0\n"},
        {"fog mode words", Wrap("SubShader { Pass { Fog { Mode Exp2 } } Pass { Fog { Mode Off } } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 2\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      fogmode 3 0\n"
         "      bindings 1<-0\n"
         "    Pass 1 flags 0x07010000\n"
         "      bindings 1<-0\n"},
        {"offset, LOD and name", OnePass("Offset -1, -1 LOD 300 Name \"Base\" TexCount 4"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      name \"BASE\"\n"
         "      lod 300\n"
         "      offset -1 -1\n"
         "      bindings 1<-0\n"},
        {"ZWrite prints what it does not know", OnePass("ZWrite xyz App"),
         "console: xyz\n"
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0\n"},
        {"channel bindings", OnePass("BindChannels { Bind \"Vertex\", vertex Bind \"tangent\", ATTR14 }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0 27<-5\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0 27<-5\n"},
        {"an invalid binding fails the parse", OnePass("BindChannels { Bind \"normal\", vertex }"),
         "console: Mirolex error: Invalid channel binding (NORMAL to 1)\n"
         "no shader\n"},
    });
}

// Tags set on a sub-shader are repeated under each of its passes, ahead of the pass's own. Tag
// names are compared without regard to case and the first value wins, so "QUEUE" = "Overlay" does
// not replace "Queue", while the new RenderType from the same block is added. Bad tag values only
// print a message: the shader is still made, and the tag keeps its text as written.
TEST_F(ShaderDumpTest, TagsQueuesAndLightModes)
{
    // The queue is a named base plus an offset: Transparent+100 gives 3000 + 100 = 3100 and
    // "Geometry +5" gives 2000 + 5 = 2005. "2500" has no name, so the queue stays at 2000.
    // LightTexCount is read character by character and shows in the top byte of the flags: 07
    // without the tag, 05 = 1 + 4 for the characters 0 and 2, and 00 for the invalid 3. One pass
    // with the pixel light mode is enough for pixel-lit 1.
    Check({
        {"two tag blocks keep the first value",
         Wrap("SubShader { Tags { \"Queue\" = \"Transparent+100\" } Tags { \"QUEUE\" = \"Overlay\" RenderType = Opaque "
              "} Pass { } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 3100 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    tag Queue=Transparent+100\n"
         "    tag RenderType=Opaque\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0\n"
         "      tag Queue=Transparent+100\n"
         "      tag RenderType=Opaque\n"},
        {"a queue offset after a blank", Wrap("SubShader { Tags { \"Queue\" = \"Geometry +5\" } Pass { } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2005 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    tag Queue=Geometry +5\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0\n"
         "      tag Queue=Geometry +5\n"},
        {"a bare number is no queue", Wrap("SubShader { Tags { \"Queue\" = \"2500\" } Pass { } }"),
         "console: Undefined Queue: '2500'\n"
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    tag Queue=2500\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0\n"
         "      tag Queue=2500\n"},
        {"light modes and texture counts",
         Wrap("SubShader { Tags { \"IgnoreProjector\" = \"TRUE\" } Pass { Tags { \"LightMode\" = \"pixel\" "
              "\"LightTexCount\" = \"02\" \"RequireOptions\" = \"softvegetation\" } } Pass { Tags { \"LightMode\" = "
              "\"Sideways\" \"LightTexCount\" = \"3\" } } }"),
         "console: Invalid lightMode: Sideways\n"
         "console: Invalid character in LightTexCount - must be 0, 1, or 2\n"
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 1 script 0 grab 0 ignore-projector 1\n"
         "  SubShader 0 passes 2\n"
         "    bindings 1<-0\n"
         "    tag IgnoreProjector=TRUE\n"
         "    Pass 0 flags 0x05040001\n"
         "      bindings 1<-0\n"
         "      tag IgnoreProjector=TRUE\n"
         "      tag LightMode=pixel\n"
         "      tag LightTexCount=02\n"
         "      tag RequireOptions=softvegetation\n"
         "    Pass 1 flags 0x00020000\n"
         "      bindings 1<-0\n"
         "      tag IgnoreProjector=TRUE\n"
         "      tag LightMode=Sideways\n"
         "      tag LightTexCount=3\n"},
    });
}

// Each combiner is dumped as four bytes: scale, first source, operation, second source. "primary *
// texture DOUBLE" gives 0x02030101, which is scale 2, primary 03, multiply 01, texture 01.
// Previous is 00 and constant 02. Adding 04 to a source selects its alpha, so texture alpha is 05,
// and "one - " adds 08, so one - texture is 09. With a single expression, colour and alpha get the
// same value. After a comma the alpha half has its own expression, in which a plain texture
// already means its alpha, 05.
TEST_F(ShaderDumpTest, TextureStagesAndCombiners)
{
    // Operations with three sources keep the middle one in the low bits of the operation byte:
    // lerp is 0x80 + 05 for texture alpha = 0x85, and multiply-add is 0xa0 + 03 for primary =
    // 0xa3. The other two start at 0xc0 and 0xe0. Stages add texture coordinate bindings from
    // target 5 upwards, but the nine stages of that row end at 12, which makes eight: the ninth
    // stage is kept without a binding of its own. "texture alpha" is read as one word, so a second
    // blank breaks it.
    Check({
        {"a stage without block replaces with its texture", OnePass("SetTexture [_MainTex]"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0 5<-3\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0 5<-3\n"
         "      stage 0 _MainTex color 0x01010000 alpha 0x01050004\n"},
        {"scale and the two-expression form",
         OnePass("SetTexture [_A] { combine primary * texture DOUBLE } SetTexture [_B] { combine primary * texture "
                 "alpha, texture alpha } SetTexture [_C] { combine previous QUAD, texture }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0 5<-3 6<-3 7<-3\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0 5<-3 6<-3 7<-3\n"
         "      stage 0 _A color 0x02030101 alpha 0x02030101\n"
         "      stage 1 _B color 0x01030105 alpha 0x01050004\n"
         "      stage 2 _C color 0x04000000 alpha 0x01050004\n"},
        {"every operation",
         OnePass("SetTexture [_A] { combine texture + previous } SetTexture [_A] { combine texture +- previous } "
                 "SetTexture [_A] { combine texture - previous } SetTexture [_A] { combine texture dot3 previous } "
                 "SetTexture [_A] { combine texture dot3rgba previous } SetTexture [_A] { combine texture "
                 "lerp(texture alpha) previous } SetTexture [_A] { combine texture * primary + previous } "
                 "SetTexture [_A] { combine texture * primary +- previous } SetTexture [_A] { combine texture * "
                 "primary alpha - previous }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0 5<-3 6<-3 7<-3 8<-3 9<-3 10<-3 11<-3 12<-3\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0 5<-3 6<-3 7<-3 8<-3 9<-3 10<-3 11<-3 12<-3\n"
         "      stage 0 _A color 0x01010200 alpha 0x01010200\n"
         "      stage 1 _A color 0x01010300 alpha 0x01010300\n"
         "      stage 2 _A color 0x01010400 alpha 0x01010400\n"
         "      stage 3 _A color 0x01010600 alpha 0x01010600\n"
         "      stage 4 _A color 0x01010700 alpha 0x01010700\n"
         "      stage 5 _A color 0x01018500 alpha 0x01018500\n"
         "      stage 6 _A color 0x0101a300 alpha 0x0101a300\n"
         "      stage 7 _A color 0x0101c300 alpha 0x0101c300\n"
         "      stage 8 _A color 0x0101e700 alpha 0x0101e700\n"},
        {"one minus, constant colour and matrix",
         OnePass("SetTexture [_A] { ConstantColor (1, 0, 0, 1) Matrix [_Rotation] combine one - texture * constant "
                 "}"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0 5<-3\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0 5<-3\n"
         "      stage 0 _A color 0x01090102 alpha 0x01090102 matrix _Rotation constant (1 0 0 1)\n"},
        {"a pair needs exactly one space", OnePass("SetTexture [_A] { combine texture  alpha }"),
         "console: Mirolex error: Syntax error in T: alpha at line 1\n"
         "no shader\n"},
    });
}

// Checks how the declared kind, the default value and the options shape a property. The value can
// override the kind: _FV is declared Float but has four numbers, so it becomes a Vector. Static
// properties are listed after the ordinary ones, which is why _S moves behind _Cube although it is
// declared before it. A texture without an option block has to come last in Properties, as _Cube
// does; the final row shows the parse failing when another property follows.
TEST_F(ShaderDumpTest, PropertyDefinitions)
{
    // Rect among the options changes bind to 5 and leaves dim at 2. Matrix commands write their
    // own cells instead of multiplying: the second Scale replaces the first, giving 4 5 6 and not
    // 4 10 18, and Translate puts 7 8 9 in the last row unscaled. A named matrix is dumped with
    // its name and the identity, an unnamed one with a dash.
    Check({
        {"every kind",
         Wrap("Properties { _Color (\"Main\", Color) = (1, 0.5, 0, 1) _Dir (\"Dir\", Vector) = (1, 2, 3) _F (\"F\", "
              "Float) = 2.5 _FV (\"FV\", Float) = (1, 2, 3, 4) _R (\"R\", Range (0, 10)) = 3 _S (\"S\", Static "
              "Color) = (0, 0, 1, 1) _MainTex (\"Base\", 2D) = \"white\" { } _Cube (\"Cube\", Cube) = \"\" } "
              "SubShader { Pass { } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  property _Color Color \"Main\" (1 0.5 0 1)\n"
         "  property _Dir Vector \"Dir\" (1 2 3 1)\n"
         "  property _F Float \"F\" 2.5\n"
         "  property _FV Vector \"FV\" (1 2 3 4)\n"
         "  property _R Range \"R\" 3 in 0..10\n"
         "  property _MainTex Texture \"Base\" \"white\" dim 2 bind 2 texgen 0 lightmap 0\n"
         "  property _Cube Texture \"Cube\" \"\" dim 4 bind 4 texgen 0 lightmap 0\n"
         "  static property _S Color \"S\" (0 0 1 1)\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0\n"},
        {"texture options",
         Wrap("Properties { _A (\"A\", 2D) = \"black\" { TexGen SphereMap LightmapMode Rect } _B (\"B\", 2D) = \"\" "
              "{ Matrix { Scale (1, 2, 3) Scale (4, 5, 6) Translate (7, 8, 9) } } _C (\"C\", 2D) = \"\" { Matrix "
              "[_M] } } SubShader { Pass { } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  property _A Texture \"A\" \"black\" dim 2 bind 5 texgen 1 lightmap 1\n"
         "  property _B Texture \"B\" \"\" dim 2 bind 2 texgen 0 lightmap 0 matrix - 4 0 0 0 0 5 0 0 0 0 6 0 7 8 9 1\n"
         "  property _C Texture \"C\" \"\" dim 2 bind 2 texgen 0 lightmap 0 matrix _M 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0\n"},
        {"a texture definition without options ends the block",
         Wrap("Properties { _MainTex (\"Base\", 2D) = \"white\" _Color (\"Main\", Color) = (1, 1, 1, 1) } "
              "SubShader { Pass { } }"),
         "console: Mirolex error: Syntax error in T: Color at line 1\n"
         "no shader\n"},
    });
}

// Programs are filtered by renderer first and judged by their text afterwards. From the two
// SubPrograms only the opengl one reaches the dump; the constants of the d3d9 one are gone. Its
// explicit Bind also replaces the default 1<-0 by 3<-1, in the pass and in the sub-shader. ATI and
// register combiner texts do parse but yield no program, so the sub-shader is dropped and the "no
// subshaders" message follows.
TEST_F(ShaderDumpTest, ProgramBlocks)
{
    // In a body with two texts the second one wins, which turns the result from a vertex into a
    // fragment program: vertex -1 fragment 0. The message for an unknown text quotes its first ten
    // characters, QWERTYUIOP out of fourteen, followed by dots.
    Check({
        {"the program of the other renderer is skipped",
         OnePass("Program \"\" { SubProgram \"d3d9 \" { \"vs_1_1\" Local 0, (1, 2, 3, 4) } SubProgram \"opengl \" { "
                 "\"!!ARBvp1.0\\nEND\" Local 0, [_MainTex_ST] Matrix 4, [_Object2World] Bind \"normal\", normal "
                 "Keywords { \"SPOT\" \"POINT\" } } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 3<-1\n"
         "    Pass 0 flags 0x07010000\n"
         "      programs vertex 0 fragment -1\n"
         "      bindings 3<-1\n"
         "  ProgramSet 0 requested 1 supported 1 both 0 vertex 1 fragment 0\n"
         "    program kind 0 keyword 0 keyword 3 bindings 3<-1 local 0 [_MainTex_ST] matrix 4 _Object2World\n"},
        {"the last text of a body is kept",
         OnePass("Program \"\" { \"!!ARBvp1.0\\nEND\" \"!!ARBfp1.0\\nEND\" SetTexture [_MainTex] { 2D } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0 5<-3\n"
         "    Pass 0 flags 0x07010000\n"
         "      programs vertex -1 fragment 0\n"
         "      bindings 1<-0 5<-3\n"
         "  ProgramSet 0 requested 2 supported 2 both 0 vertex 0 fragment 1\n"
         "    program kind 2 texture _MainTex -1\n"},
        {"a text program of the ATI kind gives no program", OnePass("Program \"\" { \"!!ATIfs1.0\\nEND\" }"),
         "console: Mirolex error: Shader 'T': no subshaders can run on this graphics card\n"
         "no shader\n"},
        {"register combiner texts give no program", OnePass("Program \"\" { \"!!RC1.0\" }"),
         "console: Mirolex error: Shader 'T': no subshaders can run on this graphics card\n"
         "no shader\n"},
        // Shader-text errors: they fail the whole parse.
        {"an empty program text", OnePass("Program \"\" { \"\" }"),
         "console: Mirolex error: Empty program string\n"
         "no shader\n"},
        {"an unknown program text", OnePass("Program \"\" { \"QWERTYUIOPASDF\" }"),
         "console: Mirolex error: Unrecognized program string: QWERTYUIOP ...\n"
         "no shader\n"},
    });
}

// Covers the passes that are not plain ones. An offscreen pass accepts state commands such as Cull
// Off, a grab pass does not and fails the parse. Grab and script passes also set the grab and
// script marks in the "chosen" line. What the text leaves out is filled in: the grab pass gets the
// texture _GrabTexture, the offscreen pass a scale of 0.5 and a border of 0. Pass names are stored
// in upper case, so "grab" becomes "GRAB".
TEST_F(ShaderDumpTest, SpecialPasses)
{
    // The last ScriptName counts, and leaving it out is reported as a syntax error. UsePass fails
    // more mildly: without a slash it prints its message and loses the sub-shader, and with no
    // other sub-shader left the second message follows. A well-formed name that cannot be found
    // drops the sub-shader without any message, so the next one moves up and is dumped as
    // SubShader 0.
    Check({
        {"grab and offscreen passes",
         Wrap("SubShader { GrabPass { TextureScale 0.25 BorderScale [_Border] Name \"grab\" Tags { \"A\" = \"B\" } } "
              "OffscreenPass { TextureSize 256 TextureName \"_Off\" ClearColor (0, 0, 0, 1) ClearDepth Cull Off } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 1 ignore-projector 0\n"
         "  SubShader 0 passes 2\n"
         "    bindings 1<-0\n"
         "    GrabPass size 0 scale 0.25 border [_Border] texture _GrabTexture 0 flags 0x07010000\n"
         "      name \"GRAB\"\n"
         "      bindings 1<-0\n"
         "      tag A=B\n"
         "    OffscreenPass size 256 scale 0.5 border 0 texture _Off clearcolor (0 0 0 1) cleardepth 1 flags "
         "0x07010000\n"
         "      cull 0\n"
         "      bindings 1<-0\n"},
        {"a grab pass has no state commands", Wrap("SubShader { GrabPass { Cull Off } }"),
         "console: Mirolex error: Syntax error in T: Cull at line 1\n"
         "no shader\n"},
        {"script pass", Wrap("SubShader { ScriptPass { ScriptName \"A\" ScriptName \"Glow\" Lighting On } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 1 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0 3<-1\n"
         "    ScriptPass \"Glow\" 0 flags 0x07010000\n"
         "      lighting 1\n"
         "      bindings 1<-0 3<-1\n"},
        {"a script pass needs a script name", Wrap("SubShader { ScriptPass { Lighting On } }"),
         "console: Mirolex error: Syntax error in T: No ScriptName given in ScriptPass at line 1\n"
         "no shader\n"},
        {"a use-pass text needs a slash", Wrap("SubShader { UsePass \"NoSlash\" }"),
         "console: Mirolex error: UsePass: unable to separate shader/passname part in 'NoSlash'\n"
         "console: Mirolex error: Shader 'T': no subshaders can run on this graphics card\n"
         "no shader\n"},
        {"an unresolved use-pass drops its sub-shader",
         Wrap("SubShader { UsePass \"Missing/PASS\" } SubShader { Pass { } }"),
         "Shader \"T\"\n"
         "  fallback \"\"\n"
         "  chosen 0 queue 2000 shadow-flags 0 pixel-lit 0 script 0 grab 0 ignore-projector 0\n"
         "  SubShader 0 passes 1\n"
         "    bindings 1<-0\n"
         "    Pass 0 flags 0x07010000\n"
         "      bindings 1<-0\n"},
    });
}
} // namespace
