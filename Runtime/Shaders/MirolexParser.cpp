/*
 * Turns shader text into an IntShader with a recursive-descent parser that looks one token ahead.
 * ParseMirolexShader checks the text, sets up the static parse state, runs MirolexParser, then
 * resolves fallbacks and restores the shader that was current before. Inside the parser, state
 * blocks start from the block that encloses them, through a stack whose bottom entry is the base
 * state, so settings flow inwards and not back out. Parse methods report a syntax error where they
 * find it and pass false up the call chain. Errors that let parsing continue raise a flag, which
 * is checked once the parser has finished.
 */
#include "Runtime/Shaders/MirolexParser.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MirolexErrors.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MirolexScanner.h"
#include "Runtime/Shaders/ProgramSet.h"
#include "Runtime/Shaders/PropertyDefinition.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/UsePass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cmath>
#include <vector>

namespace
{
using Kind = MirolexTokenKind;

// Guards the statics below, which hold the data of one parse at a time. A call that arrives while
// this is set is refused, because it would overwrite the name and shader of the running parse.
bool s_Parsing = false;
// Null until SetBaseShaderState or GetBaseShaderState creates it. A running parser keeps a plain
// pointer to this object, so replacing it during a parse would leave that pointer dangling.
std::unique_ptr<ShaderState> s_BaseState;
IntShader* s_ShaderUnderConstruction = nullptr;
// The shader named in messages.
std::string s_ShaderName;

// Passes are created inside the shader's storage by ShaderPass::Create, so a pass abandoned after
// a failed parse is given up through Release and not with delete.
struct PassDeleter
{
    void operator()(ShaderPass* pass) const { pass->Release(); }
};
using PassPtr = std::unique_ptr<ShaderPass, PassDeleter>;

// Numbers of the text used as integers; out of range saturates, NaN is 0.
int TruncateToInt(float value)
{
    // NaN fails both range comparisons below, so without this test it would reach the cast, whose
    // result is undefined for it.
    if (std::isnan(value))
        return 0;
    // 2147483520 is the largest float below 2^31; the next one up is 2147483648, which no longer
    // fits an int. Everything from here upwards becomes INT_MAX, so the cast below only sees
    // values it can represent.
    if (value >= 2147483520.0f)
        return INT_MAX;
    // -2147483648 is exact as a float and equals INT_MIN, so this bound loses nothing.
    if (value <= -2147483648.0f)
        return INT_MIN;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(value);
}

// A vector value and the property name it was written with, if any.
struct VectorValue
{
    VectorOrProperty value;
    // Filled only when the whole vector is a property reference. It stays empty for a literal such
    // as (1, 0, 0), even if single components of that literal are property references.
    std::string_view propertyName;
};

// m_Token is the first token not yet consumed. A parse method that succeeds leaves it on the token
// after its own construct; one that fails leaves it wherever the error was found, and callers must
// return false without reading on. List-like methods stop at the first token they do not know and
// leave the caller to accept or reject it.
class MirolexParser
{
public:
    // s_BaseState must already exist, since its pointer becomes the bottom of the state stack and
    // Top() dereferences it. The shader is held by reference and must outlive the parser.
    MirolexParser(std::string_view text, IntShader& shader)
        : m_Scanner(text)
        , m_Shader(shader)
    {
        // The renderer only decides which sub-programs are skipped. Without a graphics device it
        // counts as OpenGL, so sub-programs whose string contains "d3d9" are left out.
        m_Renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererOpenGL;
        m_States.push_back(s_BaseState.get());
    }

    // False on a syntax error; other errors go through the error flag.
    bool Run()
    {
        // The constructor reads no token, so the first one must be loaded before any test of
        // m_Token.
        Advance();
        if (Is(Kind::kShader))
        {
            if (!ParseShader())
                return false;
        }
        else if (Is(Kind::kProgram))
        {
            // A program block standing alone has no enclosing state to attach to. Its program set
            // is still added to the shader.
            if (!ParseProgramBlock(nullptr))
                return false;
        }
        else
        {
            return SyntaxError();
        }
        // Anything after the closing brace of the single top-level block is an error, including a
        // second shader.
        return Is(Kind::kEnd) || SyntaxError();
    }

private:
    bool Is(Kind kind) const { return m_Token.kind == kind; }
    // The cast to unsigned char keeps the comparison right for characters above 127 on platforms
    // where char is signed and would turn negative.
    bool IsChar(char c) const { return m_Token.kind == Kind::kChar && m_Token.value == static_cast<unsigned char>(c); }

    // The error reported here is not returned to the caller. A comment left open after the final
    // brace still lets Run return true, and it is the error flag that then makes
    // ParseMirolexShader fail.
    void Advance()
    {
        m_Scanner.Read(m_Token);
        if (m_Token.kind == Kind::kUnclosedComment || m_Token.kind == Kind::kLineNumberOutOfRange)
        {
            // Reported with "/*" or "#LINE" as the token; the text ends here.
            SyntaxError();
            // Replaces the error token, so the parse methods do not meet it and report the same
            // place again as an unexpected token.
            m_Scanner.Read(m_Token);
        }
    }

    // Returns false in every case so that callers can write "return SyntaxError()". The spelling
    // is printed with an explicit length because a string view has no terminating null. The line
    // is the scanner's position after reading the current token.
    bool SyntaxError()
    {
        ReportMirolexError(FormatString("Syntax error in %s: %.*s at line %i", s_ShaderName.c_str(),
                                        static_cast<int>(m_Token.spelling.size()), m_Token.spelling.data(),
                                        m_Scanner.GetLine()));
        return false;
    }

    bool Expect(Kind kind)
    {
        if (!Is(kind))
            return SyntaxError();
        Advance();
        return true;
    }

    // A mismatch leaves the token in place, so the message shows the token that was found, not the
    // character that was wanted.
    bool ExpectChar(char c)
    {
        if (!IsChar(c))
            return SyntaxError();
        Advance();
        return true;
    }

    // The text of an identifier, string or property reference, then advance.
    bool ExpectText(Kind kind, std::string_view& outText)
    {
        if (!Is(kind))
            return SyntaxError();
        // Callers use this view after further tokens have been read, so the code relies on token
        // text staying valid beyond the next Advance. Results kept past the parse are copied into
        // strings or property names.
        outText = m_Token.text;
        Advance();
        return true;
    }

