/*
 * Cuts shader text into tokens, one per call of Read, by longest match, where a keyword beats an
 * identifier of equal length. Which words are keywords depends on a context kept between tokens:
 * AfterToken switches it after a command such as ZTest or SetTexture, and back once the command's
 * value or closing brace is read. The first byte picks the path: a direct one for words, numbers,
 * strings and property references, ReadByEveryRule where rules compete, ReadInEchoContext where
 * unknown text is printed. The keyword index is built once and shared; position, line and context
 * belong to one scanner, so its tokens come strictly in text order.
 */
#include "Runtime/Shaders/MirolexScanner.h"

#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using Kind = MirolexTokenKind;
using Context = MirolexContext;

// The contexts are numbered from zero, so one 32-bit mask can hold a set of them as long as there
// are no more than 32. The index tests the same bits by shifting a mask right by the context's
// number.
constexpr uint32_t Bit(Context context)
{
    return 1u << static_cast<uint32_t>(context);
}

// Masks of one context each, to be joined in the table below. The colour mask and matrix argument
// contexts have none, because the only keyword they know is #LINE, which reaches them through
// kCommon.
constexpr uint32_t kMain = Bit(Context::kMain);
constexpr uint32_t kAlphaTest = Bit(Context::kAlphaTest);
constexpr uint32_t kDepthTest = Bit(Context::kDepthTest);
constexpr uint32_t kDepthWrite = Bit(Context::kDepthWrite);
constexpr uint32_t kColorMaterial = Bit(Context::kColorMaterial);
constexpr uint32_t kFog = Bit(Context::kFog);
constexpr uint32_t kTexture = Bit(Context::kTexture);
constexpr uint32_t kTexGen = Bit(Context::kTexGen);
constexpr uint32_t kMatrixBody = Bit(Context::kMatrixBody);
constexpr uint32_t kBinding = Bit(Context::kBinding);
// The main keywords are also words of the contexts nested in main commands.
constexpr uint32_t kMainWords = kMain | kTexGen | kMatrixBody | kBinding;
// Every context but the two that print what they do not know.
constexpr uint32_t kCommon = ~(kDepthWrite | kColorMaterial);

// One spelling as some contexts see it. A word that means different things in different contexts
// has several entries: "Off" is kFalse in the main and alpha test contexts, a depth write value
// after ZWrite and a fog mode inside Fog. Their masks should not overlap, since the earlier entry
// would hide the later one.
struct Keyword
{
    // Must view a whole string literal: GetMirolexTokenName hands out its data() as a
    // zero-terminated string.
    std::string_view spelling;
    Kind kind;
    // Copied into the token; its meaning depends on the kind, so equal numbers under different
    // kinds are unrelated.
    int value;
    uint32_t contexts;
};

