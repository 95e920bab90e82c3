#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Tokens of shader text. Keywords that name a value (comparison words,
// blend factors, texture kinds, ...) share one kind per family and carry the
// value in MirolexToken::value.
enum class MirolexTokenKind : uint8_t
{
    kEnd,
    // The text ends inside a block comment; the scanner gives kEnd after it.
    kUnclosedComment,
    // A "#LINE" number, or a line break counted after one, past the largest
    // int; the rest of the text is passed over and kEnd follows.
    kLineNumberOutOfRange,
    kIdentifier,
    kString,
    kPropertyRef,
    kNumber,
    // Any other single character; value is the character.
    kChar,

    kProperties,
    kFloat,
    kRange,
    kVector,
    kStatic,
    kBind,
    kBindChannels,
    kTags,
    kLOD,
    kShader,
    kSubShader,
    kCategory,
    kFallback,
    kTrue,
    kFalse,
    kShadeModel,
    kFlat,
    kSmooth,
    kSeparateSpecular,
    kOffset,
    kName,
    kZWrite,
    kZTest,
    kFog,
    kColorMask,
    kAlphaTest,
    kAlphaToMask,
    kCull,
    kCullValue,
    kTexCount,
    kMaterial,
    kAmbient,
    kDiffuse,
    kSpecular,
    kEmission,
    kShininess,
    kMatrix,
    kBlend,
    kBlendFactor,
    kColorMaterial,
    kColor,
    kBlendColor,
    kLighting,
    kPass,
    kGrabPass,
    kOffscreenPass,
    kScriptPass,
    kScriptName,
    kUsePass,
    kTextureSize,
    kTextureScale,
    kBorderScale,
    kTextureName,
    kClearColor,
    kClearDepth,
    kSetTexture,
    kTextureKind,
    kProgram,
    kSubProgram,
    kLocal,
    kKeywords,

    kCompareWord,
    kColorMaskRun,
    kDepthWriteValue,
    kColorMaterialValue,
    kMode,
    kDensity,
    kFogModeValue,
    kConstantColor,
    kCombine,
    kCombinerSource,
    kOne,
    kQuad,
    kDouble,
    kLerp,
    kDot3,
    kDot3RGBA,
    kLightmapMode,
    kTexGen,
    kTexGenValue,
    kScale,
    kTranslate,
    kChannelName,
    // Used inside the scanner only.
    kLineDirective,
};

// Which words are keywords right now; the scanner switches after the
// commands whose arguments are words of their own.
enum class MirolexContext : uint8_t
{
    kMain,
    kAlphaTest,
    kDepthTest,
    kColorMask,
    kDepthWrite,
    kColorMaterial,
    kFog,
    kTexture,
    kTexGen,
    kMatrixArgument,
    kMatrixBody,
    kBinding,
    kCount
};

struct MirolexToken
{
    MirolexTokenKind kind = MirolexTokenKind::kEnd;
    // Keyword value, colour mask bits or the character of kChar.
    int value = 0;
    float number = 0.0f;
    // The identifier, the string without quotes, the property name without
    // brackets.
    std::string_view text;
    // The characters the token was read from, for error messages.
    std::string_view spelling;
};

class MirolexKeywordIndex;

// Splits shader text into tokens. A word is a keyword only as a whole word
// and only in the contexts that know it, matched in any letter case; the
// longest match wins, a tie goes to the keyword. Counts line breaks ("\r\n",
// "\n\r", "\r" and "\n" each once) outside strings and honours "#LINE n".
// The text is borrowed and must outlive the scanner and its tokens.
class MirolexScanner
{
public:
    explicit MirolexScanner(std::string_view text);

    // The next token into token (kEnd at the end of the text).
    void Read(MirolexToken& token);
    MirolexToken Next()
    {
        MirolexToken token;
        Read(token);
        return token;
    }
    int GetLine() const { return m_Line; }
    MirolexContext GetContext() const { return m_Context; }

private:
    void SkipLineBreak();
    // One more line; false when the number would pass the largest int.
    bool CountLine();
    // Passes over the rest of the text, whose line numbers cannot be given.
    void RefuseLineNumber(MirolexToken& token);
    // At "//" or "/*": skips the comment. kEnd when it is skipped, else the
    // token that ends the text (an unclosed block comment, or a line number
    // past the int range inside one).
    MirolexTokenKind SkipComment();
    // In the contexts that print what they do not know: false after
    // printing characters, true with the keyword that follows them.
    bool ReadEchoed(MirolexToken& token);
    // Read in those contexts: prints up to the next keyword and reads it.
    void ReadInEchoContext(MirolexToken& token);
    // The longest match of every rule at the position; false after a line
    // directive, which makes no token.
    bool ReadByEveryRule(MirolexToken& token);
    // After "#LINE": blanks and digits up to the first other character,
    // which is consumed (a whole line break when it starts one). False when
    // the number is past the largest int (the line number is then kept).
    bool ReadLineDirective();
    // Characters that are no argument of "ZWrite" or "ColorMaterial" are
    // printed and skipped.
    void EchoSkipped(size_t length);
    void EnterContextAfter(const MirolexToken& token);
    // The context after a token read.
    void AfterToken(const MirolexToken& token);

    std::string_view m_Text;
    const MirolexKeywordIndex* m_Keywords;
    size_t m_Position = 0;
    int m_Line = 1;
    MirolexContext m_Context = MirolexContext::kMain;
    // Where a "Matrix" argument or body returns to.
    MirolexContext m_MatrixReturn = MirolexContext::kMain;
};

// The name of a token kind for dumps and tests ("Identifier", "ZTest", ...).
const char* GetMirolexTokenName(MirolexTokenKind kind);