    // Reads keywords that carry a number, such as a blend factor or a compare word. Callers cast
    // the value to the matching enum without a range check; the test of the token kind is what
    // ensures the number belongs to that enum.
    bool ExpectValue(Kind kind, int& outValue)
    {
        if (!Is(kind))
            return SyntaxError();
        outValue = m_Token.value;
        Advance();
        return true;
    }

    bool ExpectNumber(float& outValue)
    {
        if (!Is(Kind::kNumber))
            return SyntaxError();
        outValue = m_Token.number;
        Advance();
        return true;
    }

    // The output is written only on a match, so a state field passed in directly keeps its old
    // value after an error.
    bool ExpectBoolean(bool& outValue)
    {
        if (!Is(Kind::kTrue) && !Is(Kind::kFalse))
            return SyntaxError();
        outValue = Is(Kind::kTrue);
        Advance();
        return true;
    }

    // The innermost open block, from which new categories, sub-shaders and passes take their
    // starting values. The stack is never empty, since the base state pushed by the constructor is
    // not popped.
    ShaderState& Top() { return *m_States.back(); }

    // ---- Values ----

    bool ParseFloatValue(FloatOrProperty& out)
    {
        if (Is(Kind::kNumber))
        {
            out.SetValue(m_Token.number);
            Advance();
            return true;
        }
        // The name is stored in place of a number, so each setting read through this method can be
        // a constant or follow a property.
        if (Is(Kind::kPropertyRef))
        {
            out.SetProperty(m_Token.text);
            Advance();
            return true;
        }
        return SyntaxError();
    }

    // Accepts a property reference for the whole vector, or three or four components in
    // parentheses, each a number or a property reference of its own. On failure the output may be
    // partly filled.
    bool ParseVectorValue(VectorValue& out)
    {
        if (Is(Kind::kPropertyRef))
        {
            out.value.SetVectorProperty(m_Token.text);
            out.propertyName = m_Token.text;
            Advance();
            return true;
        }
        if (!ExpectChar('('))
            return false;
        // The fourth component starts at 1 and is replaced only if the text gives one, so (1, 0.5,
        // 0) becomes 1, 0.5, 0, 1.
        out.value.SetValues(0.0f, 0.0f, 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0 && !ExpectChar(','))
                return false;
            if (!ParseFloatValue(out.value.Component(i)))
                return false;
        }
        if (IsChar(','))
        {
            Advance();
            if (!ParseFloatValue(out.value.Component(3)))
                return false;
        }
        return ExpectChar(')');
    }

    // Parses into a temporary and copies it over only on success, so a half-read vector does not
    // reach the state. The property name is dropped because the value already holds the reference.
    bool ParseVectorValue(VectorOrProperty& out)
    {
        VectorValue value;
        if (!ParseVectorValue(value))
            return false;
        out = value.value;
        return true;
    }

    // Entered with the keyword already consumed. Tags are collected in a local map and merged only
    // after the closing brace, so a broken block leaves the state's tags as they were.
    bool ParseTagBlock(ShaderState& state)
    {
        if (!ExpectChar('{'))
            return false;
        ShaderTagMap tags;
        while (Is(Kind::kIdentifier) || Is(Kind::kString))
        {
            // Remembers how the key was written, because the value must take the same form: A = B
            // and "A" = "B" are accepted, while A = "B" is a syntax error.
            const Kind kind = m_Token.kind;
            const std::string_view key = m_Token.text;
            Advance();
            std::string_view value;
            if (!ExpectChar('=') || !ExpectText(kind, value))
                return false;
            // A key repeated within the block keeps its last value.
            tags.insert_or_assign(std::string(key), std::string(value));
        }
        if (!ExpectChar('}'))
            return false;
        state.MergeTags(std::move(tags));
        return true;
    }

    // ---- Structure ----

    bool ParseShader()
    {
        Advance();
        std::string_view name;
        if (!ExpectText(Kind::kString, name))
            return false;
        m_Shader.SetName(std::string(name));
        // From here on messages name this shader. Errors found earlier print an empty name, since
        // ParseMirolexShader clears it before the parse.
        s_ShaderName = std::string(name);
        if (!ExpectChar('{'))
            return false;

        PropertyDefinitionList definitions;
        PropertyDefinitionList staticDefinitions;
        if (Is(Kind::kProperties) && !ParseProperties(definitions, staticDefinitions))
            return false;
        // Also runs when there is no properties block, with two empty lists. The block can appear
        // only here, before the first sub-shader, category or fallback; later on its keyword is a
        // syntax error.
        m_Shader.SetPropertyDefinitions(definitions, staticDefinitions);

        if (!ParseShaderItems())
            return false;
        return ExpectChar('}');
    }

    // Sub-shaders, categories and fallbacks in any order.
    bool ParseShaderItems()
    {
        while (true)
        {
            if (Is(Kind::kSubShader))
            {
                if (!ParseSubShader())
                    return false;
            }
            else if (Is(Kind::kCategory))
            {
                if (!ParseCategory())
                    return false;
            }
            else if (Is(Kind::kFallback))
            {
                if (!ParseFallback())
                    return false;
            }
            else
            {
                // Not an error yet: the caller expects the closing brace next and reports the
                // token if it is something else.
                return true;
            }
        }
    }

    bool ParseProperties(PropertyDefinitionList& definitions, PropertyDefinitionList& staticDefinitions)
    {
        Advance();
        if (!ExpectChar('{'))
            return false;
        while (Is(Kind::kIdentifier))
        {
            if (!ParsePropertyDefinition(definitions, staticDefinitions))
                return false;
        }
        return ExpectChar('}');
    }