// In the order that decides a tie between two keywords of equal length.
constexpr Keyword kKeywords[] = {
    {"Properties", Kind::kProperties, 0, kMainWords},
    {"Float", Kind::kFloat, 0, kMainWords},
    {"Range", Kind::kRange, 0, kMainWords | kFog},
    {"Vector", Kind::kVector, 0, kMainWords},
    {"Static", Kind::kStatic, 0, kMainWords},
    {"Bind", Kind::kBind, 0, kMainWords | kTexture},
    {"BindChannels", Kind::kBindChannels, 0, kMainWords},
    {"Tags", Kind::kTags, 0, kMainWords},
    {"LOD", Kind::kLOD, 0, kMainWords},
    {"Shader", Kind::kShader, 0, kMainWords},
    {"SubShader", Kind::kSubShader, 0, kMainWords},
    {"Category", Kind::kCategory, 0, kMainWords},
    {"Fallback", Kind::kFallback, 0, kMainWords},
    {"On", Kind::kTrue, 1, kMainWords},
    {"True", Kind::kTrue, 1, kMainWords},
    {"Off", Kind::kFalse, 0, kMainWords | kAlphaTest},
    {"False", Kind::kFalse, 0, kMainWords},
    {"ShadeModel", Kind::kShadeModel, 0, kMainWords},
    {"Flat", Kind::kFlat, 1, kMainWords},
    {"Smooth", Kind::kSmooth, 0, kMainWords},
    {"SeparateSpecular", Kind::kSeparateSpecular, 0, kMainWords},
    {"SeperateSpecular", Kind::kSeparateSpecular, 0, kMainWords},
    {"Offset", Kind::kOffset, 0, kMainWords},
    {"Name", Kind::kName, 0, kMainWords},
    {"ZWrite", Kind::kZWrite, 0, kMainWords},
    {"ZTest", Kind::kZTest, 0, kMainWords},
    {"Fog", Kind::kFog, 0, kMainWords},
    {"ColorMask", Kind::kColorMask, 0, kMainWords},
    {"AlphaTest", Kind::kAlphaTest, 0, kMainWords},
    {"AlphaToMask", Kind::kAlphaToMask, 0, kMainWords},
    {"Cull", Kind::kCull, 0, kMainWords},
    {"Front", Kind::kCullValue, 1, kMainWords},
    {"Back", Kind::kCullValue, 2, kMainWords},
    {"TexCount", Kind::kTexCount, 0, kMainWords},
    {"Material", Kind::kMaterial, 0, kMainWords},
    {"Ambient", Kind::kAmbient, 0, kMainWords},
    {"Diffuse", Kind::kDiffuse, 0, kMainWords},
    {"Specular", Kind::kSpecular, 0, kMainWords},
    {"Emission", Kind::kEmission, 0, kMainWords},
    {"Shininess", Kind::kShininess, 0, kMainWords},
    {"Matrix", Kind::kMatrix, 0, kMainWords | kTexture},
    {"Blend", Kind::kBlend, 0, kMainWords},
    {"Zero", Kind::kBlendFactor, 0, kMainWords},
    {"One", Kind::kBlendFactor, 1, kMainWords},
    {"DstColor", Kind::kBlendFactor, 2, kMainWords},
    {"SrcColor", Kind::kBlendFactor, 3, kMainWords},
    {"OneMinusDstColor", Kind::kBlendFactor, 4, kMainWords},
    {"SrcAlpha", Kind::kBlendFactor, 5, kMainWords},
    {"OneMinusSrcColor", Kind::kBlendFactor, 6, kMainWords},
    {"DstAlpha", Kind::kBlendFactor, 7, kMainWords},
    {"OneMinusDstAlpha", Kind::kBlendFactor, 8, kMainWords},
    {"SrcAlphaSaturate", Kind::kBlendFactor, 9, kMainWords},
    {"OneMinusSrcAlpha", Kind::kBlendFactor, 10, kMainWords},
    {"ConstantColor", Kind::kBlendFactor, 11, kMainWords},
    {"OneMinusConstantColor", Kind::kBlendFactor, 12, kMainWords},
    {"ConstantAlpha", Kind::kBlendFactor, 13, kMainWords},
    {"OneMinusConstantAlpha", Kind::kBlendFactor, 14, kMainWords},
    {"AppSrcAdd", Kind::kBlendFactor, 15, kMainWords},
    {"AppDstAdd", Kind::kBlendFactor, 16, kMainWords},
    {"ColorMaterial", Kind::kColorMaterial, 0, kMainWords},
    // In the binding context "Color" names the colour channel.
    {"Color", Kind::kColor, 0, kMain | kTexGen | kMatrixBody | kFog},
    {"BlendColor", Kind::kBlendColor, 0, kMainWords},
    {"Lighting", Kind::kLighting, 0, kMainWords},
    {"Pass", Kind::kPass, 0, kMainWords},
    {"GrabPass", Kind::kGrabPass, 0, kMainWords},
    {"OffscreenPass", Kind::kOffscreenPass, 0, kMainWords},
    {"ScriptPass", Kind::kScriptPass, 0, kMainWords},
    {"ScriptName", Kind::kScriptName, 0, kMainWords},
    {"UsePass", Kind::kUsePass, 0, kMainWords},
    {"TextureSize", Kind::kTextureSize, 0, kMainWords},
    {"TextureScale", Kind::kTextureScale, 0, kMainWords},
    {"BorderScale", Kind::kBorderScale, 0, kMainWords},
    {"TextureName", Kind::kTextureName, 0, kMainWords},
    {"ClearColor", Kind::kClearColor, 0, kMainWords},
    {"ClearDepth", Kind::kClearDepth, 0, kMainWords},
    {"SetTexture", Kind::kSetTexture, 0, kMain | kTexture},
    {"2D", Kind::kTextureKind, 2, kMain | kTexture},
    {"3D", Kind::kTextureKind, 3, kMain | kTexture},
    {"Cube", Kind::kTextureKind, 4, kMain | kTexture},
    {"Rect", Kind::kTextureKind, 5, kMain | kTexture},
    {"Any", Kind::kTextureKind, 6, kMain | kTexture},
    {"Program", Kind::kProgram, 0, kMainWords},
    {"SubProgram", Kind::kSubProgram, 0, kMainWords},
    {"Local", Kind::kLocal, 0, kMainWords},
    {"Keywords", Kind::kKeywords, 0, kMainWords},

    {"Never", Kind::kCompareWord, 1, kAlphaTest | kDepthTest},
    {"Less", Kind::kCompareWord, 2, kAlphaTest | kDepthTest},
    {"Equal", Kind::kCompareWord, 3, kAlphaTest | kDepthTest},
    {"LEqual", Kind::kCompareWord, 4, kAlphaTest | kDepthTest},
    {"Greater", Kind::kCompareWord, 5, kAlphaTest | kDepthTest},
    {"NotEqual", Kind::kCompareWord, 6, kAlphaTest | kDepthTest},
    {"GEqual", Kind::kCompareWord, 7, kAlphaTest | kDepthTest},
    // The alpha test has always been spelled this way; "Always" is no word there.
    {"ALLWAYS", Kind::kCompareWord, 8, kAlphaTest},
    {"Always", Kind::kCompareWord, 8, kDepthTest},
    {"False", Kind::kCompareWord, 0, kDepthTest},
    {"True", Kind::kCompareWord, 4, kDepthTest},

    {"Off", Kind::kDepthWriteValue, 0, kDepthWrite},
    {"On", Kind::kDepthWriteValue, 1, kDepthWrite},
    {"App", Kind::kDepthWriteValue, 2, kDepthWrite},

    {"Ambient", Kind::kColorMaterialValue, 1, kColorMaterial},
    {"Diffuse", Kind::kColorMaterialValue, 2, kColorMaterial},
    {"Specular", Kind::kColorMaterialValue, 3, kColorMaterial},
    {"Emission", Kind::kColorMaterialValue, 4, kColorMaterial},
    {"AmbientAndDiffuse", Kind::kColorMaterialValue, 5, kColorMaterial},

    {"Mode", Kind::kMode, 0, kFog},
    {"Density", Kind::kDensity, 0, kFog},
    {"Off", Kind::kFogModeValue, 0, kFog},
    {"Linear", Kind::kFogModeValue, 1, kFog},
    {"Exp", Kind::kFogModeValue, 2, kFog},
    {"Exp2", Kind::kFogModeValue, 3, kFog},

    {"ConstantColor", Kind::kConstantColor, 0, kTexture},
    {"Combine", Kind::kCombine, 0, kTexture},
    {"Previous", Kind::kCombinerSource, 0, kTexture},
    {"Texture", Kind::kCombinerSource, 1, kTexture},
    {"Constant", Kind::kCombinerSource, 2, kTexture},
    {"Primary", Kind::kCombinerSource, 3, kTexture},
    {"Previous Alpha", Kind::kCombinerSource, 4, kTexture},
    {"Texture Alpha", Kind::kCombinerSource, 5, kTexture},
    {"Constant Alpha", Kind::kCombinerSource, 6, kTexture},
    {"Primary Alpha", Kind::kCombinerSource, 7, kTexture},
    {"One", Kind::kOne, 0, kTexture},
    {"Quad", Kind::kQuad, 4, kTexture},
    {"Double", Kind::kDouble, 2, kTexture},
    {"Lerp", Kind::kLerp, 0, kTexture},
    {"Dot3", Kind::kDot3, 6, kTexture},
    {"Dot3RGBA", Kind::kDot3RGBA, 7, kTexture},
    {"LightmapMode", Kind::kLightmapMode, 0, kTexture},
    {"TexGen", Kind::kTexGen, 0, kTexture},

    {"SphereMap", Kind::kTexGenValue, 1, kTexGen},
    {"ObjectLinear", Kind::kTexGenValue, 2, kTexGen},
    {"EyeLinear", Kind::kTexGenValue, 3, kTexGen},
    {"CubeReflect", Kind::kTexGenValue, 4, kTexGen},
    {"CubeNormal", Kind::kTexGenValue, 5, kTexGen},

    {"Scale", Kind::kScale, 0, kMatrixBody},
    {"Translate", Kind::kTranslate, 0, kMatrixBody},

    {"Vertex", Kind::kChannelName, 1, kBinding},
    {"Color", Kind::kChannelName, 2, kBinding},
    {"Color0", Kind::kChannelName, 2, kBinding},
    {"Normal", Kind::kChannelName, 3, kBinding},
    {"TexCoord", Kind::kChannelName, 4, kBinding},
    {"TexCoord0", Kind::kChannelName, 5, kBinding},
    {"TexCoord1", Kind::kChannelName, 6, kBinding},
    {"TexCoord2", Kind::kChannelName, 7, kBinding},
    {"TexCoord3", Kind::kChannelName, 8, kBinding},
    {"TexCoord4", Kind::kChannelName, 9, kBinding},
    {"TexCoord5", Kind::kChannelName, 10, kBinding},
    {"TexCoord6", Kind::kChannelName, 11, kBinding},
    {"TexCoord7", Kind::kChannelName, 12, kBinding},
    {"ATTR0", Kind::kChannelName, 13, kBinding},
    {"ATTR1", Kind::kChannelName, 14, kBinding},
    {"ATTR2", Kind::kChannelName, 15, kBinding},
    {"ATTR3", Kind::kChannelName, 16, kBinding},
    {"ATTR4", Kind::kChannelName, 17, kBinding},
    {"ATTR5", Kind::kChannelName, 18, kBinding},
    {"ATTR6", Kind::kChannelName, 19, kBinding},
    {"ATTR7", Kind::kChannelName, 20, kBinding},
    {"ATTR8", Kind::kChannelName, 21, kBinding},
    {"ATTR9", Kind::kChannelName, 22, kBinding},
    {"ATTR10", Kind::kChannelName, 23, kBinding},
    {"ATTR11", Kind::kChannelName, 24, kBinding},
    {"ATTR12", Kind::kChannelName, 25, kBinding},
    {"ATTR13", Kind::kChannelName, 26, kBinding},
    {"ATTR14", Kind::kChannelName, 27, kBinding},
    {"ATTR15", Kind::kChannelName, 28, kBinding},

    {"#LINE", Kind::kLineDirective, 0, kCommon},
};

