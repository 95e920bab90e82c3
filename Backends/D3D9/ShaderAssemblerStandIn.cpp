/*
 * Turns shader assembly text into 32-bit tokens, one line at a time. Run sends the first line with
 * content to ReadVersion, and the version found there then decides which registers, instructions
 * and modifiers the later lines may use. AssembleLine cuts a line into mnemonic and operands and
 * passes them to Define, to Declare or through the instruction table to Destination and Source.
 * Tokens are appended to the caller's ShaderAssembly as the line is read, so a refusal can come
 * halfway through an instruction; Fail then drops everything gathered so far and leaves one
 * message.
 */
#include "Backends/D3D9/ShaderAssembler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace d3d9
{
namespace
{
// Token layout of the runtime's shader byte code.
constexpr uint32_t kEndToken = 0x0000FFFFu;
// Bit 30 of an instruction token pairs the instruction with the one before it. AssembleLine sets
// it for a line that starts with '+'.
constexpr uint32_t kCoIssue = 0x40000000u;
// Bit 31 marks a register operand; instruction tokens leave it clear. The literal values of a def
// can have it too, as -1.0 does, so those are known by their position only.
constexpr uint32_t kParameter = 0x80000000u;
constexpr uint32_t kWriteMaskAll = 0xFu;
// Two bits for each component, x in the lowest: 0 + (1 << 2) + (2 << 4) + (3 << 6) = 0xE4 reads
// xyzw unchanged.
constexpr uint32_t kSwizzleIdentity = 0xE4u;
constexpr uint32_t kResultSaturate = 1u;
// The source modifiers fill a field that starts at bit 24 of a source token. For bias, sign and
// absolute, the value one higher is the negated form, which Source reaches by adding 1: -r0_bx2
// gives 4 + 1 = 5.
constexpr uint32_t kSourceNegate = 1u;
constexpr uint32_t kSourceBias = 2u;
constexpr uint32_t kSourceSign = 4u;
constexpr uint32_t kSourceComplement = 6u;
constexpr uint32_t kSourceAbsolute = 11u;

// RegisterBits puts these values into the token stream, so the byte code format fixes them and
// they must not be renumbered. Two names may share a value where the shader version tells them
// apart.
enum RegisterType : uint32_t
{
    kTemp = 0,
    kInput = 1,
    kConst = 2,
    kTexture = 3, // also the vertex address register
    kRasterOut = 4,
    kAttributeOut = 5,
    kTexCoordOut = 6, // also the vs_3_0 outputs
    kConstInt = 7,
    kColorOut = 8,
    kDepthOut = 9,
    kSampler = 10,
    kConstBool = 14,
    kLoop = 15,
    kMisc = 17,
    kPredicate = 19,
};

// The default values serve no lookup: AssembleLine, which consults the version, runs only after
// ReadVersion has set it.
struct Version
{
    bool pixel = false;
    int major = 0;
    int minor = 0;
    // Testing the major number is enough while ps_1_1 is the one pixel version of major 1 that
    // ReadVersion knows. Another 1.x pixel version there would pass for ps_1_1 everywhere.
    bool IsPixel11() const { return pixel && major == 1; }
};

// A register name of a shader version: its letters, type, how many there are
// and whether a number follows the letters.
struct RegisterName
{
    const char* letters;
    RegisterType type;
    // The first number that is out of range: with 8, c7 is the last constant. Names without a
    // number have 1, so that their number 0 passes the same test.
    int count;
    bool numbered;
    // Tested for destinations only. Define and Declare name constants and inputs, which are not
    // writable, and therefore look them up as if for reading.
    bool writable;
};

// The types and numbers from this table reach the finished stream. Those from the other tables
// serve only the checks, because Run cuts the stream of every other version.
constexpr RegisterName kPixel11Registers[] = {
    {"r", kTemp, 2, true, true},
    {"t", kTexture, 4, true, true},
    {"v", kInput, 2, true, false},
    {"c", kConst, 8, true, false},
};
constexpr RegisterName kPixel20Registers[] = {
    {"r", kTemp, 12, true, true},          {"t", kTexture, 8, true, false},  {"v", kInput, 2, true, false},
    {"c", kConst, 32, true, false},        {"s", kSampler, 16, true, false}, {"oC", kColorOut, 4, true, true},
    {"oDepth", kDepthOut, 1, false, true},
};
constexpr RegisterName kPixel30Registers[] = {
    {"r", kTemp, 32, true, true},          {"v", kInput, 10, true, false},     {"c", kConst, 224, true, false},
    {"i", kConstInt, 16, true, false},     {"b", kConstBool, 16, true, false}, {"s", kSampler, 16, true, false},
    {"p", kPredicate, 1, true, true},      {"aL", kLoop, 1, false, false},     {"oC", kColorOut, 4, true, true},
    {"oDepth", kDepthOut, 1, false, true}, {"vPos", kMisc, 1, false, false},   {"vFace", kMisc, 1, false, false},
};
constexpr RegisterName kVertex11Registers[] = {
    {"r", kTemp, 12, true, true},         {"v", kInput, 16, true, false},       {"c", kConst, 256, true, false},
    {"a", kTexture, 1, true, true},       {"oPos", kRasterOut, 1, false, true}, {"oFog", kRasterOut, 1, false, true},
    {"oPts", kRasterOut, 1, false, true}, {"oD", kAttributeOut, 2, true, true}, {"oT", kTexCoordOut, 8, true, true},
};
constexpr RegisterName kVertex20Registers[] = {
    {"r", kTemp, 12, true, true},         {"v", kInput, 16, true, false},       {"c", kConst, 256, true, false},
    {"a", kTexture, 1, true, true},       {"i", kConstInt, 16, true, false},    {"b", kConstBool, 16, true, false},
    {"aL", kLoop, 1, false, false},       {"oPos", kRasterOut, 1, false, true}, {"oFog", kRasterOut, 1, false, true},
    {"oPts", kRasterOut, 1, false, true}, {"oD", kAttributeOut, 2, true, true}, {"oT", kTexCoordOut, 8, true, true},
};
// The single "o" file stands in place of the oPos, oFog, oPts, oD and oT names of the earlier
// vertex versions, which are refused here.
constexpr RegisterName kVertex30Registers[] = {
    {"r", kTemp, 32, true, true},        {"v", kInput, 16, true, false},    {"c", kConst, 256, true, false},
    {"a", kTexture, 1, true, true},      {"i", kConstInt, 16, true, false}, {"b", kConstBool, 16, true, false},
    {"aL", kLoop, 1, false, false},      {"p", kPredicate, 1, true, true},  {"s", kSampler, 4, true, false},
    {"o", kTexCoordOut, 12, true, true},
};

struct RegisterSet
{
    const RegisterName* names;
    size_t count;
};

// Takes the length from the array type, so a row added to a register table is searched without a
// count to update.
template <size_t N> constexpr RegisterSet Set(const RegisterName (&names)[N])
{
    return {names, N};
}

// A major version other than 1 and 2 falls through to the 3.0 tables, and VersionBit does the
// same. A new version in ReadVersion needs a look at both.
RegisterSet RegistersOf(const Version& version)
{
    if (version.pixel)
        return version.major == 1 ? Set(kPixel11Registers)
                                  : (version.major == 2 ? Set(kPixel20Registers) : Set(kPixel30Registers));
    return version.major == 1 ? Set(kVertex11Registers)
                              : (version.major == 2 ? Set(kVertex20Registers) : Set(kVertex30Registers));
}

// An instruction: its opcode, whether it writes a destination, how many
// sources it reads, and the versions that have it.
enum Versions : uint8_t
{
    // One bit for each version, so that a table row can hold a set of them and VersionBit gives
    // the one to test. Two bits of the uint8_t are still free.
    kPs11 = 1,
    kPs2 = 2,
    kPs3 = 4,
    kVs1 = 8,
    kVs2 = 16,
    kVs3 = 32,
    kSm2Up = kPs2 | kPs3 | kVs2 | kVs3,
    kAll = 63,
    kVertexAll = kVs1 | kVs2 | kVs3,
};

struct Instruction
{
    const char* name;
    uint32_t opcode;
    bool hasDestination;
    // Counts the sources alone; a destination comes on top. So mad, with 3 here, takes four
    // operands, and tex, with 0, takes just its destination.
    int sources;
    uint8_t versions;
};

// An opcode may stand under two names: 66 is tex with a lone destination in ps_1_1 and texld with
// two sources in later pixel versions. A name should have one row for a given version, since the
// search in AssembleLine keeps the last match.
constexpr Instruction kInstructions[] = {
    {"nop", 0, false, 0, kAll},
    {"mov", 1, true, 1, kAll},
    {"add", 2, true, 2, kAll},
    {"sub", 3, true, 2, kAll},
    {"mad", 4, true, 3, kAll},
    {"mul", 5, true, 2, kAll},
    {"rcp", 6, true, 1, kSm2Up | kVs1},
    {"rsq", 7, true, 1, kSm2Up | kVs1},
    {"dp3", 8, true, 2, kAll},
    {"dp4", 9, true, 2, kAll},
    {"min", 10, true, 2, kSm2Up | kVs1},
    {"max", 11, true, 2, kSm2Up | kVs1},
    {"slt", 12, true, 2, kVertexAll},
    {"sge", 13, true, 2, kVertexAll},
    {"exp", 14, true, 1, kSm2Up | kVs1},
    {"log", 15, true, 1, kSm2Up | kVs1},
    {"lit", 16, true, 1, kVertexAll},
    {"dst", 17, true, 2, kVertexAll},
    {"lrp", 18, true, 3, kPs11 | kSm2Up},
    {"frc", 19, true, 1, kSm2Up | kVs1},
    {"m4x4", 20, true, 2, kSm2Up | kVs1},
    {"m4x3", 21, true, 2, kSm2Up | kVs1},
    {"m3x4", 22, true, 2, kSm2Up | kVs1},
    {"m3x3", 23, true, 2, kSm2Up | kVs1},
    {"m3x2", 24, true, 2, kSm2Up | kVs1},
    {"pow", 32, true, 2, kSm2Up},
    {"crs", 33, true, 2, kSm2Up},
    {"abs", 35, true, 1, kSm2Up},
    {"nrm", 36, true, 1, kSm2Up},
    {"mova", 46, true, 1, kVs2 | kVs3},
    {"expp", 78, true, 1, kVertexAll},
    {"logp", 79, true, 1, kVertexAll},
    {"cnd", 80, true, 3, kPs11},
    {"cmp", 88, true, 3, kPs2 | kPs3},
    {"tex", 66, true, 0, kPs11},
    {"texcoord", 64, true, 0, kPs11},
    {"texld", 66, true, 2, kPs2 | kPs3},
    {"texldl", 95, true, 2, kPs3 | kVs3},
    {"texkill", 65, false, 1, kPs2 | kPs3},
    {"dsx", 86, true, 1, kPs3},
    {"dsy", 87, true, 1, kPs3},
};

uint8_t VersionBit(const Version& version)
{
    if (version.pixel)
        return version.major == 1 ? kPs11 : (version.major == 2 ? kPs2 : kPs3);
    return version.major == 1 ? kVs1 : (version.major == 2 ? kVs2 : kVs3);
}

// Good for one text: Run resets neither m_Line nor m_Version. It holds a reference to the output,
// which must outlive it.
class Assembler
{
public:
    explicit Assembler(ShaderAssembly& out)
        : m_Out(out)
    {
    }

    bool Run(std::string_view text)
    {
        // The reading methods only append, so a ShaderAssembly used before has to be emptied first
        // or its old tokens would precede the new ones.
        m_Out.tokens.clear();
        m_Out.errors.clear();
        bool haveVersion = false;
        size_t start = 0;
        // The test is <= so that an empty text still gets one pass. After the last line start is
        // size + 1, which ends the loop. A text ending in a newline gives one more, empty line,
        // which is skipped.
        while (start <= text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            // Counted before blank and comment lines are skipped, so the number in an error
            // matches the line in the text.
            ++m_Line;
            std::string_view line = StripComment(text.substr(start, end - start));
            start = end + 1;
            if (line.empty())
                continue;
            // A second version line goes to AssembleLine and is refused there as the unknown
            // instruction "ps" or "vs".
            const bool ok = haveVersion ? AssembleLine(line) : ReadVersion(line);
            if (!ok)
            {
                m_Out.tokens.clear();
                return false;
            }
            haveVersion = true;
        }
        if (!haveVersion)
            return Fail("no shader version");
        m_Out.tokens.push_back(kEndToken);
        // The braces copy the version token into a temporary list before the vector is
        // overwritten, so reading front() here is valid. A vs_2_0 text ends up as 0xFFFE0200,
        // 0x0000FFFF.
        if (!m_Version.IsPixel11())
            m_Out.tokens = {m_Out.tokens.front(), kEndToken};
        return true;
    }

private:
    // '\r' counts as blank because Run splits at '\n' alone; without it, the last operand of a
    // line with a Windows ending would keep the '\r' and be refused.
    static std::string_view Trim(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.remove_suffix(1);
        return text;
    }

    static std::string_view StripComment(std::string_view line)
    {
        // A marker that is absent gives npos, the largest value. So min picks the earlier of the
        // two markers, and with neither of them substr keeps the whole line.
        size_t cut = std::min(line.find("//"), line.find(';'));
        return Trim(line.substr(0, cut));
    }

    // Returns false so that a caller can end with "return Fail(...)". Callers that get false from
    // another method pass it on without calling this again, which keeps the first, most exact
    // message.
    bool Fail(const std::string& reason)
    {
        m_Out.tokens.clear();
        char prefix[32];
        std::snprintf(prefix, sizeof(prefix), "line %d: ", m_Line);
        m_Out.errors = prefix + reason;
        return false;
    }

    bool ReadVersion(std::string_view line)
    {
        struct Known
        {
            const char* text;
            Version version;
        };
        static constexpr Known kVersions[] = {
            {"ps_1_1", {true, 1, 1}},  {"ps_2_0", {true, 2, 0}},  {"ps_3_0", {true, 3, 0}},
            {"vs_1_1", {false, 1, 1}}, {"vs_2_0", {false, 2, 0}}, {"vs_3_0", {false, 3, 0}},
        };
        for (const Known& known : kVersions)
        {
            if (line == known.text)
            {
                m_Version = known.version;
                uint32_t tag = m_Version.pixel ? 0xFFFF0000u : 0xFFFE0000u;
                // For ps_1_1 this is 0xFFFF0000 | (1 << 8) | 1 = 0xFFFF0101.
                m_Out.tokens.push_back(tag | (m_Version.major << 8) | m_Version.minor);
                return true;
            }
        }
        return Fail("unknown shader version \"" + std::string(line) + "\"");
    }

    // Appends the instruction token, then the destination, then the sources in written order. In
    // ps_1_1, "mul_x2_sat r0.rgb, t0, c1" becomes 5, 0x81170000, 0xB0E40000, 0xA0E40001.
    bool AssembleLine(std::string_view line)
    {
        bool coIssue = false;
        if (line.front() == '+')
        {
            if (!m_Version.IsPixel11())
                return Fail("co-issue is only for ps_1_1");
            coIssue = true;
            line = Trim(line.substr(1));
        }
        size_t space = line.find_first_of(" \t");
        std::string_view mnemonic = line.substr(0, space);
        std::string_view operandText = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
        std::vector<std::string_view> operands;
        if (!operandText.empty())
        {
            size_t from = 0;
            while (true)
            {
                size_t comma = operandText.find(',', from);
                // Without a further comma, comma - from is still a huge count, which substr limits
                // to the rest of the text. A doubled or trailing comma gives an empty piece,
                // refused below.
                operands.push_back(Trim(operandText.substr(from, comma - from)));
                if (comma == std::string_view::npos)
                    break;
                from = comma + 1;
            }
            for (std::string_view operand : operands)
                if (operand.empty())
                    return Fail("empty operand");
        }

        // The name ends at the first underscore and the rest keeps its own: "mul_x2_sat" gives
        // "mul" and "_x2_sat". An instruction name in the table therefore cannot contain an
        // underscore.
        std::string_view name = mnemonic.substr(0, mnemonic.find('_'));
        std::string_view modifiers = name.size() < mnemonic.size() ? mnemonic.substr(name.size()) : std::string_view();
        if (name == "def" || name == "defi" || name == "defb")
            return Define(name, modifiers, operands, coIssue);
        // The co-issue flag need not be passed on: it can be set only in ps_1_1, where Declare
        // refuses the line anyway.
        if (name == "dcl")
            return Declare(modifiers, operands);

        // Name and version have to match together, so an instruction of another version is
        // reported as unknown.
        const Instruction* instruction = nullptr;
        for (const Instruction& candidate : kInstructions)
            if (name == candidate.name && (candidate.versions & VersionBit(m_Version)) != 0)
                instruction = &candidate;
        if (instruction == nullptr)
            return Fail("unknown instruction \"" + std::string(name) + "\"");
        const size_t expected = (instruction->hasDestination ? 1u : 0u) + instruction->sources;
        if (operands.size() != expected)
            return Fail("\"" + std::string(name) + "\" takes " + std::to_string(expected) + " operands");

        uint32_t resultModifier = 0;
        uint32_t shift = 0;
        if (!ReadInstructionModifiers(modifiers, resultModifier, shift))
            return false;
        // Holds the opcode and the co-issue bit alone. From shader model 2 on, the byte code also
        // wants the instruction's length in this token, so keeping those streams would take more
        // than removing the cut in Run.
        m_Out.tokens.push_back(instruction->opcode | (coIssue ? kCoIssue : 0u));
        size_t first = 0;
        if (instruction->hasDestination)
        {
            uint32_t token = 0;
            if (!Destination(operands[0], resultModifier, shift, token))
                return false;
            m_Out.tokens.push_back(token);
            first = 1;
        }
        else if (resultModifier != 0 || shift != 0)
            return Fail("\"" + std::string(name) + "\" takes no modifier");
        for (size_t i = first; i < operands.size(); ++i)
        {
            uint32_t token = 0;
            if (!Source(operands[i], token))
                return false;
            m_Out.tokens.push_back(token);
        }
        return true;
    }

    // Modifiers may come in any order, and of several scales the last one counts. The shift is a
    // power of two in four bits: 1 doubles, 2 multiplies by four, and 0xF is -1, which halves.
    bool ReadInstructionModifiers(std::string_view modifiers, uint32_t& resultModifier, uint32_t& shift)
    {
        while (!modifiers.empty())
        {
            // Searching from 1 steps over the underscore that begins the current modifier and
            // finds the start of the next.
            size_t next = modifiers.find('_', 1);
            std::string_view modifier = modifiers.substr(0, next);
            modifiers = next == std::string_view::npos ? std::string_view() : modifiers.substr(next);
            if (modifier == "_sat")
                resultModifier |= kResultSaturate;
            else if (modifier == "_pp" && !m_Version.IsPixel11())
                resultModifier |= 2u;
            else if (m_Version.IsPixel11() && modifier == "_x2")
                shift = 1;
            else if (m_Version.IsPixel11() && modifier == "_x4")
                shift = 2;
            else if (m_Version.IsPixel11() && modifier == "_d2")
                shift = 0xF;
            else
                return Fail("unknown instruction modifier \"" + std::string(modifier) + "\"");
        }
        return true;
    }

    // The letters and number of a register; false with the error set.
    bool Register(std::string_view text, bool writing, uint32_t& outType, uint32_t& outNumber)
    {
        // Takes all leading letters and compares them whole and by case, so "o" cannot match "oC1"
        // and the order of the rows in a table does not matter.
        size_t letters = 0;
        while (letters < text.size() &&
               ((text[letters] >= 'a' && text[letters] <= 'z') || (text[letters] >= 'A' && text[letters] <= 'Z')))
            ++letters;
        std::string_view name = text.substr(0, letters);
        std::string_view digits = text.substr(letters);
        RegisterSet set = RegistersOf(m_Version);
        for (size_t i = 0; i < set.count; ++i)
        {
            const RegisterName& known = set.names[i];
            if (name != known.letters)
                continue;
            int number = 0;
            if (known.numbered)
            {
                // At most three digits, so atoi cannot overflow before the range check below.
                if (digits.empty() || digits.size() > 3 ||
                    digits.find_first_not_of("0123456789") != std::string_view::npos)
                    return Fail("register \"" + std::string(text) + "\" needs a number");
                number = std::atoi(std::string(digits).c_str());
            }
            else if (!digits.empty())
                return Fail("register \"" + std::string(text) + "\" takes no number");
            if (number >= known.count)
                return Fail("register \"" + std::string(text) + "\" is out of range");
            if (writing && !known.writable)
                return Fail("register \"" + std::string(text) + "\" cannot be written");
            outType = known.type;
            outNumber = static_cast<uint32_t>(number);
            return true;
        }
        return Fail("unknown register \"" + std::string(text) + "\"");
    }

    static uint32_t RegisterBits(uint32_t type, uint32_t number)
    {
        // The type is split: its low three bits go to bits 28 to 30, its upper two to bits 11 and
        // 12. For s3, type 10 gives 2 << 28 and 8 << 8, so the result is 0xA0000803.
        return kParameter | ((type & 7u) << 28) | ((type & 0x18u) << 8) | (number & 0x7FFu);
    }

    // Colour and position letters mean the same components and may be mixed. The -1 for other
    // characters is relied on by both callers to refuse them.
    static int Component(char c)
    {
        switch (c)
        {
        case 'x':
        case 'r':
            return 0;
        case 'y':
        case 'g':
            return 1;
        case 'z':
        case 'b':
            return 2;
        case 'w':
        case 'a':
            return 3;
        default:
            return -1;
        }
    }

    bool Destination(std::string_view text, uint32_t resultModifier, uint32_t shift, uint32_t& outToken)
    {
        size_t dot = text.find('.');
        uint32_t mask = kWriteMaskAll;
        if (dot != std::string_view::npos)
        {
            mask = 0;
            int last = -1;
            for (char c : text.substr(dot + 1))
            {
                int component = Component(c);
                // Components must rise, which refuses both "yx" and "xx". An unknown letter is -1
                // and fails here as well, even in first place, because last starts at -1; the
                // shift below never sees a negative count.
                if (component <= last)
                    return Fail("bad write mask in \"" + std::string(text) + "\"");
                last = component;
                mask |= 1u << component;
            }
            if (mask == 0)
                return Fail("bad write mask in \"" + std::string(text) + "\"");
        }
        uint32_t type = 0;
        uint32_t number = 0;
        if (!Register(text.substr(0, dot), true, type, number))
            return false;
        outToken = RegisterBits(type, number) | (mask << 16) | (resultModifier << 20) | (shift << 24);
        return true;
    }

    // Peels the text from the outside in: sign or "1-", swizzle, relative address, suffix, and
    // last the bare register. "1-r0.a" in ps_1_1 gives 0x86FF0000: modifier 6, swizzle 0xFF,
    // register r0.
    bool Source(std::string_view text, uint32_t& outToken)
    {
        uint32_t modifier = 0;
        if (text.substr(0, 2) == "1-" && m_Version.IsPixel11())
        {
            modifier = kSourceComplement;
            text = Trim(text.substr(2));
        }
        else if (text.substr(0, 1) == "-")
        {
            modifier = kSourceNegate;
            text = Trim(text.substr(1));
        }
        // The search for the swizzle's dot starts behind the bracket, or the dot of a0.x in
        // "c[a0.x].xyz" would be taken for it.
        const size_t closing = text.find(']');
        size_t dot = text.find('.', closing == std::string_view::npos ? 0 : closing);
        std::string_view swizzleText = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        std::string_view body = text.substr(0, dot);
        // Relative addressing: c[a0.x], c[a0.x + 4], c4[a0.x], in the grammar of the later versions.
        size_t bracket = body.find('[');
        if (bracket != std::string_view::npos)
        {
            if (m_Version.IsPixel11() || body.back() != ']')
                return Fail("bad relative address in \"" + std::string(text) + "\"");
            std::string_view inside = body.substr(bracket + 1, body.size() - bracket - 2);
            std::string_view index = Trim(inside.substr(0, inside.find('+')));
            if (index != "a0.x" && index != "aL")
                return Fail("bad relative address in \"" + std::string(text) + "\"");
            // The address is checked and then dropped; no token records it. Run discards the
            // tokens of the versions that accept one.
            body = body.substr(0, bracket);
            // Register insists on a number after "c", so the form without a base counts from c0.
            if (body == "c")
                body = "c0";
        }
        // The suffix stands before the swizzle, as in "r0_bx2.a"; the dot has been cut off by now.
        size_t suffix = body.find('_');
        std::string_view suffixText = suffix == std::string_view::npos ? std::string_view() : body.substr(suffix);
        body = body.substr(0, suffix);
        if (!suffixText.empty())
        {
            // A minus can join a suffix, since the modifier field has values for both together.
            // "1-" cannot, so "1-r0_bx2" is refused.
            if (modifier != 0 && modifier != kSourceNegate)
                return Fail("too many source modifiers in \"" + std::string(text) + "\"");
            const bool negated = modifier == kSourceNegate;
            if (suffixText == "_bx2" && m_Version.IsPixel11())
                modifier = kSourceSign + (negated ? 1u : 0u);
            else if (suffixText == "_bias" && m_Version.IsPixel11())
                modifier = kSourceBias + (negated ? 1u : 0u);
            else if (suffixText == "_abs" && m_Version.major == 3)
                modifier = kSourceAbsolute + (negated ? 1u : 0u);
            else
                return Fail("unknown source modifier \"" + std::string(suffixText) + "\"");
        }
        uint32_t swizzle = kSwizzleIdentity;
        if (dot != std::string_view::npos)
        {
            if (swizzleText.empty() || swizzleText.size() > 4)
                return Fail("bad swizzle in \"" + std::string(text) + "\"");
            swizzle = 0;
            int component = 0;
            for (size_t i = 0; i < 4; ++i)
            {
                // Past the end of the text the last component repeats: "a" reads as aaaa, 0xFF,
                // and "xyz" as xyzz, 0xA4.
                if (i < swizzleText.size())
                    component = Component(swizzleText[i]);
                if (component < 0)
                    return Fail("bad swizzle in \"" + std::string(text) + "\"");
                swizzle |= static_cast<uint32_t>(component) << (2 * i);
            }
        }
        uint32_t type = 0;
        uint32_t number = 0;
        if (!Register(body, false, type, number))
            return false;
        outToken = RegisterBits(type, number) | (swizzle << 16) | (modifier << 24);
        return true;
    }

    // Writes the opcode, the register with a full write mask, and the values as raw bits: four for
    // def and defi, one for defb.
    bool Define(std::string_view name, std::string_view modifiers, const std::vector<std::string_view>& operands,
                bool coIssue)
    {
        if (coIssue || !modifiers.empty())
            return Fail("\"" + std::string(name) + "\" takes no modifier");
        const bool isBool = name == "defb";
        const size_t expected = isBool ? 2 : 5;
        if (operands.size() != expected)
            return Fail("\"" + std::string(name) + "\" takes " + std::to_string(expected) + " operands");
        if (name != "def" && m_Version.major < 2)
            return Fail("\"" + std::string(name) + "\" needs shader version 2.0");
        uint32_t type = 0;
        uint32_t number = 0;
        if (!Register(operands[0], false, type, number))
            return false;
        // Register accepts whatever name the version has, so the type comparison is what keeps
        // "def r0, ..." out.
        const uint32_t wanted = name == "def" ? kConst : (isBool ? kConstBool : kConstInt);
        if (type != wanted)
            return Fail("\"" + std::string(name) + "\" cannot define \"" + std::string(operands[0]) + "\"");
        m_Out.tokens.push_back(isBool ? 83u : (name == "def" ? 81u : 82u));
        m_Out.tokens.push_back(RegisterBits(type, number) | (kWriteMaskAll << 16));
        for (size_t i = 1; i < operands.size(); ++i)
        {
            // strtol and strtof need a terminated string, which a view into the line is not.
            std::string value(operands[i]);
            char* end = nullptr;
            uint32_t bits = 0;
            if (isBool)
            {
                if (value != "true" && value != "false")
                    return Fail("\"" + value + "\" is no boolean");
                bits = value == "true" ? 1u : 0u;
            }
            else if (name == "defi")
            {
                long integer = std::strtol(value.c_str(), &end, 10);
                if (end == value.c_str() || *end != '\0')
                    return Fail("\"" + value + "\" is no integer");
                bits = static_cast<uint32_t>(integer);
            }
            else
            {
                float number = std::strtof(value.c_str(), &end);
                // Both tests are needed: the first refuses text with no number at all, the second
                // leftovers such as the f in "1.0f".
                if (end == value.c_str() || *end != '\0')
                    return Fail("\"" + value + "\" is no number");
                // Copies the float's bit pattern instead of converting its value: 1.0 becomes
                // 0x3F800000, not 1.
                std::memcpy(&bits, &number, sizeof(bits));
            }
            m_Out.tokens.push_back(bits);
        }
        return true;
    }

    // dcl lines of the later versions: a usage (position, texcoord1, ...), a
    // sampler kind (2d, cube, volume) or nothing, then one register.
    bool Declare(std::string_view modifiers, const std::vector<std::string_view>& operands)
    {
        // vs_1_1 may declare its inputs, so only the pixel side of major 1 is refused. An accepted
        // line adds no tokens.
        if (m_Version.major < 2 && m_Version.pixel)
            return Fail("\"dcl\" needs shader version 2.0");
        if (operands.size() != 1)
            return Fail("\"dcl\" takes 1 operand");
        static constexpr const char* kUsages[] = {
            "position",   "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent", "binormal",
            "tessfactor", "positiont",   "color",        "fog",    "depth", "sample",   "cube",    "volume"};
        while (!modifiers.empty())
        {
            size_t next = modifiers.find('_', 1);
            std::string_view modifier = modifiers.substr(1, next == std::string_view::npos ? next : next - 1);
            modifiers = next == std::string_view::npos ? std::string_view() : modifiers.substr(next);
            // "2d" has to be caught before digits are cut off below, which would leave an empty
            // name.
            if (modifier == "pp" || modifier == "centroid" || modifier == "2d")
                continue;
            // Drops the usage index, so "texcoord1" is looked up as "texcoord".
            std::string_view usage = modifier.substr(0, modifier.find_first_of("0123456789"));
            bool known = false;
            for (const char* candidate : kUsages)
                known = known || usage == candidate;
            if (!known)
                return Fail("unknown declaration \"" + std::string(modifier) + "\"");
        }
        // A write mask may follow the register, as in "v0.xy"; Register would refuse it as part of
        // the number.
        std::string_view registerText = operands[0].substr(0, operands[0].find('.'));
        uint32_t type = 0;
        uint32_t number = 0;
        return Register(registerText, false, type, number);
    }

    ShaderAssembly& m_Out;
    Version m_Version;
    int m_Line = 0;
};
} // namespace

// Each call has its own Assembler, so line numbers start at 1 and no version carries over between
// texts.
bool AssembleShaderStandIn(std::string_view text, ShaderAssembly& out)
{
    return Assembler(out).Run(text);
}
} // namespace d3d9