    // Reads name ( "description" , kind ) = default, with an optional static keyword before the
    // kind. The keyword selects the second list and changes nothing else about the definition.
    bool ParsePropertyDefinition(PropertyDefinitionList& definitions, PropertyDefinitionList& staticDefinitions)
    {
        const FastPropertyName name(m_Token.text);
        Advance();
        std::string_view description;
        if (!ExpectChar('(') || !ExpectText(Kind::kString, description) || !ExpectChar(','))
            return false;
        PropertyDefinitionList* list = &definitions;
        if (Is(Kind::kStatic))
        {
            list = &staticDefinitions;
            Advance();
        }
        // Both are saved because the cases below advance, which overwrites m_Token. The texture
        // case needs the value for the dimension and the colour case tests the kind again.
        const Kind kind = m_Token.kind;
        const int kindValue = m_Token.value;
        switch (kind)
        {
        case Kind::kColor:
        case Kind::kVector:
        {
            Advance();
            VectorValue value;
            if (!ExpectChar(')') || !ExpectChar('=') || !ParseVectorValue(value))
                return false;
            // A default is stored as plain numbers, so any property reference in it is evaluated
            // once, here, and not followed later.
            const Vector4f v = value.value.Evaluate();
            const float components[4] = {v.x, v.y, v.z, v.w};
            if (kind == Kind::kColor)
                list->AddColor(name, std::string(description), components);
            else
                list->AddVector(name, std::string(description), components);
            return true;
        }
        case Kind::kFloat:
        {
            Advance();
            if (!ExpectChar(')') || !ExpectChar('='))
                return false;
            // A float property may be given a vector default. A single number defines a float,
            // while anything else is read as a vector and defines a vector property under the same
            // name.
            if (Is(Kind::kNumber))
            {
                list->AddFloat(name, std::string(description), m_Token.number);
                Advance();
                return true;
            }
            VectorValue value;
            if (!ParseVectorValue(value))
                return false;
            const Vector4f v = value.value.Evaluate();
            const float components[4] = {v.x, v.y, v.z, v.w};
            list->AddVector(name, std::string(description), components);
            return true;
        }
        case Kind::kRange:
        {
            Advance();
            float minimum = 0.0f, maximum = 0.0f, value = 0.0f;
            // The first closing parenthesis ends the range and the second ends the definition, as
            // in Range (0, 1)) = 0.5. The default is passed on as written, without a comparison to
            // the limits here.
            if (!ExpectChar('(') || !ExpectNumber(minimum) || !ExpectChar(',') || !ExpectNumber(maximum) ||
                !ExpectChar(')') || !ExpectChar(')') || !ExpectChar('=') || !ExpectNumber(value))
                return false;
            list->AddRange(name, std::string(description), value, minimum, maximum);
            return true;
        }
        case Kind::kTextureKind:
        {
            Advance();
            std::string_view defaultName;
            if (!ExpectChar(')') || !ExpectChar('=') || !ExpectText(Kind::kString, defaultName))
                return false;
            TexturePropertyDefault initial;
            initial.defaultTextureName.Init(defaultName);
            // Both dimensions start from the kind named in the definition. A kind inside the
            // option block changes only bindDimension, so the two can end up different.
            initial.declaredDimension = static_cast<TextureDimension>(kindValue);
            initial.bindDimension = static_cast<TextureDimension>(kindValue);
            if (IsChar('{') && !ParseTextureOptions(initial))
                return false;
            list->AddTexture(name, std::string(description), initial);
            return true;
        }
        default:
            return SyntaxError();
        }
    }

    // Entered with the opening brace as the current token, which the caller has checked, so the
    // first Advance only steps over it. Options may come in any order, and a repeated one replaces
    // the earlier value.
    bool ParseTextureOptions(TexturePropertyDefault& initial)
    {
        Advance();
        while (true)
        {
            if (Is(Kind::kTextureKind))
            {
                initial.bindDimension = static_cast<TextureDimension>(m_Token.value);
                Advance();
            }
            else if (Is(Kind::kTexGen))
            {
                Advance();
                int mode = 0;
                if (!ExpectValue(Kind::kTexGenValue, mode))
                    return false;
                initial.texGen = static_cast<TexGenMode>(mode);
            }
            else if (Is(Kind::kMatrix))
            {
                Advance();
                if (Is(Kind::kPropertyRef))
                {
                    // The matrix is either named by a property or written out. The written form
                    // clears this name again, so a block that follows a reference takes its place.
                    initial.matrixProperty.Init(m_Token.text);
                    initial.matrixSet = true;
                    Advance();
                }
                else if (!ParseMatrixBlock(initial))
                {
                    return false;
                }
            }
            else if (Is(Kind::kLightmapMode))
            {
                initial.lightmapMode = true;
                Advance();
            }
            else
            {
                return ExpectChar('}');
            }
        }
    }

    // Starts from identity and writes elements directly without multiplying matrices. The order of
    // scale and translate therefore makes no difference, and a second scale replaces the first.
    // Scale (2, 2, 1) with translate (0.5, 0, 0) gives 2, 2, 1 on the diagonal and 0.5 in element
    // 12.
    bool ParseMatrixBlock(TexturePropertyDefault& initial)
    {
        if (!ExpectChar('{'))
            return false;
        Matrix4x4f matrix = kIdentityMatrix4x4f;
        while (Is(Kind::kScale) || Is(Kind::kTranslate))
        {
            const bool scale = Is(Kind::kScale);
            Advance();
            float v[3];
            if (!ExpectChar('(') || !ExpectNumber(v[0]) || !ExpectChar(',') || !ExpectNumber(v[1]) ||
                !ExpectChar(',') || !ExpectNumber(v[2]) || !ExpectChar(')'))
                return false;
            // Elements 0, 5 and 10 are the diagonal. Elements 12 to 14 are the start of the fourth
            // column when the 16 values are stored column by column.
            static constexpr int kScaleElements[3] = {0, 5, 10};
            static constexpr int kTranslateElements[3] = {12, 13, 14};
            for (int i = 0; i < 3; ++i)
                matrix.data[scale ? kScaleElements[i] : kTranslateElements[i]] = v[i];
        }
        if (!ExpectChar('}'))
            return false;
        initial.matrix = matrix;
        initial.matrixProperty = FastPropertyName();
        initial.matrixSet = true;
        return true;
    }

    bool ParseCategory()
    {
        Advance();
        if (!ExpectChar('{'))
            return false;
        // Categories contain categories through ParseShaderItems, and each level costs a state
        // copy and several stack frames. The depth is counted from 0 and tested before the
        // increment, so exactly kMaxMirolexNesting levels are accepted.
        if (m_Depth >= kMaxMirolexNesting)
        {
            // Deeper nesting would only exhaust the parser's memory.
            ReportMirolexError(FormatString("Syntax error in %s: memory exhausted at line %i", s_ShaderName.c_str(),
                                            m_Scanner.GetLine()));
            return false;
        }
        // The category edits its own copy of the enclosing state. Its settings reach the blocks
        // inside it and vanish at its end, leaving siblings untouched.
        auto state = std::make_unique<ShaderState>(Top());
        m_States.push_back(state.get());
        ++m_Depth;
        // State commands must come first: once a sub-shader, category or fallback has been read,
        // another state command is a syntax error. The result is kept in a variable so that depth
        // and stack are restored on failure too.
        const bool ok = ParseStateCommands(*state) && ParseShaderItems() && ExpectChar('}');
        --m_Depth;
        m_States.pop_back();
        return ok;
    }

