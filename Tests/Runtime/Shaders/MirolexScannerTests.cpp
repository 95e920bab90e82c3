/*
 * Turns short shader texts into one-line transcripts of their tokens and compares these with
 * expected transcripts, which pins down keywords, contexts, comments, errors and line counting
 * together. Scan drives a fresh scanner from the first token to the end token and then adds the
 * line number reached, so no state passes from one text to the next. What a word means depends on
 * the commands before it, so many texts begin with the command that sets the context. The number
 * test leaves the transcript aside and compares the token's float with the result of strtof, bit
 * for bit.
 */
#include "Runtime/Shaders/MirolexScanner.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Each token as Kind, "=value" for keyword families and "(text)" for
// identifiers, strings, property references, numbers and characters; then
// "@line" after the last token.
std::string Scan(std::string_view text)
{
    MirolexScanner scanner(text);
    std::string out;
    while (true)
    {
        // The loop stops at kEnd alone. Error tokens such as LineNumberOutOfRange and
        // UnclosedComment are printed like other tokens, so the scanner has to return kEnd after
        // them or Scan would never finish.
        const MirolexToken token = scanner.Next();
        if (token.kind == MirolexTokenKind::kEnd)
            break;
        if (!out.empty())
            out += ' ';
        out += GetMirolexTokenName(token.kind);
        switch (token.kind)
        {
        case MirolexTokenKind::kIdentifier:
        case MirolexTokenKind::kString:
        case MirolexTokenKind::kPropertyRef:
            out += "(" + std::string(token.text) + ")";
            break;
        case MirolexTokenKind::kNumber:
            // to_string writes six decimals and the cut keeps five characters, the sign included:
            // 2.5 becomes 2.500 but -0.5 becomes -0.50. This is too coarse to show rounding, which
            // has its own test below.
            out += "(" + std::to_string(token.number).substr(0, 5) + ")";
            break;
        case MirolexTokenKind::kChar:
            out += "(" + std::string(1, static_cast<char>(token.value)) + ")";
            break;
        // These kinds each cover several spellings, so the value is what tells them apart: One and
        // SrcAlphaSaturate are both BlendFactor, with the values 1 and 9. A family missing from
        // this list would print its bare name and hide a wrong value.
        case MirolexTokenKind::kCompareWord:
        case MirolexTokenKind::kColorMaskRun:
        case MirolexTokenKind::kDepthWriteValue:
        case MirolexTokenKind::kColorMaterialValue:
        case MirolexTokenKind::kFogModeValue:
        case MirolexTokenKind::kCombinerSource:
        case MirolexTokenKind::kTexGenValue:
        case MirolexTokenKind::kChannelName:
        case MirolexTokenKind::kBlendFactor:
        case MirolexTokenKind::kTextureKind:
            out += "=" + std::to_string(token.value);
            break;
        default:
            break;
        }
    }
    // The line is read after the end token, so line breaks behind the last visible token count
    // too. A text without tokens gives the number alone, as in @0, with no blank in front.
    return out + (out.empty() ? "@" : " @") + std::to_string(scanner.GetLine());
}

struct ScanCase
{
    // Printed when the row fails, because the scanned text alone does not tell which rule broke.
    const char* what;
    std::string_view text;
    const char* tokens;
};