// Touches only A to Z and ignores the locale; bytes above 127 come back unchanged. Matching that
// is not done on folded chunks relies on it.
constexpr unsigned char Lower(char c)
{
    return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}

// Character classes by table: the scanner asks for every byte of the text.
enum CharClass : uint8_t
{
    kIdentifierStart = 1,
    kIdentifierChar = 2,
};

constexpr std::array<uint8_t, 256> MakeCharClasses()
{
    // The '#' counts as an identifier character so that #LINE is scanned and looked up like any
    // other word. Digits may continue an identifier but not start one, which is why "2D" and "3D"
    // are not plain words and take the slower route.
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || c == '_' || c == '#')
            classes[c] |= kIdentifierStart | kIdentifierChar;
        if (digit)
            classes[c] |= kIdentifierChar;
    }
    return classes;
}

constexpr std::array<uint8_t, 256> kCharClasses = MakeCharClasses();

// What a token's first byte says about it: which rules can match there.
enum class FirstByte : uint8_t
{
    kOther,
    kBlank,
    kLineBreak,
    kSlash,
    kWord,
    kNumber,
    kQuote,
    kBracket,
    // Per context (see MirolexKeywordIndex::GetFirstBytes): an identifier
    // that a keyword with other characters may extend; a byte where every
    // rule has to be tried; the contexts that print what they do not know.
    kWordOrLonger,
    kEveryRule,
    kEcho,
};

constexpr std::array<FirstByte, 256> MakeFirstBytes()
{
    // Bytes not set here stay kOther and become single character tokens. The last three values of
    // FirstByte do not occur in this table; the index puts them into its copies for each context.
    std::array<FirstByte, 256> first{};
    for (int c = 0; c < 256; ++c)
    {
        if ((kCharClasses[c] & kIdentifierStart) != 0)
            first[c] = FirstByte::kWord;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            first[c] = FirstByte::kNumber;
    }
    first[' '] = FirstByte::kBlank;
    first['\t'] = FirstByte::kBlank;
    first['\r'] = FirstByte::kLineBreak;
    first['\n'] = FirstByte::kLineBreak;
    first['/'] = FirstByte::kSlash;
    first['"'] = FirstByte::kQuote;
    first['['] = FirstByte::kBracket;
    return first;
}

constexpr std::array<FirstByte, 256> kFirstBytes = MakeFirstBytes();

constexpr bool IsIdentifierStart(char c)
{
    return (kCharClasses[static_cast<unsigned char>(c)] & kIdentifierStart) != 0;
}

constexpr bool IsIdentifierChar(char c)
{
    return (kCharClasses[static_cast<unsigned char>(c)] & kIdentifierChar) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The characters a number can start with.
bool IsNumberStart(char c)
{
    return IsDigit(c) || c == '-' || c == '.';
}

// Made of identifier characters only, starting as identifiers do.
constexpr bool IsPlainWord(std::string_view spelling)
{
    // Needs a spelling of at least one character.
    if (!IsIdentifierStart(spelling[0]))
        return false;
    for (char c : spelling)
    {
        if (!IsIdentifierChar(c))
            return false;
    }
    return true;
}

// The longest plain keyword.
constexpr size_t kLongestPlainWord = []
{
    // With the present table this gives 21, from OneMinusConstantColor. Longer identifiers are
    // turned away before any hashing, and the chunk count of the index has to cover this length.
    size_t longest = 0;
    for (const Keyword& keyword : kKeywords)
        longest = IsPlainWord(keyword.spelling) ? std::max(longest, keyword.spelling.size()) : longest;
    return longest;
}();

} // namespace

// The keywords of each context. Words made of identifier characters are
// found by their folded spelling in a hash table (an identifier can only be
// beaten by a keyword of its own length, or by a longer one with other
// characters, which are few and listed apart); every keyword is also
// bucketed by context and lower-case first letter for the places where the
// word length is not known.
class MirolexKeywordIndex
{
public:
    // Fills the index in three passes. The order matters for the last one: it asks HasOtherWords,
    // which reads the bits the first pass sets. Nothing changes after construction, so lookups are
    // const.
    MirolexKeywordIndex()
    {
        for (size_t context = 0; context < static_cast<size_t>(Context::kCount); ++context)
        {
            for (const Keyword& keyword : kKeywords)
            {
                if (((keyword.contexts >> context) & 1u) == 0)
                    continue;
                const unsigned char first = Lower(keyword.spelling[0]);
                // Entries are pushed in table order, and Match keeps the first of equal length, so
                // this order is what settles ties.
                m_Buckets[context][first].push_back(&keyword);
                if (!IsPlainWord(keyword.spelling))
                {
                    m_OtherWords[context].push_back({&keyword, first});
                    // One bit per byte value, 64 to a word: 'p' is 112, so it is bit 48 of word 1.
                    // Both letter cases are entered so that the test can use the raw byte of the
                    // text without folding it.
                    for (const unsigned char letter : {first, static_cast<unsigned char>(ToUpperChar(first))})
                        m_OtherFirstBytes[context][letter / 64] |= uint64_t{1} << (letter % 64);
                }
            }
        }
        for (const Keyword& keyword : kKeywords)
        {
            if (IsPlainWord(keyword.spelling))
                AddPlainWord(keyword);
        }
        for (size_t context = 0; context < static_cast<size_t>(Context::kCount); ++context)
        {
            // Starts from the context-free table and raises an entry only where this context needs
            // more care. In the texture context 'P' becomes kWordOrLonger because of "Previous
            // Alpha", and '2' becomes kEveryRule because "2D" competes with a number.
            std::array<FirstByte, 256>& firstBytes = m_FirstBytes[context];
            for (size_t byte = 0; byte < 256; ++byte)
            {
                FirstByte& first = firstBytes[byte];
                first = kFirstBytes[byte];
                // Covers blanks, line breaks and slashes as well, so in these two contexts they
                // are not skipped as white space or comments but go to ReadEchoed like other text.
                if (context == static_cast<size_t>(Context::kDepthWrite) ||
                    context == static_cast<size_t>(Context::kColorMaterial))
                    first = FirstByte::kEcho;
                else if (!HasOtherWords(static_cast<Context>(context), static_cast<unsigned char>(byte)))
                    continue;
                else if (first == FirstByte::kWord)
                    first = FirstByte::kWordOrLonger;
                else if (first != FirstByte::kBlank && first != FirstByte::kLineBreak && first != FirstByte::kSlash)
                    first = FirstByte::kEveryRule;
            }
        }
        // Has to follow the loop, which would overwrite it. At these bytes a mask run competes
        // with an identifier or a number: "RGBA" is four long as either and "0" is one long as
        // either, and only ReadByEveryRule weighs them against each other.
        for (const char c : std::string_view("RGBArgba0"))
            m_FirstBytes[static_cast<size_t>(Context::kColorMask)][static_cast<unsigned char>(c)] =
                FirstByte::kEveryRule;
    }

    // The longest keyword at the start of text, the earlier one of equal length.
    const Keyword* Match(Context context, std::string_view text) const
    {
        // The text must not be empty. The match asks for no word boundary after the keyword,
        // unlike FindPlainWord, which compares whole identifiers.
        const Keyword* best = nullptr;
        for (const Keyword* keyword : m_Buckets[static_cast<size_t>(context)][Lower(text[0])])
        {
            // The length test comes before the comparison because StartsWithFolded reads as many
            // bytes of text as the spelling has.
            if (keyword->spelling.size() > text.size() ||
                (best != nullptr && keyword->spelling.size() <= best->spelling.size()))
                continue;
            if (StartsWithFolded(text, keyword->spelling))
                best = keyword;
        }
        return best;
    }