    // Reads state commands, then one or more passes. The sub-shader joins the shader only after
    // its closing brace, so an incomplete one is destroyed and never seen by the shader.
    bool ParseSubShader()
    {
        Advance();
        if (!ExpectChar('{'))
            return false;
        SubShaderPtr subShader = m_Shader.MakeSubShader(Top());
        m_States.push_back(subShader.get());
        // These commands must run before the first pass is parsed, because a pass takes its
        // starting values from the sub-shader at the moment it is created.
        bool ok = ParseStateCommands(*subShader);
        int passes = 0;
        while (ok && IsPassStart())
        {
            ok = ParsePass(*subShader);
            ++passes;
        }
        // Popped before any return, since the early exits destroy the sub-shader and the stack
        // must not keep a pointer to it.
        m_States.pop_back();
        if (!ok)
            return false;
        // A sub-shader without any pass is rejected, with the token found in place of a pass as
        // the one reported. A UsePass entry counts as a pass here.
        if (passes == 0)
            return SyntaxError();
        if (!ExpectChar('}'))
            return false;
        m_Shader.AddSubShader(std::move(subShader));
        return true;
    }

    bool IsPassStart() const
    {
        return Is(Kind::kPass) || Is(Kind::kGrabPass) || Is(Kind::kOffscreenPass) || Is(Kind::kScriptPass) ||
               Is(Kind::kUsePass);
    }

    bool ParsePass(SubShader& subShader)
    {
        // Saved before advancing, since it decides which class is created and how the body is
        // read.
        const Kind kind = m_Token.kind;
        Advance();
        if (kind == Kind::kUsePass)
        {
            // This form refers to a pass by name and has no braces, so no pass object is created
            // for it.
            std::string_view text;
            if (!ExpectText(Kind::kString, text))
                return false;
            subShader.AddUsePassEntry(new UsePassEntry(std::string(text)));
            return true;
        }
        if (!ExpectChar('{'))
            return false;

        ShaderStorage& storage = m_Shader.GetStorage();
        PassPtr pass;
        switch (kind)
        {
        case Kind::kGrabPass:
            // The class created here must match the casts in ParsePassBody, which rely on the same
            // kind and do no check of their own.
            pass.reset(ShaderPass::Create<GrabPass>(storage, Top()));
            break;
        case Kind::kOffscreenPass:
            pass.reset(ShaderPass::Create<OffscreenPass>(storage, Top()));
            break;
        case Kind::kScriptPass:
            pass.reset(ShaderPass::Create<ScriptPass>(storage, Top()));
            break;
        default:
            pass.reset(ShaderPass::Create<ShaderPass>(storage, Top()));
            break;
        }
        m_States.push_back(pass.get());
        const bool ok = ParsePassBody(kind, *pass);
        m_States.pop_back();
        if (!ok || !ExpectChar('}'))
            return false;
        // release() hands the pass to the sub-shader. Up to this point PassPtr gives it back on
        // each early return.
        subShader.AddPass(pass.release());
        return true;
    }

    // The caller handles both braces. A grab pass takes only its options, an offscreen pass takes
    // options and then ordinary pass content, and a script pass takes its script name first.
    bool ParsePassBody(Kind kind, ShaderPass& pass)
    {
        if (kind == Kind::kGrabPass)
            return ParseGrabOptions(static_cast<TexturePass&>(pass), nullptr);
        if (kind == Kind::kOffscreenPass && !ParseGrabOptions(static_cast<TexturePass&>(pass), &pass))
            return false;
        if (kind == Kind::kScriptPass)
        {
            ScriptPass& scriptPass = static_cast<ScriptPass&>(pass);
            while (Is(Kind::kScriptName))
            {
                Advance();
                std::string_view name;
                if (!ExpectText(Kind::kString, name))
                    return false;
                scriptPass.m_ScriptName = std::string(name);
            }
            // A missing name is reported without stopping, so later mistakes in the text are
            // reported as well. The error flag then makes the whole parse fail. If the name is
            // given more than once, the last one is used.
            if (scriptPass.m_ScriptName.empty())
                ReportMirolexError(FormatString("Syntax error in %s: %s at line %i", s_ShaderName.c_str(),
                                                "No ScriptName given in ScriptPass", m_Scanner.GetLine()));
        }
        // Texture stages come after all state commands, so a state command that follows a
        // SetTexture is a syntax error.
        return ParseStateCommands(pass) && ParseTextureStages(pass);
    }

    // offscreen: the pass when "ClearColor" and "ClearDepth" are allowed too.
    bool ParseGrabOptions(TexturePass& pass, ShaderPass* offscreen)
    {
        while (true)
        {
            switch (m_Token.kind)
            {
            case Kind::kTextureSize:
            {
                Advance();
                float size = 0.0f;
                if (!ExpectNumber(size))
                    return false;
                pass.m_TextureSize = TruncateToInt(size);
                break;
            }
            case Kind::kTextureScale:
                Advance();
                // Choosing a scale cancels a fixed size set earlier in the pass. A size given
                // after the scale is stored again, without touching the scale.
                pass.m_TextureSize = 0;
                if (!ExpectNumber(pass.m_TextureScale))
                    return false;
                break;
            case Kind::kBorderScale:
                Advance();
                if (!ParseFloatValue(pass.m_BorderScale))
                    return false;
                break;
            case Kind::kTags:
                Advance();
                if (!ParseTagBlock(pass))
                    return false;
                break;
            case Kind::kName:
            {
                Advance();
                std::string_view name;
                if (!ExpectText(Kind::kString, name))
                    return false;
                pass.SetName(std::string(name));
                break;
            }
            case Kind::kTextureName:
            {
                Advance();
                std::string_view name;
                if (!ExpectText(Kind::kString, name))
                    return false;
                pass.m_TextureName.Init(name);
                break;
            }
            case Kind::kClearColor:
                // For a grab pass this ends the option list; the caller then finds the keyword
                // where it expects the closing brace and reports it.
                if (offscreen == nullptr)
                    return true;
                Advance();
                // The cast is valid only because a non-null offscreen argument means the pass was
                // created as an OffscreenPass.
                if (!ParseVectorValue(static_cast<OffscreenPass&>(pass).m_ClearColor))
                    return false;
                static_cast<OffscreenPass&>(pass).m_ClearColorSet = true;
                break;
            case Kind::kClearDepth:
                if (offscreen == nullptr)
                    return true;
                Advance();
                static_cast<OffscreenPass&>(pass).m_ClearDepth = true;
                break;
            default:
                return true;
            }
        }
    }