const ScanCase kCases[] = {
    {"a keyword is a whole word", "Pass Passes pass", "Pass Identifier(Passes) Pass @1"},
    {"a word reaching past every keyword it starts with is an identifier", "Bind \"a\", TexCoord0x Lighting2 Pass",
     "Bind String(a) Char(,) Identifier(TexCoord0x) Identifier(Lighting2) Pass @1"},
    {"keywords ignore case", "SUBSHADER subshader SubShader", "SubShader SubShader SubShader @1"},
    {"a word longer than every keyword is an identifier", "oneminusconstantALPHA OneMinusConstantAlphaOrNot",
     "BlendFactor=14 Identifier(OneMinusConstantAlphaOrNot) @1"},
    {"a long keyword ending the text", "Blend One SRCALPHASATURATE", "Blend BlendFactor=1 BlendFactor=9 @1"},
    {"one spelling means what its context says", "OFF Fog { mode oFf } ZWrite ofF",
     "False Fog Char({) Mode FogModeValue=0 Char(}) ZWrite DepthWriteValue=0 @1"},
    {"2D beats the number 2", "2D 2 2.5 -.5 1.",
     "TextureKind=2 Number(2.000) Number(2.500) Number(-0.50) Number(1.000) @1"},
    {"the minus belongs to a number but stands alone before a word", "Offset -1, -1 One - Texture",
     "Offset Number(-1.00) Char(,) Number(-1.00) BlendFactor=1 Char(-) Identifier(Texture) @1"},
    {"after AlphaTest only ALLWAYS means always", "AlphaTest Always AlphaTest allways [_Cut]",
     "AlphaTest Identifier(Always) Identifier(AlphaTest) CompareWord=8 PropertyRef(_Cut) @1"},
    {"after ZTest Always is a word and main keywords are not", "ZTest Pass Always True",
     "ZTest Identifier(Pass) CompareWord=8 True @1"},
    {"after ZWrite only its three words count", "ZWrite Offset", "ZWrite DepthWriteValue=0 Identifier(set) @1"},
    {"ZTest knows True and False as comparisons", "ZTest True ZTest False",
     "ZTest CompareWord=4 ZTest CompareWord=0 @1"},
    {"AlphaTest Off leaves the argument context", "AlphaTest Off Pass", "AlphaTest False Pass @1"},
    {"colour mask runs", "ColorMask RGB ColorMask 0 ColorMask aR",
     "ColorMask ColorMaskRun=14 ColorMask ColorMaskRun=0 ColorMask ColorMaskRun=9 @1"},
    {"a blank ends the colour mask run", "ColorMask R G", "ColorMask ColorMaskRun=8 Identifier(G) @1"},
    {"a longer word is no colour mask", "ColorMask RGBX", "ColorMask Identifier(RGBX) @1"},
    {"Dot3RGBA beats Dot3", "SetTexture [_A] { combine texture Dot3RGBA previous Dot3 previous }",
     "SetTexture PropertyRef(_A) Char({) Combine CombinerSource=1 Dot3RGBA CombinerSource=0 Dot3 CombinerSource=0 "
     "Char(}) @1"},
    {"source Alpha pairs need exactly one space", "SetTexture [_A] { texture alpha texture  alpha texture\talpha }",
     "SetTexture PropertyRef(_A) Char({) CombinerSource=5 CombinerSource=1 Identifier(alpha) CombinerSource=1 "
     "Identifier(alpha) Char(}) @1"},
    {"texture block words are no words outside it", "Combine SetTexture [_A] Combine } Combine",
     "Identifier(Combine) SetTexture PropertyRef(_A) Combine Char(}) Identifier(Combine) @1"},
    {"Exp2 beats Exp in the fog block", "Fog { Mode Exp2 Mode Exp Mode Off Color (1,1,1,1) } Mode",
     "Fog Char({) Mode FogModeValue=3 Mode FogModeValue=2 Mode FogModeValue=0 Color Char(() Number(1.000) Char(,) "
     "Number(1.000) Char(,) Number(1.000) Char(,) Number(1.000) Char()) Char(}) Identifier(Mode) @1"},
    {"Color names the colour channel after Bind", "Bind \"color\", Color Color",
     "Bind String(color) Char(,) ChannelName=2 Color @1"},
    {"channel names", "Bind \"a\", TexCoord7 Bind \"b\", ATTR15 Bind \"c\", texcoord",
     "Bind String(a) Char(,) ChannelName=12 Bind String(b) Char(,) ChannelName=28 Bind String(c) Char(,) ChannelName=4 "
     "@1"},
    {"matrix argument returns to the texture block", "SetTexture [_A] { Matrix [_M] combine texture }",
     "SetTexture PropertyRef(_A) Char({) Matrix PropertyRef(_M) Combine CombinerSource=1 Char(}) @1"},
    {"matrix body", "Matrix { Scale (1, 2, 3) Translate (4,5,6) } Scale",
     "Matrix Char({) Scale Char(() Number(1.000) Char(,) Number(2.000) Char(,) Number(3.000) Char()) Translate Char(() "
     "Number(4.000) Char(,) Number(5.000) Char(,) Number(6.000) Char()) Char(}) Identifier(Scale) @1"},
    {"texgen words then back to the texture block", "2D \"\" { TexGen CubeReflect Combine }",
     "TextureKind=2 String() Char({) TexGen TexGenValue=4 Combine Char(}) @1"},
    {"line breaks count once each", "a\r\nb\n\rc\rd\ne",
     "Identifier(a) Identifier(b) Identifier(c) Identifier(d) Identifier(e) @5"},
    {"line breaks in comments count, in strings not", "/* \r\n */ // x\n \"a\nb\" /*\n\n*/ z",
     "String(a\nb) Identifier(z) @5"},
    {"#LINE sets the number of the next line", "a\n#LINE 120\nb", "Identifier(a) Identifier(b) @120"},
    {"#LINE takes a whole \\r\\n", "#line 7\r\nb\r\nc", "Identifier(b) Identifier(c) @8"},
    {"#LINE without digits is line 0", "#LINE x", "@0"},
    {"blanks inside the digits of #LINE are skipped", "#LINE 1 2\tz", "@12"},
    {"#LINE may name the last int line", "#LINE 2147483646\na\nb", "Identifier(a) Identifier(b) @2147483647"},
    {"a line break past the last int line ends the text", "#LINE 2147483647\na\nb c",
     "Identifier(a) LineNumberOutOfRange @2147483647"},
    {"a \\r\\n past the last int line counts once", "#LINE 2147483646\na\r\nb\r\nc",
     "Identifier(a) Identifier(b) LineNumberOutOfRange @2147483647"},
    {"a line break in a block comment past the last int line", "#LINE 2147483647\na /*\n*/ b",
     "Identifier(a) LineNumberOutOfRange @2147483647"},
    {"a #LINE number past the int range ends the text", "a\n#LINE 2147483648\nb",
     "Identifier(a) LineNumberOutOfRange @2"},
    {"a #LINE number of many digits", std::string_view("#LINE 99999999999999999999999999999999999999\nb"),
     "LineNumberOutOfRange @1"},
    {"#LINE out of range in an argument context", "ZTest #LINE 4294967296 Always", "ZTest LineNumberOutOfRange @1"},
    {"property references have no blanks", "[_A] [ _B]", "PropertyRef(_A) Char([) Identifier(_B) Char(]) @1"},
    {"an unterminated string is a quote character", "\"abc", "Char(\") Identifier(abc) @1"},
    {"an unclosed block comment ends the text", "a /* b\n", "Identifier(a) UnclosedComment @2"},
    {"identifiers may hold # and _", "#a_1 _b#", "Identifier(#a_1) Identifier(_b#) @1"},
};