    // The same answer as Match when the identifier at the start of text
    // (possibly none) is wordLength long: keywords that would lose to the
    // identifier are never tried.
    const Keyword* MatchAtWord(Context context, std::string_view text, size_t wordLength) const
    {
        // A plain keyword can only tie with the identifier if it is the identifier, so one hash
        // lookup replaces the bucket walk. For "Texture Alpha" this finds "Texture" with length 7,
        // and the next step replaces it with the keyword of length 13.
        const Keyword* best = wordLength > 0 ? FindPlainWord(context, text.data(), wordLength, text.size()) : nullptr;
        return MatchOtherWord(context, text, wordLength, best);
    }

    // Whether a keyword with other characters than an identifier's may start
    // with this byte.
    bool HasOtherWords(Context context, unsigned char byte) const
    {
        return ((m_OtherFirstBytes[static_cast<size_t>(context)][byte / 64] >> (byte % 64)) & 1u) != 0;
    }

    // The longest keyword with other characters at the start of text that is
    // not shorter than wordLength and longer than best; else best.
    const Keyword* MatchOtherWord(Context context, std::string_view text, size_t wordLength, const Keyword* best) const
    {
        const unsigned char byte = static_cast<unsigned char>(text[0]);
        // One bit test turns away nearly all bytes before the list is walked.
        if (!HasOtherWords(context, byte))
            return best;
        const unsigned char first = Lower(text[0]);
        for (const OtherWord& other : m_OtherWords[static_cast<size_t>(context)])
        {
            if (other.first != first)
                continue;
            const Keyword* keyword = other.keyword;
            const size_t length = keyword->spelling.size();
            // Strictly longer than best, so that the earlier entry of equal length stays, as in
            // Match.
            if (length > text.size() || length < wordLength || (best != nullptr && length <= best->spelling.size()))
                continue;
            if (StartsWithFolded(text, keyword->spelling))
                best = keyword;
        }
        return best;
    }

    // What a first byte says in a context: where a keyword with other
    // characters may start, at an identifier it may extend it, elsewhere
    // every rule is tried, as at the start of a colour mask run.
    const FirstByte* GetFirstBytes(Context context) const { return m_FirstBytes[static_cast<size_t>(context)].data(); }

    // The keyword of the context spelled as the identifier word[0, length)
    // (any letter case), or null. available: the bytes readable from word
    // on, at least length.
    inline __attribute__((always_inline)) const Keyword* FindPlainWord(Context context, const char* word, size_t length,
                                                                       size_t available) const
    {
        // Expects a length of at least one; with zero there would be no last chunk to mask. Both
        // callers make sure of it: MatchAtWord tests for zero and Read passes a word that has its
        // first character.
        if (length > kMaxPlainLength)
            return nullptr;
        PlainChunks chunks;
        if (length <= 8 && available >= 8)
        {
            // Most words: one chunk, read where the word is.
            uint64_t chunk;
            std::memcpy(&chunk, word, 8);
            // The eight bytes may run on into the text after the word, so the mask cuts them off.
            // For "Pass {" and what follows, length 4 keeps the bytes of "pass" and clears the
            // brace and the rest, which gives the same chunk AddPlainWord stored.
            chunks = {(chunk | 0x2020202020202020u) & KeepMask(length), 0, 0};
        }
        else
        {
            FoldChunks(word, length, available, chunks);
        }
        // Folded characters are never zero, so equal chunks are equal words.
        for (size_t i = Slot(chunks, length);; i = (i + 1) % kSlotCount)
        {
            const PlainSlot& slot = m_Plain[i];
            if (slot.chunks[0] == chunks[0] && slot.chunks[1] == chunks[1] && slot.chunks[2] == chunks[2])
            {
                // A known spelling can still be no keyword here: "Lerp" has a slot, but outside
                // the texture context its index is 0 and the caller sees an identifier.
                const uint8_t index = slot.byContext[static_cast<size_t>(context)];
                return index != 0 ? &kKeywords[index - 1] : nullptr;
            }
            // The first chunk alone tells a free slot, since a stored word has at least one
            // character and no folded character is zero.
            if (slot.chunks[0] == 0)
                return nullptr;
        }
    }

private:
    static constexpr size_t kChunkCount = 3;
    static constexpr size_t kMaxPlainLength = kLongestPlainWord;
    // A power of two that matches the nine bits Slot keeps. If it changes, the shift in Slot has
    // to change with it, and it must stay above the number of distinct plain spellings or probing
    // for an unknown word would not end.
    static constexpr size_t kSlotCount = 512;

    static_assert(kMaxPlainLength <= kChunkCount * 8, "a plain keyword fits the chunks");
    // One byte holds the index plus one, and zero is taken for "none".
    static_assert(std::size(kKeywords) < 255, "keyword indices are bytes");

    // A word's folded spelling, eight bytes at a time, zero after its end.
    using PlainChunks = std::array<uint64_t, kChunkCount>;

    // One folded spelling (all zero in a free slot) and, per context, the
    // first keyword spelled so that the context knows (its index in the
    // table plus one; 0 none). Every word of the text probes here.
    struct PlainSlot
    {
        PlainChunks chunks = {};
        uint8_t byContext[static_cast<size_t>(Context::kCount)] = {};
    };

    // Folds the letter case of identifier characters without a branch:
    // setting bit 5 lowers A-Z, keeps a-z, digits and '#', and moves '_' to
    // 0x7F, which no other identifier character reaches. Two identifiers are
    // equal without regard to case exactly when their folds are, and no
    // folded character is zero.
    static void FoldChunks(const char* word, size_t length, size_t available, PlainChunks& out)
    {
        out = {};
        // Rounded up: a word of 10 characters takes two chunks, and the third stays zero, which
        // lets words of different lengths be compared chunk by chunk.
        const size_t count = (length + 7) / 8;
        // Reading whole chunks in place is allowed only if they lie inside the text. Near its end
        // a short word would be read past the last byte, so the copy below is used instead.
        if (available >= count * 8)
        {
            // Whole chunks can be read where the word is.
            for (size_t i = 0; i < count; ++i)
                std::memcpy(&out[i], word + i * 8, 8);
        }
        else
        {
            char bytes[kChunkCount * 8] = {};
            for (size_t i = 0; i < length; ++i)
                bytes[i] = word[i];
            std::memcpy(out.data(), bytes, sizeof(bytes));
        }
        // This also turns zero bytes after a copied word into 0x20, so the mask in the next step
        // is needed on both paths, not only after reading in place.
        for (size_t i = 0; i < count; ++i)
            out[i] |= 0x2020202020202020u;
        out[count - 1] &= KeepMask(length);
    }

    // The bytes of a word's last chunk that are the word's own.
    static uint64_t KeepMask(size_t length)
    {
        // A tail of zero means the last chunk is full. Without the early return the shift would be
        // by zero and the mask come out empty, losing the final eight characters of words such as
        // "Category".
        const size_t tail = length % 8;
        if (tail == 0)
            return ~uint64_t{0};
        // The word's first character sits in the low byte on little-endian machines and in the
        // high byte on big-endian ones. For length 10 the tail is 2, so the low or the high 16
        // bits are kept.
        return std::endian::native == std::endian::little ? (uint64_t{1} << (8 * tail)) - 1
                                                          : ~(~uint64_t{0} >> (8 * tail));
    }