    bool ParseFallback()
    {
        Advance();
        // Turning the fallback off also silences the final message of ParseMirolexShader for a
        // shader left without sub-shaders.
        if (Is(Kind::kFalse))
        {
            m_Shader.SetFallbackOff(true);
            Advance();
            return true;
        }
        std::string_view name;
        if (!ExpectText(Kind::kString, name))
            return false;
        m_Shader.SetFallbackName(std::string(name));
        // A number after the name is accepted and dropped, but a comma with no number behind it is
        // still an error.
        if (IsChar(','))
        {
            Advance();
            float ignored = 0.0f;
            return ExpectNumber(ignored);
        }
        return true;
    }

    // ---- State commands ----

    bool ParseStateCommands(ShaderState& state)
    {
        // Shared by categories, sub-shaders and passes. Commands may come in any order, and a
        // repeated setting normally overwrites the earlier one. The loop ends at the first token
        // that is not a state command and returns true, so an unknown word is reported by the
        // caller when it looks for its next construct or brace.
        while (true)
        {
            bool ok = true;
            switch (m_Token.kind)
            {
            case Kind::kTexCount:
            {
                Advance();
                // The number must be present but has no effect.
                float ignored = 0.0f;
                ok = ExpectNumber(ignored);
                break;
            }
            case Kind::kLOD:
            {
                Advance();
                float lod = 0.0f;
                ok = ExpectNumber(lod);
                state.m_LOD = TruncateToInt(lod);
                break;
            }
            case Kind::kName:
            {
                Advance();
                std::string_view name;
                ok = ExpectText(Kind::kString, name);
                if (ok)
                    state.SetName(std::string(name));
                break;
            }
            case Kind::kTags:
                Advance();
                ok = ParseTagBlock(state);
                break;
            case Kind::kBindChannels:
                ok = ParseBindChannels(state);
                break;
            case Kind::kMaterial:
                ok = ParseMaterialBlock(state);
                break;
            case Kind::kFog:
                ok = ParseFogBlock(state);
                break;
            case Kind::kColor:
                Advance();
                ok = ParseVectorValue(state.m_Color);
                break;
            case Kind::kBlendColor:
                Advance();
                ok = ParseVectorValue(state.m_BlendConstantColor);
                break;
            case Kind::kLighting:
                Advance();
                ok = ExpectBoolean(state.m_Lighting);
                break;
            case Kind::kAlphaToMask:
                Advance();
                ok = ExpectBoolean(state.m_AlphaToMask);
                break;
            case Kind::kZTest:
            {
                Advance();
                int function = 0;
                ok = ExpectValue(Kind::kCompareWord, function);
                state.m_DepthCompare = static_cast<CompareFunction>(function);
                break;
            }
            case Kind::kZWrite:
            {
                Advance();
                int mode = 0;
                ok = ExpectValue(Kind::kDepthWriteValue, mode);
                if (ok)
                    state.m_DepthWrite = static_cast<DepthWriteMode>(mode);
                break;
            }
            case Kind::kColorMaterial:
            {
                Advance();
                int mode = 0;
                ok = ExpectValue(Kind::kColorMaterialValue, mode);
                if (ok)
                    state.m_ColorMaterial = static_cast<ColorMaterialMode>(mode);
                break;
            }
            case Kind::kColorMask:
                Advance();
                ok = ExpectValue(Kind::kColorMaskRun, state.m_ColorMask);
                break;
            case Kind::kAlphaTest:
                Advance();
                if (Is(Kind::kFalse))
                {
                    // Switching the test off takes no reference value, and one set by an enclosing
                    // block stays stored.
                    state.m_AlphaTestFunction = kFuncDisabled;
                    Advance();
                }
                else
                {
                    int function = 0;
                    // The function is stored only once the reference has been read too, so a
                    // missing reference does not enable the test.
                    ok = ExpectValue(Kind::kCompareWord, function) && ParseFloatValue(state.m_AlphaTestReference);
                    if (ok)
                        state.m_AlphaTestFunction = static_cast<CompareFunction>(function);
                }
                break;
            case Kind::kCull:
                Advance();
                if (Is(Kind::kFalse))
                {
                    state.m_Cull = kCullOff;
                    Advance();
                }
                else
                {
                    int mode = 0;
                    ok = ExpectValue(Kind::kCullValue, mode);
                    if (ok)
                        state.m_Cull = static_cast<CullMode>(mode);
                }
                break;
            case Kind::kBlend:
                Advance();
                if (Is(Kind::kFalse))
                {
                    // One and zero are the factors of no blending: source * 1 + destination * 0
                    // leaves just the source.
                    state.m_SourceBlend = kBlendOne;
                    state.m_DestinationBlend = kBlendZero;
                    Advance();
                }
                else
                {
                    int source = 0, destination = 0;
                    // Both factors are read before either is stored, so the state does not end up
                    // with a new source factor and an old destination factor.
                    ok = ExpectValue(Kind::kBlendFactor, source) && ExpectValue(Kind::kBlendFactor, destination);
                    if (ok)
                    {
                        state.m_SourceBlend = static_cast<BlendFactor>(source);
                        state.m_DestinationBlend = static_cast<BlendFactor>(destination);
                    }
                }
                break;
            case Kind::kShadeModel:
                Advance();
                if (Is(Kind::kFlat) || Is(Kind::kSmooth))
                {
                    state.m_ShadeModel = m_Token.value;
                    Advance();
                }
                else
                {
                    ok = SyntaxError();
                }
                break;
            case Kind::kSeparateSpecular:
                Advance();
                ok = ExpectBoolean(state.m_SeparateSpecular);
                break;
            case Kind::kOffset:
                Advance();
                ok = ParseFloatValue(state.m_DepthBiasFactor) && ExpectChar(',') &&
                     ParseFloatValue(state.m_DepthBiasUnits);
                break;
            case Kind::kProgram:
                // The state keeps a pointer to the program set, while the shader owns it.
                ok = ParseProgramBlock(&state);
                break;
            default:
                return true;
            }
            if (!ok)
                return false;
        }
    }