TEST(MirolexScannerTest, TokensFollowTheContextsOfTheCommands)
{
    // A failed row does not stop the loop, so one run lists every broken row. The comparison is by
    // content, since one side is a std::string.
    for (const ScanCase& c : kCases)
        EXPECT_EQ(c.tokens, Scan(c.text)) << c.what;
}

TEST(MirolexScannerTest, DepthWriteAndColorMaterialPrintWhatTheyDoNotKnowAndCountNoLines)
{
    // The capture has to exist before Scan runs, because the skipped characters are printed during
    // scanning.
    LogCapture capture;
    EXPECT_EQ("ZWrite DepthWriteValue=1 ColorMaterial ColorMaterialValue=5 Identifier(x) @2",
              Scan("ZWrite \n On ColorMaterial\n foo AmbientAndDiffuse\nx"));
    // Blanks are printed as well: the piece between ZWrite and On is followed directly by the
    // piece between ColorMaterial and AmbientAndDiffuse.
    EXPECT_EQ(" \n \n foo ", capture.GetText());
}

// Numbers are read to the float the C library reads, bit for bit: short
// spellings take a quicker way there than long ones.
TEST(MirolexScannerTest, NumbersAreReadToTheNearestFloat)
{
    // Several of these lie exactly between two floats and must go to the even one: 16777217
    // becomes 16777216, while 16777219 becomes 16777220. Others sit at the limits of nine digits
    // or eight decimals, and -0 has to keep its sign.
    std::vector<std::string> spellings = {"0",          "-0",         "0.1",        ".5",          "-.5",
                                          "1.",         "16777217",   "16777219",   "123456789",   "999999999",
                                          "0.33333334", "0.30000001", "1234567890", "0.123456789", "-8388608.5",
                                          "3.4028235",  "0.00000001", "00000000.5"};
    // About 3.4e38 written out in full, near the top of the float range and far beyond nine
    // digits.
    spellings.push_back("340282350000000000000000000000000000000");
    // A fixed sequence of spellings around the nine-digit, eight-decimal
    // bounds of the quicker way.
    uint64_t state = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps modulo 2 to the 64th. The
    // shift drops the low bits, which repeat after short periods, and leaves 31 bits, so results
    // stay below 2147483648 and the spellings have at most ten digits. The fixed start makes a
    // failure repeatable.
    auto next = [&state]
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state >> 33;
    };
    for (int i = 0; i < 20000; ++i)
    {
        std::string digits = std::to_string(next() % 10000000000u);
        // The point may also stand before the first digit or after the last: 123 can become .123,
        // 1.23, 12.3 or 123. with the point at the end.
        const size_t point = next() % (digits.size() + 1);
        digits.insert(point, ".");
        if (digits == ".")
            digits = "0";
        // This third draw of the pass picks the sign. Adding, removing or reordering draws changes
        // all spellings that follow.
        spellings.push_back((next() % 2 ? "-" : "") + digits);
    }
    for (const std::string& spelling : spellings)
    {
        MirolexScanner scanner(spelling);
        const MirolexToken token = scanner.Next();
        // Stops the test at once, as the number field says nothing useful for a token of another
        // kind.
        ASSERT_EQ(MirolexTokenKind::kNumber, token.kind) << spelling;
        const float expected = std::strtof(spelling.c_str(), nullptr);
        // Comparing the bits tells -0 from 0, which a float comparison would treat as equal.
        EXPECT_EQ(std::bit_cast<uint32_t>(expected), std::bit_cast<uint32_t>(token.number)) << spelling;
    }
}
} // namespace