    // Of the length and the first sixteen characters: the keywords that
    // share those are few.
    static size_t Slot(const PlainChunks& chunks, size_t length)
    {
        // The third chunk is left out, so OneMinusConstantColor and OneMinusConstantAlpha, both 21
        // long with the same first sixteen characters, start at the same slot. Probing and the
        // full comparison tell them apart.
        const uint64_t hash = ((chunks[0] ^ length) * 0x9E3779B97F4A7C15u) ^ (chunks[1] * 0xC2B2AE3D27D4EB4Fu);
        // The shift leaves nine bits, a value from 0 to 511, so with 512 slots the remainder
        // changes nothing.
        return static_cast<size_t>(hash >> 55) % kSlotCount;
    }

    void AddPlainWord(const Keyword& keyword)
    {
        // The keyword must be an element of kKeywords itself, not a copy, because its index is
        // worked out from its address.
        const size_t length = keyword.spelling.size();
        PlainChunks chunks;
        // The length is also passed as the bytes available, so that nothing beyond the spelling is
        // read.
        FoldChunks(keyword.spelling.data(), length, length, chunks);
        for (size_t i = Slot(chunks, length);; i = (i + 1) % kSlotCount)
        {
            PlainSlot& slot = m_Plain[i];
            // Claiming a free slot makes the comparison below succeed at once, so new and repeated
            // spellings share one path. The three entries for "Off" end in one slot, each serving
            // its own contexts.
            if (slot.chunks[0] == 0)
                slot.chunks = chunks;
            if (slot.chunks == chunks)
            {
                // Table order decides between keywords of one spelling.
                for (size_t context = 0; context < static_cast<size_t>(Context::kCount); ++context)
                {
                    // A context that already has an entry keeps it, which makes the earlier
                    // keyword win just as Match does.
                    if (slot.byContext[context] == 0 && ((keyword.contexts >> context) & 1u) != 0)
                        slot.byContext[context] = static_cast<uint8_t>(&keyword - kKeywords + 1);
                }
                return;
            }
        }
    }

    static bool StartsWithFolded(std::string_view text, std::string_view spelling)
    {
        // Begins at 1 because the callers have already matched the first character, through the
        // bucket or OtherWord::first. They also guarantee that text is at least as long as
        // spelling. Lower is used rather than setting bit 5, which is exact only for identifier
        // characters: here it would make a zero byte equal to the space in "Previous Alpha".
        for (size_t i = 1; i < spelling.size(); ++i)
        {
            if (Lower(text[i]) != Lower(spelling[i]))
                return false;
        }
        return true;
    }

    using Buckets = std::array<std::vector<const Keyword*>, 256>;
    // The stored pointers lead into the constant table, which outlives the index.
    Buckets m_Buckets[static_cast<size_t>(Context::kCount)];
    // The few keywords with other characters, per context in table order,
    // and the bytes they can start with (either letter case).
    struct OtherWord
    {
        const Keyword* keyword;
        // Its first character in lower case.
        unsigned char first;
    };
    std::vector<OtherWord> m_OtherWords[static_cast<size_t>(Context::kCount)];
    std::array<uint64_t, 4> m_OtherFirstBytes[static_cast<size_t>(Context::kCount)] = {};
    // One table per context, so that Read needs a single lookup per byte to choose its path.
    std::array<FirstByte, 256> m_FirstBytes[static_cast<size_t>(Context::kCount)] = {};
    std::array<PlainSlot, kSlotCount> m_Plain;
};

namespace
{
const MirolexKeywordIndex& GetKeywordIndex()
{
    // Built at the first use and then shared by the scanners. The language guarantees that it is
    // constructed once even if two threads arrive together.
    static const MirolexKeywordIndex index;
    return index;
}

inline __attribute__((always_inline)) size_t IdentifierLength(std::string_view text, size_t start)
{
    // A start at or past the end is allowed and gives 0, so callers can ask about the character
    // after a '[' without checking that there is one.
    if (start >= text.size() || !IsIdentifierStart(text[start]))
        return 0;
    size_t end = start + 1;
    while (end < text.size() && IsIdentifierChar(text[end]))
        ++end;
    return end - start;
}

// An optional minus, then digits with an optional point and more digits, or
// a point and digits. No exponent.
size_t NumberLength(std::string_view text)
{
    // Returns 0 where there is no number. "-.5" gives 3, "1." gives 2 with the point included, and
    // "-", "." and "-." give 0. In "1e5" only the "1" belongs to the number; "e5" is left for the
    // next token.
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const size_t integerStart = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    const bool hasInteger = i > integerStart;
    if (i < text.size() && text[i] == '.')
    {
        const size_t fractionStart = i + 1;
        size_t end = fractionStart;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
        // Reached only with a point in the text; a point with digits on neither side is no number.
        if (hasInteger || end > fractionStart)
            return end;
    }
    return hasInteger ? i : 0;
}

// A spelling NumberLength accepted. Up to nine digits with at most eight
// after the point, the digits as an integer over a power of ten is exact in
// a double and correctly rounded by the division; rounding that on to a
// float gives what a direct rounding gives, because such a quotient never
// lies close enough to a point halfway between two floats to be moved onto
// it. Longer numbers go through strtof.
float ParseNumber(std::string_view spelling)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const bool negative = !spelling.empty() && spelling[0] == '-';
    uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool afterPoint = false;
    // Stops once a tenth digit is in, which is enough to know that the short way is closed and
    // keeps the mantissa far from overflow. Leading zeros count as digits too.
    for (size_t i = negative ? 1 : 0; i < spelling.size() && digits <= 9; ++i)
    {
        if (spelling[i] == '.')
        {
            afterPoint = true;
            continue;
        }
        mantissa = mantissa * 10 + static_cast<uint64_t>(spelling[i] - '0');
        ++digits;
        fractionDigits += afterPoint ? 1 : 0;
    }
    // Both limits are needed: ".123456789" has nine digits, but all nine stand after the point and
    // the table of powers ends at 1e8, so it goes to strtof.
    if (digits <= 9 && fractionDigits <= 8)
    {
        // For "-12.5" the mantissa is 125 with one digit after the point; 125 / 10 is 12.5, and
        // the sign is put on last.
        const double value = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
        return static_cast<float>(negative ? -value : value);
    }

    // strtof needs a terminated copy; numbers are short but need not be.
    char buffer[64];
    // Strictly smaller, so that the terminating zero still fits after up to 63 characters.
    if (spelling.size() < sizeof(buffer))
    {
        spelling.copy(buffer, spelling.size());
        buffer[spelling.size()] = '\0';
        return std::strtof(buffer, nullptr);
    }
    const std::string copy(spelling);
    return std::strtof(copy.c_str(), nullptr);
}

size_t ColorMaskLength(std::string_view text)
{
    // The length of the run of R, G, B, A and 0 in either letter case; it may be 0. Order and
    // repetition do not matter here or in ColorMaskValue.
    size_t i = 0;
    while (i < text.size())
    {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        if (c != 'R' && c != 'G' && c != 'B' && c != 'A' && c != '0')
            break;
        ++i;
    }
    return i;
}