    // Collects the pairs in a local binding and adds them to the state after the closing brace. At
    // least one pair is required, so an empty block is a syntax error.
    bool ParseBindChannels(ShaderState& state)
    {
        Advance();
        if (!ExpectChar('{'))
            return false;
        ChannelBinding bindings;
        int count = 0;
        while (Is(Kind::kBind))
        {
            int source = 0, target = 0;
            if (!ParseBinding(source, target))
                return false;
            // An invalid pair is reported (failing the parse) and not stored.
            bindings.Bind(source, target);
            ++count;
        }
        if (count == 0)
            return SyntaxError();
        if (!ExpectChar('}'))
            return false;
        state.AddBindings(bindings);
        return true;
    }

    // "Bind" string "," channel name.
    bool ParseBinding(int& outSource, int& outTarget)
    {
        // Used for channel blocks and for program bodies, both entered with the bind keyword as
        // the current token. The source is a quoted string looked up by name, while the target
        // must be a channel keyword known to the scanner.
        Advance();
        std::string_view channel;
        if (!ExpectText(Kind::kString, channel) || !ExpectChar(',') || !ExpectValue(Kind::kChannelName, outTarget))
            return false;
        outSource = ParseVertexChannelName(channel);
        return true;
    }

    bool ParseMaterialBlock(ShaderState& state)
    {
        Advance();
        if (!ExpectChar('{'))
            return false;
        while (true)
        {
            // The four colours share the vector read after the switch; the cases only choose where
            // it goes. The pointer is always set there, because the remaining cases continue or
            // return.
            VectorOrProperty* color = nullptr;
            switch (m_Token.kind)
            {
            case Kind::kAmbient:
                color = &state.m_Ambient;
                break;
            case Kind::kDiffuse:
                color = &state.m_Diffuse;
                break;
            case Kind::kSpecular:
                color = &state.m_Specular;
                break;
            case Kind::kEmission:
                color = &state.m_Emission;
                break;
            case Kind::kShininess:
                Advance();
                if (!ParseFloatValue(state.m_Shininess))
                    return false;
                // Shininess is a single number, so it skips the shared vector read below.
                continue;
            default:
                return ExpectChar('}');
            }
            Advance();
            if (!ParseVectorValue(*color))
                return false;
        }
    }

    bool ParseFogBlock(ShaderState& state)
    {
        Advance();
        if (!ExpectChar('{'))
            return false;
        while (true)
        {
            bool ok = true;
            switch (m_Token.kind)
            {
            case Kind::kColor:
                Advance();
                ok = ParseVectorValue(state.m_FogColor);
                break;
            case Kind::kMode:
                Advance();
                if (Is(Kind::kFogModeValue))
                {
                    state.m_FogMode = m_Token.value;
                    Advance();
                }
                else
                {
                    // The mode is either a keyword or a number or property. -1 marks the second
                    // form, in which m_FogModeValue holds the mode and must be used instead.
                    state.m_FogMode = -1;
                    ok = ParseFloatValue(state.m_FogModeValue);
                }
                break;
            case Kind::kDensity:
                Advance();
                ok = ParseFloatValue(state.m_FogDensity);
                break;
            case Kind::kRange:
                Advance();
                // Start and end are written as they are read, so an error after the first value
                // leaves the new start in place. The failed parse discards the shader, so this has
                // no lasting effect.
                ok = ParseFloatValue(state.m_FogStart) && ExpectChar(',') && ParseFloatValue(state.m_FogEnd);
                break;
            default:
                return ExpectChar('}');
            }
            if (!ok)
                return false;
        }
    }

    // ---- Texture stages and combiners ----

    bool ParseTextureStages(ShaderPass& pass)
    {
        // Reused from pass to pass; the pass keeps a copy of its own.
        std::vector<ShaderTextureStage>& stages = m_Stages;
        // Clearing keeps the vector's capacity, which saves allocations from pass to pass. It must
        // happen for each pass, or stages of the previous one would carry over.
        stages.clear();
        while (Is(Kind::kSetTexture))
        {
            Advance();
            ShaderTextureStage stage;
            std::string_view texture;
            if (!ExpectText(Kind::kPropertyRef, texture))
                return false;
            stage.texture.Init(texture);
            // The block is optional. A SetTexture without braces yields a stage with default
            // settings apart from its texture.
            if (IsChar('{') && !ParseStageCommands(stage))
                return false;
            stages.push_back(stage);
        }
        // Called even when no stage was read, so the pass then receives an empty list.
        pass.SetStages(stages);
        return true;
    }

    // Entered with the opening brace as the current token, already checked by the caller. Settings
    // can come in any order, and the last combine wins.
    bool ParseStageCommands(ShaderTextureStage& stage)
    {
        Advance();
        while (true)
        {
            if (Is(Kind::kConstantColor))
            {
                Advance();
                if (!ParseVectorValue(stage.constantColor))
                    return false;
                stage.hasConstantColor = true;
            }
            else if (Is(Kind::kCombine))
            {
                Advance();
                TextureCombinerWord color = 0;
                if (!ParseCombiner(color))
                    return false;
                // A single expression drives colour and alpha alike. Only an expression after a
                // comma gives alpha its own combiner.
                stage.colorCombiner = color;
                stage.alphaCombiner = color;
                if (IsChar(','))
                {
                    Advance();
                    TextureCombinerWord alpha = 0;
                    if (!ParseCombiner(alpha))
                        return false;
                    // The second expression reads alpha channels.
                    stage.alphaCombiner =
                        alpha | MakeCombinerWord(kCombinerArgumentAlpha, 0, kCombinerArgumentAlpha, 0);
                }
            }
            else if (Is(Kind::kMatrix))
            {
                Advance();
                std::string_view matrix;
                if (!ExpectText(Kind::kPropertyRef, matrix))
                    return false;
                stage.matrix.Init(matrix);
            }
            else
            {
                return ExpectChar('}');
            }
        }
    }

    // A combiner source, or "One" "-" and a source (one minus).
    bool ParseCombinerSource(uint32_t& outSource)
    {
        // The flag is merged into the source number, so "One - texture" and "texture" differ only
        // in that flag and later code can treat both as one operand.
        uint32_t oneMinus = 0;
        if (Is(Kind::kOne))
        {
            Advance();
            if (!ExpectChar('-'))
                return false;
            oneMinus = kCombinerArgumentOneMinus;
        }
        int source = 0;
        if (!ExpectValue(Kind::kCombinerSource, source))
            return false;
        outSource = static_cast<uint32_t>(source) | oneMinus;
        return true;
    }

    // Packs one expression into a word of two arguments, an operation and a scale. Plain forms use
    // small operation codes: 0 for a source alone, 1 for a * b, 2 for a + b, 3 for a +- b and 4
    // for a - b. Forms with three operands have only two argument fields, so one operand is folded
    // into the operation code.
    bool ParseCombiner(TextureCombinerWord& outWord)
    {
        uint32_t a = 0, b = 0, operation = 0;
        if (!ParseCombinerSource(a))
            return false;
        if (IsChar('*'))
        {
            Advance();
            uint32_t second = 0;
            if (!ParseCombinerSource(second))
                return false;
            operation = 1;
            b = second;
            if (IsChar('+'))
            {
                Advance();
                // In a * s + c the multiplier s moves into the operation and c becomes the second
                // argument. With s equal to 2 the code is 162 for "+", 194 for "+-" and 226 for
                // "-". The bases are 32 apart, so the base tells the sign and the remainder tells
                // the multiplier.
                operation = 160 + second;
                if (IsChar('-'))
                {
                    Advance();
                    operation = 192 + second;
                }
                if (!ParseCombinerSource(b))
                    return false;
            }
            else if (IsChar('-'))
            {
                Advance();
                operation = 224 + second;
                if (!ParseCombinerSource(b))
                    return false;
            }
        }
        else if (IsChar('+') || IsChar('-') || Is(Kind::kDot3) || Is(Kind::kDot3RGBA) || Is(Kind::kLerp))
        {
            if (IsChar('+'))
            {
                Advance();
                operation = 2;
                if (IsChar('-'))
                {
                    Advance();
                    operation = 3;
                }
            }
            else if (IsChar('-'))
            {
                Advance();
                operation = 4;
            }
            else if (Is(Kind::kLerp))
            {
                Advance();
                // The source in parentheses is the third operand and is folded into the operation
                // code. It is read directly and not through ParseCombinerSource, so "One -" is not
                // accepted there.
                int third = 0;
                if (!ExpectChar('(') || !ExpectValue(Kind::kCombinerSource, third) || !ExpectChar(')'))
                    return false;
                operation = kCombinerOperationThreeArgument + static_cast<uint32_t>(third);
            }
            else
            {
                // The two dot product keywords carry their operation code as the token value. It
                // has to be read before Advance replaces the token.
                operation = static_cast<uint32_t>(m_Token.value);
                Advance();
            }
            if (!ParseCombinerSource(b))
                return false;
        }
        // Without a double or quad keyword the result is not scaled. The keyword applies to the
        // whole expression and so comes last.
        uint32_t scale = 1;
        if (Is(Kind::kDouble) || Is(Kind::kQuad))
        {
            scale = static_cast<uint32_t>(m_Token.value);
            Advance();
        }
        outWord = MakeCombinerWord(a, operation, b, scale);
        return true;
    }

    // ---- Program blocks ----

    bool ParseProgramBlock(ShaderState* state)
    {
        Advance();
        // The string after the keyword is required by the grammar but not used.
        std::string_view ignoredName;
        if (!ExpectText(Kind::kString, ignoredName) || !ExpectChar('{'))
            return false;
        auto programs = std::make_unique<ProgramSet>();
        // A block holds either a list of sub-programs, each with a body of its own, or one body
        // directly. The first token decides, and the two forms cannot be mixed.
        if (Is(Kind::kSubProgram))
        {
            while (Is(Kind::kSubProgram))
            {
                Advance();
                if (Is(Kind::kString))
                {
                    // Only a sub-program with a string can be skipped; one without it is always
                    // kept.
                    m_SkipSubProgram = IsSubProgramForOtherRenderer(m_Token.text);
                    Advance();
                }
                const bool ok = ExpectChar('{') && ParseProgramBody(*programs) && ExpectChar('}');
                // Reset before the result is tested, so the skip does not leak into the next
                // sub-program or program block.
                m_SkipSubProgram = false;
                if (!ok)
                    return false;
            }
        }
        else if (!ParseProgramBody(*programs))
        {
            return false;
        }
        if (!ExpectChar('}'))
            return false;
        // The raw pointer must be taken before the move below, which leaves programs null. It
        // stays valid because the object itself does not move when its ownership passes to the
        // shader.
        if (state != nullptr)
            state->SetPrograms(programs.get());
        m_Shader.AddProgramSet(std::move(programs));
        return true;
    }

    // A plain, case-sensitive substring search. On D3D9 a string containing "opengl" is skipped;
    // on any other renderer one containing "d3d9" is. Strings that name neither are kept
    // everywhere.
    bool IsSubProgramForOtherRenderer(std::string_view platform) const
    {
        const std::string_view other = m_Renderer == kGfxRendererD3D9 ? "opengl" : "d3d9";
        return platform.find(other) != std::string_view::npos;
    }