int ColorMaskValue(std::string_view run)
{
    // "RGB" gives 8 + 4 + 2 = 14 and "RGBA" gives 15. A repeated letter sets its bit again without
    // effect, and '0' sets none, so "0" alone is the empty mask.
    int mask = 0;
    for (char c : run)
    {
        switch (std::toupper(static_cast<unsigned char>(c)))
        {
        case 'R':
            mask |= 8;
            break;
        case 'G':
            mask |= 4;
            break;
        case 'B':
            mask |= 2;
            break;
        case 'A':
            mask |= 1;
            break;
        default:
            break;
        }
    }
    return mask;
}

// The tokens after which the main context gives way to another.
bool EntersContext(Kind kind)
{
    // Has to list the same kinds as the first switch of EnterContextAfter. AfterToken asks this
    // function first in the main context, so a kind added only there would not change the context
    // after a main command.
    switch (kind)
    {
    case Kind::kAlphaTest:
    case Kind::kZTest:
    case Kind::kColorMask:
    case Kind::kZWrite:
    case Kind::kColorMaterial:
    case Kind::kFog:
    case Kind::kSetTexture:
    case Kind::kTextureKind:
    case Kind::kTexGen:
    case Kind::kMatrix:
    case Kind::kBind:
        return true;
    default:
        return false;
    }
}

} // namespace

// Keeps a view of the text without copying it, so the text has to outlive the scanner.
MirolexScanner::MirolexScanner(std::string_view text)
    : m_Text(text)
    , m_Keywords(&GetKeywordIndex())
{
}

// Must be called with the position on a '\r' or '\n'. Either two-character pair counts as one
// break, while "\n\n" is two. The line number is left to the caller.
void MirolexScanner::SkipLineBreak()
{
    const char first = m_Text[m_Position++];
    if (m_Position < m_Text.size())
    {
        const char second = m_Text[m_Position];
        if ((first == '\r' && second == '\n') || (first == '\n' && second == '\r'))
            ++m_Position;
    }
}

// Refuses to step past INT_MAX instead of overflowing. A short text can get there: a #LINE
// directive may set the line to INT_MAX itself, and the next line break then fails here.
bool MirolexScanner::CountLine()
{
    if (m_Line == INT_MAX)
        return false;
    ++m_Line;
    return true;
}

// Turns the token into an error and moves to the end of the text, so that a further Read finds
// nothing more to scan.
void MirolexScanner::RefuseLineNumber(MirolexToken& token)
{
    token = MirolexToken{};
    token.kind = Kind::kLineNumberOutOfRange;
    token.spelling = "#LINE";
    m_Position = m_Text.size();
}

// Expects the position on a '/' that is followed by '/' or '*'. The result is a status and not a
// token: kEnd means the comment was passed, the two other kinds are errors Read turns into a
// token.
MirolexTokenKind MirolexScanner::SkipComment()
{
    const bool block = m_Text[m_Position + 1] == '*';
    m_Position += 2;
    if (!block)
    {
        // Stops in front of the line break and leaves it to Read, which counts it.
        while (m_Position < m_Text.size() && m_Text[m_Position] != '\n' && m_Text[m_Position] != '\r')
            ++m_Position;
        return Kind::kEnd;
    }
    while (m_Position < m_Text.size())
    {
        const char inside = m_Text[m_Position];
        if (inside == '*' && m_Position + 1 < m_Text.size() && m_Text[m_Position + 1] == '/')
        {
            m_Position += 2;
            return Kind::kEnd;
        }
        if (inside == '\r' || inside == '\n')
        {
            // Line breaks inside a block comment are counted here, since Read does not see them.
            SkipLineBreak();
            if (!CountLine())
                return Kind::kLineNumberOutOfRange;
        }
        else
        {
            ++m_Position;
        }
    }
    return Kind::kUnclosedComment;
}

// Runs with the position just behind the #LINE word. It consumes the blanks, the digits and the
// one character or line break that ends them. Without digits the line becomes 0.
bool MirolexScanner::ReadLineDirective()
{
    int64_t line = 0;
    int digits = 0;
    while (m_Position < m_Text.size())
    {
        const char c = m_Text[m_Position];
        if (c == ' ' || c == '\t')
        {
            ++m_Position;
        }
        else if (IsDigit(c))
        {
            // Up to 255 digits are read; the value saturates past the int
            // range.
            if (digits < 255)
                line = std::min<int64_t>(line * 10 + (c - '0'), int64_t{INT_MAX} + 1);
            ++digits;
            ++m_Position;
        }
        else
        {
            if (c == '\r' || c == '\n')
                SkipLineBreak();
            else
                ++m_Position;
            break;
        }
    }
    // INT_MAX + 1 is where the value was clamped, so it stands for any larger number. Clamping at
    // each digit also keeps the multiplication by ten well inside 64 bits.
    if (line > INT_MAX)
        return false;
    m_Line = static_cast<int>(line);
    return true;
}

// Sends text that forms no token to the console and steps over it, so the parser does not see it.
void MirolexScanner::EchoSkipped(size_t length)
{
    WriteToConsole(m_Text.substr(m_Position, length));
    m_Position += length;
}

// The state machine of the scanner. The first switch starts a context after a command, mostly
// whatever the current one is; the second ends the current context when the token it waits for
// arrives. Other tokens leave the context alone, so a property reference after ZTest does not end
// the depth test context.
void MirolexScanner::EnterContextAfter(const MirolexToken& token)
{
    switch (token.kind)
    {
    case Kind::kAlphaTest:
        m_Context = Context::kAlphaTest;
        return;
    case Kind::kZTest:
        m_Context = Context::kDepthTest;
        return;
    case Kind::kColorMask:
        m_Context = Context::kColorMask;
        return;
    case Kind::kZWrite:
        m_Context = Context::kDepthWrite;
        return;
    case Kind::kColorMaterial:
        m_Context = Context::kColorMaterial;
        return;
    case Kind::kFog:
        m_Context = Context::kFog;
        return;
    case Kind::kSetTexture:
    case Kind::kTextureKind:
        m_Context = Context::kTexture;
        return;
    case Kind::kTexGen:
        m_Context = Context::kTexGen;
        return;
    case Kind::kMatrix:
        // A matrix can stand in a texture block or among the main commands, and the way back has
        // to be remembered across the argument and the body.
        m_MatrixReturn = m_Context == Context::kTexture ? Context::kTexture : Context::kMain;
        m_Context = Context::kMatrixArgument;
        return;
    case Kind::kBind:
        // In a texture block Bind is a keyword too, but there the context must stay, or the
        // block's other words would no longer be known.
        if (m_Context == Context::kMain)
            m_Context = Context::kBinding;
        return;
    default:
        break;
    }

    const bool closingBrace = token.kind == Kind::kChar && token.value == '}';
    switch (m_Context)
    {
    // "Off" is a kFalse token here and not a compare word, so both kinds have to end the context.
    case Context::kAlphaTest:
        if (token.kind == Kind::kCompareWord || token.kind == Kind::kFalse)
            m_Context = Context::kMain;
        break;
    // Here "True" and "False" are compare words themselves, so one kind is enough.
    case Context::kDepthTest:
        if (token.kind == Kind::kCompareWord)
            m_Context = Context::kMain;
        break;
    case Context::kColorMask:
        if (token.kind == Kind::kColorMaskRun)
            m_Context = Context::kMain;
        break;
    case Context::kDepthWrite:
    case Context::kColorMaterial:
        if (token.kind == Kind::kDepthWriteValue || token.kind == Kind::kColorMaterialValue)
            m_Context = Context::kMain;
        break;
    // Ended by the first closing brace read in the context itself. The brace of a matrix body does
    // not count, as it is read in kMatrixBody and leads back here.
    case Context::kFog:
    case Context::kTexture:
        if (closingBrace)
            m_Context = Context::kMain;
        break;
    // TexGen is a keyword only in the texture context, so there is just one place to return to.
    case Context::kTexGen:
        if (token.kind == Kind::kTexGenValue)
            m_Context = Context::kTexture;
        break;
    // Either a '{' opens a matrix written out in the text, or a property reference is the whole
    // argument and ends it at once.
    case Context::kMatrixArgument:
        if (token.kind == Kind::kChar && token.value == '{')
            m_Context = Context::kMatrixBody;
        else if (token.kind == Kind::kPropertyRef)
            m_Context = m_MatrixReturn;
        break;
    case Context::kMatrixBody:
        if (closingBrace)
            m_Context = m_MatrixReturn;
        break;
    case Context::kBinding:
        if (token.kind == Kind::kChannelName)
            m_Context = Context::kMain;
        break;
    default:
        break;
    }
}