    // Entries may come in any order, and the loop ends at the first unknown token, which the
    // caller checks against the closing brace. One body gives one ProgramInfo, even when it is
    // empty. For a skipped sub-program info is null, but its syntax is still checked, so a mistake
    // there fails the shader on every renderer.
    bool ParseProgramBody(ProgramSet& programs)
    {
        // A skipped sub-program is read and ignored.
        std::unique_ptr<ProgramInfo> info = m_SkipSubProgram ? nullptr : std::make_unique<ProgramInfo>();
        while (true)
        {
            if (Is(Kind::kString))
            {
                if (info != nullptr)
                    info->SetText(std::string(m_Token.text));
                Advance();
            }
            else if (Is(Kind::kBind))
            {
                int source = 0, target = 0;
                if (!ParseBinding(source, target))
                    return false;
                if (info != nullptr)
                    info->Bind(source, target);
            }
            else if (Is(Kind::kLocal))
            {
                Advance();
                float index = 0.0f;
                VectorValue value;
                if (!ExpectNumber(index) || !ExpectChar(',') || !ParseVectorValue(value))
                    return false;
                // The property name is empty when the text gives a literal vector, so the value is
                // passed along with it.
                if (info != nullptr)
                    info->GetParameters().AddVectorParam(TruncateToInt(index), 4, value.propertyName, value.value);
            }
            else if (Is(Kind::kMatrix))
            {
                Advance();
                float index = 0.0f;
                std::string_view property;
                if (!ExpectNumber(index) || !ExpectChar(',') || !ExpectText(Kind::kPropertyRef, property))
                    return false;
                if (info != nullptr)
                    info->GetParameters().AddMatrixParam(TruncateToInt(index), FastPropertyName(property));
            }
            else if (Is(Kind::kSetTexture))
            {
                Advance();
                std::string_view property;
                int ignoredKind = 0;
                // The texture kind in braces must be present and valid, but only the property name
                // is used.
                if (!ExpectText(Kind::kPropertyRef, property) || !ExpectChar('{') ||
                    !ExpectValue(Kind::kTextureKind, ignoredKind) || !ExpectChar('}'))
                    return false;
                if (info != nullptr)
                    info->GetParameters().AddTextureParam(property, -1);
            }
            else if (Is(Kind::kKeywords))
            {
                Advance();
                if (!ExpectChar('{'))
                    return false;
                // Each keywords block is handed over as one list, so strings in the same block
                // stay together and apart from those of another block.
                std::vector<std::string> keywords;
                while (Is(Kind::kString))
                {
                    keywords.emplace_back(m_Token.text);
                    Advance();
                }
                if (!ExpectChar('}'))
                    return false;
                if (info != nullptr)
                    info->AddKeywords(keywords);
            }
            else
            {
                break;
            }
        }
        if (info != nullptr)
            programs.AddProgram(std::move(info));
        return true;
    }

    MirolexScanner m_Scanner;
    MirolexToken m_Token;
    IntShader& m_Shader;
    // Enclosing state blocks; the base state at the bottom is not owned.
    std::vector<ShaderState*> m_States;
    GfxDeviceRenderer m_Renderer;
    std::vector<ShaderTextureStage> m_Stages;
    // Set only while the body of one sub-program is being parsed.
    bool m_SkipSubProgram = false;
    // Number of categories currently open; sub-shaders and passes do not count, as they cannot
    // nest.
    int m_Depth = 0;
};
} // namespace

// Sets the state that later parses start from; null restores the defaults. The argument is copied,
// so the caller keeps its own object. Shaders parsed earlier are not affected.
void SetBaseShaderState(const ShaderState* state)
{
    if (state == nullptr)
    {
        s_BaseState = std::make_unique<ShaderState>();
        return;
    }
    auto copy = std::make_unique<ShaderState>(*state);
    // Channel bindings are left out of the base state, otherwise blocks of every later shader
    // would start with them.
    copy->m_Channels.Clear();
    // The old state is destroyed only here, after the copy is complete, so passing the result of
    // GetBaseShaderState back in is allowed.
    s_BaseState = std::move(copy);
}

// Creates a default state on first use, so the result is always valid. The reference holds until
// the next SetBaseShaderState, which replaces the object.
const ShaderState& GetBaseShaderState()
{
    if (s_BaseState == nullptr)
        s_BaseState = std::make_unique<ShaderState>();
    return *s_BaseState;
}

// Returns the finished shader, or null after an error or when no sub-shader remains. A null result
// comes with a reported message, except when the text itself turned its fallback off and left no
// sub-shader.
std::unique_ptr<IntShader> ParseMirolexShader(std::string_view text)
{
    if (s_Parsing)
    {
        ReportMirolexError("Already parsing (parser is not re-entrant)", -1);
        return nullptr;
    }
    // The text ends at the first null character, so a terminator included in the view does not
    // reach the scanner. Without one, find returns npos and the whole text is kept. The size limit
    // below applies to the shortened text.
    text = text.substr(0, text.find('\0'));
    if (text.size() > kMaxMirolexTextSize)
    {
        ReportMirolexError(
            FormatString("Shader text too large (%zu bytes, at most %zu)", text.size(), kMaxMirolexTextSize), -1);
        return nullptr;
    }

    s_Parsing = true;
    ClearMirolexError();
    // Called for its side effect: it creates the base state that the parser constructor puts at
    // the bottom of its stack.
    GetBaseShaderState();
    s_ShaderName.clear();

    auto shader = std::make_unique<IntShader>();
    // Both previous pointers are saved so that they can be put back below. The shader made here
    // may be destroyed on return, and neither pointer may be left aimed at it.
    IntShader* const previousUnderConstruction = s_ShaderUnderConstruction;
    IntShader* const previousCurrent = GetCurrentShader();
    s_ShaderUnderConstruction = shader.get();
    SetCurrentShader(shader.get());

    bool ok = MirolexParser(text, *shader).Run();
    // Cleared before fallbacks are resolved, so a parse started from there is not refused as
    // re-entrant.
    s_Parsing = false;
    // Catches errors that did not stop the parser, such as a script pass without a name. The check
    // comes before the fallbacks, so an error flagged while resolving them does not reject this
    // shader.
    ok = ok && !HasMirolexError();
    if (ok)
    {
        // A parse started while fallbacks are resolved would overwrite s_ShaderName, so a copy is
        // kept and written back for later messages.
        const std::string name = s_ShaderName;
        shader->ResolveFallbacks();
        s_ShaderName = name;
    }

    s_ShaderUnderConstruction = previousUnderConstruction;
    SetCurrentShader(previousCurrent);
    if (ok && !shader->GetSubShaders().empty())
        return shader;
    // Reached with ok set only when parsing succeeded but no sub-shader is available, even from a
    // fallback. If ok is false the error has already been reported, and a second message would
    // only hide the cause.
    if (ok && !shader->IsFallbackOff())
        ReportMirolexError(
            FormatString("Shader '%s': no subshaders can run on this graphics card", shader->GetName().c_str()), -1);
    return nullptr;
}