// Does one step: either reads the keyword at the position and returns true, or prints the text up
// to the next keyword and returns false. After ZWrite in "ZWrite On" the first call prints the
// blank and the second returns "On".
bool MirolexScanner::ReadEchoed(MirolexToken& token)
{
    const MirolexKeywordIndex& keywords = *m_Keywords;
    const Keyword* keyword = keywords.Match(m_Context, m_Text.substr(m_Position));
    if (keyword == nullptr)
    {
        // Starts at 1 because the current byte is known to begin no keyword. Every failed call
        // thus moves forward, which ends the loop in ReadInEchoContext.
        size_t length = 1;
        while (m_Position + length < m_Text.size() &&
               keywords.Match(m_Context, m_Text.substr(m_Position + length)) == nullptr)
            ++length;
        EchoSkipped(length);
        return false;
    }
    token.kind = keyword->kind;
    token.value = keyword->value;
    token.spelling = m_Text.substr(m_Position, keyword->spelling.size());
    m_Position += keyword->spelling.size();
    return true;
}

// Returns false only after a line directive was carried out; the token is then empty and the
// caller goes on scanning. Otherwise the token is complete and the position is behind it. There
// must be at least one byte left.
bool MirolexScanner::ReadByEveryRule(MirolexToken& token)
{
    const std::string_view rest = m_Text.substr(m_Position);
    const char c = rest[0];
    // A keyword shorter than the identifier here loses to it, so only the
    // keywords at least that long are tried.
    const size_t identifier = IdentifierLength(rest, 0);
    const Keyword* keyword = m_Keywords->MatchAtWord(m_Context, rest, identifier);

    // Every rule that matches here; the longest wins, the first listed on a tie.
    size_t length = 0;
    // For "2D" in the main context the keyword is 2 long and the number "2" only 1, so the keyword
    // stays. For "2.5" no keyword matches and the number wins with 3.
    if (keyword != nullptr)
    {
        length = keyword->spelling.size();
        token.kind = keyword->kind;
        token.value = keyword->value;
    }
    if (m_Context == Context::kColorMask)
    {
        const size_t run = ColorMaskLength(rest);
        // Longer than the keyword only. Because the run is tried before the number and the
        // identifier, "RGBA" is a mask, but in "RGBX" the run of 3 later loses to the identifier
        // of 4.
        if (run > length)
        {
            length = run;
            token.kind = Kind::kColorMaskRun;
            token.value = ColorMaskValue(rest.substr(0, run));
        }
    }
    if (c == '[')
    {
        const size_t name = IdentifierLength(rest, 1);
        // The bracket, the name and the closing bracket must touch; the length is the name plus
        // the two brackets.
        if (name > 0 && name + 1 < rest.size() && rest[name + 1] == ']' && name + 2 > length)
        {
            length = name + 2;
            token.kind = Kind::kPropertyRef;
            token.text = rest.substr(1, name);
        }
    }
    const size_t number = IsNumberStart(c) ? NumberLength(rest) : 0;
    if (number > length)
    {
        length = number;
        token.kind = Kind::kNumber;
        token.number = ParseNumber(rest.substr(0, number));
    }
    // A keyword or mask run of the same length has already been taken, so an identifier is what
    // remains when neither covers the whole word.
    if (identifier > length)
    {
        length = identifier;
        token.kind = Kind::kIdentifier;
        token.text = rest.substr(0, identifier);
    }
    if (c == '"')
    {
        const size_t close = rest.find('"', 1);
        // The string ends at the next quote, with no escape characters. Without a closing quote
        // this rule does not match and the quote becomes a single character.
        if (close != std::string_view::npos && close + 1 > length)
        {
            length = close + 1;
            token.kind = Kind::kString;
            token.text = rest.substr(1, close - 1);
        }
    }
    // The fallback that makes every byte readable: a single character token always moves the
    // position on, so scanning cannot stall.
    if (length == 0)
    {
        length = 1;
        token.kind = Kind::kChar;
        token.value = static_cast<unsigned char>(c);
    }
    token.spelling = rest.substr(0, length);
    m_Position += length;
    if (token.kind != Kind::kLineDirective)
        return true;
    if (!ReadLineDirective())
    {
        RefuseLineNumber(token);
        return true;
    }
    // The directive itself is not a token, so its kind and spelling must not stay behind for the
    // next one.
    token = MirolexToken{};
    return false;
}

// Most tokens are read in the main context and leave it as it is.
inline void MirolexScanner::AfterToken(const MirolexToken& token)
{
    // In the main context the second switch of EnterContextAfter has no case, so for other kinds
    // the call would do nothing and is saved.
    if (m_Context != Context::kMain || EntersContext(token.kind))
        EnterContextAfter(token);
}

void MirolexScanner::ReadInEchoContext(MirolexToken& token)
{
    // If the text ends without a value, the rest has been printed and the token is left as Read
    // reset it, which is also what the end of the text looks like.
    while (m_Position < m_Text.size())
    {
        if (ReadEchoed(token))
        {
            AfterToken(token);
            return;
        }
    }
}

void MirolexScanner::Read(MirolexToken& token)
{
    // Resetting first means that reaching the end needs no further work: the empty token is the
    // answer.
    token = MirolexToken{};
    const MirolexKeywordIndex& keywords = *m_Keywords;
    // Can be fetched once, because the context changes only in AfterToken, after which this call
    // returns.
    const FirstByte* const firstBytes = keywords.GetFirstBytes(m_Context);
    const char* const text = m_Text.data();
    const size_t size = m_Text.size();
    // Kept in a local: the token's stores could otherwise alias it.
    size_t start = m_Position;
    while (true)
    {
        // Indentation comes in runs.
        while (start < size && firstBytes[static_cast<unsigned char>(text[start])] == FirstByte::kBlank)
            ++start;
        if (start >= size)
        {
            // The local position must be stored before each return and before calling a helper
            // that works on m_Position, and loaded again if scanning goes on after the helper.
            m_Position = start;
            return;
        }
        const unsigned char c = static_cast<unsigned char>(text[start]);
        FirstByte first = firstBytes[c];
        if (first == FirstByte::kLineBreak)
        {
            // Does on the local position what SkipLineBreak does on the member: "\r\n" moves by 2
            // and counts one line, and a break at the very end of the text is not read past.
            const char second = start + 1 < size ? text[start + 1] : '\0';
            start += (c == '\r' && second == '\n') || (c == '\n' && second == '\r') ? 2 : 1;
            if (!CountLine())
            {
                RefuseLineNumber(token);
                return;
            }
            continue;
        }
        if (first == FirstByte::kSlash)
        {
            if (start + 1 < size && (text[start + 1] == '/' || text[start + 1] == '*'))
            {
                m_Position = start;
                const Kind ending = SkipComment();
                if (ending == Kind::kLineNumberOutOfRange)
                {
                    RefuseLineNumber(token);
                    return;
                }
                if (ending == Kind::kUnclosedComment)
                {
                    // The token shows just the two opening characters, not the rest of the text
                    // that was searched for the end.
                    token.kind = Kind::kUnclosedComment;
                    token.spelling = m_Text.substr(start, 2);
                    return;
                }
                start = m_Position;
                continue;
            }
            // This check is made here because the table keeps kSlash even where a keyword may
            // start with a slash. Otherwise the slash falls through to the default case as a
            // character.
            if (keywords.HasOtherWords(m_Context, c))
                first = FirstByte::kEveryRule;
        }
        if (first == FirstByte::kEcho)
        {
            m_Position = start;
            ReadInEchoContext(token);
            return;
        }
        if (first == FirstByte::kEveryRule)
        {
            m_Position = start;
            if (!ReadByEveryRule(token))
            {
                start = m_Position;
                continue;
            }
            AfterToken(token);
            return;
        }

        // Only the rules this first byte can start are tried.
        size_t end = start + 1;
        // From here on end is one past the start, which already fits a single character token; the
        // other cases move it.
        switch (first)
        {
        case FirstByte::kWord:
        case FirstByte::kWordOrLonger:
        {
            // The whole identifier is taken before the lookup, so "Passes" is an identifier and
            // not "Pass" followed by more.
            while (end < size && IsIdentifierChar(text[end]))
                ++end;
            const Keyword* keyword = keywords.FindPlainWord(m_Context, text + start, end - start, size - start);
            if (first == FirstByte::kWordOrLonger)
            {
                // Such a keyword holds a character no identifier has, so one
                // that matches here is longer than the identifier.
                const Keyword* other = keywords.MatchOtherWord(m_Context, m_Text.substr(start), end - start, nullptr);
                if (other != nullptr)
                {
                    // The spelling is compared byte for byte, so "Texture Alpha" needs exactly one
                    // space. With two spaces the result is "Texture" and then the identifier
                    // "Alpha".
                    keyword = other;
                    end = start + other->spelling.size();
                }
            }
            if (keyword == nullptr)
            {
                token.kind = Kind::kIdentifier;
                // The text keeps its letter case; only the keyword lookup folds it.
                token.text = std::string_view(text + start, end - start);
                break;
            }
            if (keyword->kind == Kind::kLineDirective)
            {
                // ReadLineDirective continues from the member position, which has to be just
                // behind the word. The word must stand alone: in "#LINE5" the digit belongs to the
                // identifier, so that is no directive.
                m_Position = end;
                if (!ReadLineDirective())
                {
                    RefuseLineNumber(token);
                    return;
                }
                start = m_Position;
                continue;
            }
            token.kind = keyword->kind;
            token.value = keyword->value;
            break;
        }
        case FirstByte::kNumber:
        {
            const size_t number = NumberLength(std::string_view(text + start, size - start));
            // A lone '-' or '.' starts like a number but is only a character.
            if (number == 0)
            {
                token.kind = Kind::kChar;
                token.value = c;
                break;
            }
            end = start + number;
            token.kind = Kind::kNumber;
            token.number = ParseNumber(std::string_view(text + start, number));
            break;
        }
        case FirstByte::kQuote:
        {
            // With the quote as the last byte the length searched is zero and memchr gives null,
            // the same as for a string that is not closed. Only the quote is then consumed, and
            // what follows is scanned as ordinary tokens.
            const void* close = std::memchr(text + start + 1, '"', size - start - 1);
            if (close == nullptr)
            {
                token.kind = Kind::kChar;
                token.value = c;
                break;
            }
            end = static_cast<size_t>(static_cast<const char*>(close) - text) + 1;
            token.kind = Kind::kString;
            // Leaves out both quotes: with the opening one at 10 and the closing one at 13, end is
            // 14 and the text is the 2 characters from 11. An empty string gives an empty text.
            token.text = std::string_view(text + start + 1, end - start - 2);
            break;
        }
        case FirstByte::kBracket:
        {
            const size_t name = IdentifierLength(m_Text, start + 1);
            // For "[_Color]" the name is 6 long, the closing bracket is at start + 7 and end
            // becomes start + 8. With blanks inside the brackets this fails, and '[', the name and
            // ']' come out as three tokens.
            if (name > 0 && start + name + 1 < size && text[start + name + 1] == ']')
            {
                end = start + name + 2;
                token.kind = Kind::kPropertyRef;
                token.text = std::string_view(text + start + 1, name);
                break;
            }
            token.kind = Kind::kChar;
            token.value = c;
            break;
        }
        default:
            token.kind = Kind::kChar;
            // The byte was taken as unsigned, so characters above 127 give values from 128 to 255
            // and not negative ones.
            token.value = c;
            break;
        }
        token.spelling = std::string_view(text + start, end - start);
        // The position is stored before AfterToken changes the context, so the next Read starts
        // behind this token and already under the new rules.
        m_Position = end;
        AfterToken(token);
        return;
    }
}

// The switch names the kinds that have no keyword, that several keywords share, or whose name
// differs from the spelling. A new kind of that sort needs a case, or the search below would name
// it after its first keyword: kTrue would be called "On".
const char* GetMirolexTokenName(MirolexTokenKind kind)
{
    switch (kind)
    {
    case Kind::kEnd:
        return "End";
    case Kind::kUnclosedComment:
        return "UnclosedComment";
    case Kind::kLineNumberOutOfRange:
        return "LineNumberOutOfRange";
    case Kind::kIdentifier:
        return "Identifier";
    case Kind::kString:
        return "String";
    case Kind::kPropertyRef:
        return "PropertyRef";
    case Kind::kNumber:
        return "Number";
    case Kind::kChar:
        return "Char";
    case Kind::kCompareWord:
        return "CompareWord";
    case Kind::kColorMaskRun:
        return "ColorMaskRun";
    case Kind::kDepthWriteValue:
        return "DepthWriteValue";
    case Kind::kColorMaterialValue:
        return "ColorMaterialValue";
    case Kind::kFogModeValue:
        return "FogModeValue";
    case Kind::kCombinerSource:
        return "CombinerSource";
    case Kind::kTexGenValue:
        return "TexGenValue";
    case Kind::kChannelName:
        return "ChannelName";
    case Kind::kBlendFactor:
        return "BlendFactor";
    case Kind::kCullValue:
        return "CullValue";
    case Kind::kTextureKind:
        return "TextureKind";
    case Kind::kTrue:
        return "True";
    case Kind::kFalse:
        return "False";
    case Kind::kConstantColor:
        return "ConstantColorCommand";
    case Kind::kOne:
        return "OneMinus";
    default:
        break;
    }
    for (const Keyword& keyword : kKeywords)
    {
        // The remaining kinds take the first spelling in the table, so kSeparateSpecular gives
        // "SeparateSpecular" and not the later variant. The pointer stays valid because it leads
        // to a string literal.
        if (keyword.kind == kind)
            return keyword.spelling.data();
    }
    return "?";
}
