/*
 * Reads the text of a scene line by line into a SceneDescription and stops at the first problem,
 * returned as a "line N: ..." string; an empty string means success. ParseSceneDescription splits
 * each line into keyword and rest, then hands it to the settings chain or, once an object exists,
 * to the parser that kProperties lists for the keyword. Order carries meaning: a property belongs
 * to the latest object, curves and events to its latest clip, fields to its latest script. "field"
 * lines take their own path, since their values can span lines: Tokenize cuts them up,
 * ValueContinuation decides how far they reach, and FieldParser reads the tokens recursively.
 */
#include "Tools/SampleGame/SceneDescription.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>

namespace
{
// One line split at the first run of blanks: the keyword and the rest.
struct Line
{
    // Counted from 1, as the problem messages show it.
    int number = 0;
    std::string keyword;
    // Trimmed at both ends; empty when the keyword stands alone, which the flag-like keywords
    // demand and most others refuse.
    std::string rest;
};

// Gives an empty string for text that is all blanks. "\r" counts as a blank because lines are
// split at "\n" alone, so a line ending in "\r\n" still carries its "\r" here.
std::string Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The whole text has to be the number: from_chars stops at the first character it can't use, so
// "1.5x" fails the test against end. Leading blanks, a leading "+" and empty text fail too. "nan"
// and "inf" do pass, so a caller that can't take them must test the range itself. After a failure
// out may already hold the part that was read.
bool ParseFloat(std::string_view text, float& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

// Decimal digits with an optional minus sign, up to the end of the text: "3.0" fails because
// reading stops at the point, and a number too large for int fails through ec.
bool ParseInt(std::string_view text, int& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

// Wants exactly three words. The components are converted one after the other, so when y is bad, x
// has already been written to out.
bool ParseVector(const std::string& text, Vector3f& out)
{
    std::istringstream words(text);
    std::string x, y, z, extra;
    words >> x >> y >> z;
    // z stays empty when there are fewer than three words; a fourth word makes the second test
    // true.
    if (z.empty() || (words >> extra))
        return false;
    return ParseFloat(x, out.x) && ParseFloat(y, out.y) && ParseFloat(z, out.z);
}

// The result is never empty, which is what lets callers use an empty string for success.
std::string Problem(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

std::string Problem(const Line& line, const std::string& what)
{
    return Problem(line.number, what);
}

// A word that switches something of the light above on.
std::string SetLightFlag(const Line& line, const SceneObjectDescription& o, bool& flag)
{
    // SetLightFlag relies on light being filled in by an earlier "light" line of the same object,
    // so "halo" or "flare" above that line is refused.
    if (o.light.empty() || !line.rest.empty())
        return Problem(line, line.keyword + " takes no value and follows a light line");
    flag = true;
    return std::string();
}

// Ties a kind to the word it is written as and to the count of number tokens that ParseValue reads
// for it.
struct KindRow
{
    SceneFieldKind kind;
    const char* name;
    // How many numbers a value is written with; 0 for the other kinds.
    int numbers;
};

// kClass has no row on purpose of lookup: a kind word that matches no name here is taken as a
// class name. A name added to this table therefore stops being usable as the name of a
// serializable class.
constexpr KindRow kKinds[] = {
    {SceneFieldKind::kInt, "int", 1},
    {SceneFieldKind::kBool, "bool", 1},
    {SceneFieldKind::kFloat, "float", 1},
    {SceneFieldKind::kDouble, "double", 1},
    {SceneFieldKind::kByte, "byte", 1},
    {SceneFieldKind::kEnum, "enum", 1},
    {SceneFieldKind::kString, "string", 0},
    {SceneFieldKind::kVector2, "Vector2", 2},
    {SceneFieldKind::kVector3, "Vector3", 3},
    {SceneFieldKind::kVector4, "Vector4", 4},
    {SceneFieldKind::kQuaternion, "Quaternion", 4},
    {SceneFieldKind::kColor, "Color", 4},
    {SceneFieldKind::kRect, "Rect", 4},
    {SceneFieldKind::kMatrix4x4, "Matrix4x4", 16},
    {SceneFieldKind::kLayerMask, "LayerMask", 1},
    {SceneFieldKind::kGameObject, "object", 0},
    {SceneFieldKind::kComponent, "component", 0},
    {SceneFieldKind::kAsset, "asset", 0},
    {SceneFieldKind::kAnimationCurve, "AnimationCurve", 0},
};

// Compares with case, so "Vector3" is found and "vector3" is not. Null is no error yet; ParseField
// then tries the word as a class name.
const KindRow* FindKind(std::string_view name)
{
    for (const KindRow& row : kKinds)
    {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

// Falls back to a row with 0 numbers for a kind that is not in the table, so ParseValue's number
// loop does nothing for class values.
const KindRow& KindRowOf(SceneFieldKind kind)
{
    for (const KindRow& row : kKinds)
    {
        if (row.kind == kind)
            return row;
    }
    // Static because a reference to it is returned and has to outlive the call.
    static constexpr KindRow kClassRow{SceneFieldKind::kClass, "", 0};
    return kClassRow;
}

// Accepts a letter or underscore followed by letters, digits and underscores. Also used for field
// names and level names, so a dot or a blank in any of these is refused.
bool IsClassName(std::string_view word)
{
    // The casts matter: isalpha and isalnum are undefined for negative values, which a plain char
    // can hold for bytes above 127.
    if (word.empty() || !(std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_'))
        return false;
    for (char c : word)
    {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    return true;
}

// Objects of serializable classes nest at most this deep in a value: far more
// than any game needs, and few enough that reading them stays well within the
// stack.
constexpr int kMaximumNesting = 100;

// A field's value is read as tokens: words, quoted strings, the marks
// "{", "}", "," and ";", and the ends of lines inside braces.
struct Token
{
    // Tokenize makes only the first three types. ParseSceneDescription puts a kLineEnd between the
    // lines it joins, and FieldParser adds the single kEnd at the back.
    enum Type
    {
        kWord,
        kString,
        kMark,
        kLineEnd,
        kEnd,
    };
    Type type = kEnd;
    std::string text;
    // The line the token stood on, so a problem inside a long value names the right line and not
    // that of the "field" keyword.
    int line = 0;
};

// These end a word even without a blank around them: "1,2" becomes the word "1", the mark "," and
// the word "2".
bool IsMark(char c)
{
    return c == '{' || c == '}' || c == ',' || c == ';';
}

// Appends the tokens of one line; "#" outside quotes starts a comment.
std::string Tokenize(std::string_view text, int line, std::vector<Token>& out)
{
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        // The test is made where a token starts, so "a #b" leaves just "a" while "a#b" is read as
        // one word.
        if (c == '#')
            break;
        if (IsMark(c))
        {
            out.push_back({Token::kMark, std::string(1, c), line});
            ++i;
            continue;
        }
        if (c == '"')
        {
            std::string value;
            ++i;
            while (i < text.size() && text[i] != '"')
            {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. As the last character of the line it has nothing to escape and is
                // kept as it is; the missing quote is then reported below.
                if (text[i] == '\\' && i + 1 < text.size())
                {
                    ++i;
                    const char escaped = text[i];
                    // "\n" and "\t" become a line feed and a tab; any other escaped character
                    // stands for itself, which covers the quote and the backslash.
                    value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                }
                else
                {
                    value += text[i];
                }
                ++i;
            }
            // Only one line is seen at a time, so a quoted string can't run over a line's end, not
            // even inside braces.
            if (i >= text.size())
                return Problem(line, "a string is missing its closing quote");
            ++i;
            out.push_back({Token::kString, std::move(value), line});
            continue;
        }
        // The character here is no blank, quote or mark, so the loop below takes at least one
        // character and the outer loop moves on.
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '"' &&
               !IsMark(text[i]))
            ++i;
        out.push_back({Token::kWord, std::string(text.substr(start, i - start)), line});
    }
    return std::string();
}

// Reads the fields of a "field" line (with the lines its braces span) or
// of a serializable class's braces.
class FieldParser
{
public:
    // Adds a kEnd token behind the given ones, so Peek has something to return at every position.
    // It carries the line of the last real token, for problems found at the end of a value.
    explicit FieldParser(std::vector<Token> tokens)
        : m_Tokens(std::move(tokens))
    {
        const int last = m_Tokens.empty() ? 0 : m_Tokens.back().line;
        m_Tokens.push_back({Token::kEnd, std::string(), last});
    }

    // NAME KIND VALUE up to the end of the tokens.
    std::string ParseTopField(SceneFieldDescription& field)
    {
        // ParseField stops after the value it understands; what is left over is the caller's to
        // judge. In "field speed int 1 2" the "2" remains and is reported here, and so would a ";"
        // be, since that separates fields only inside braces.
        if (std::string problem = ParseField(field); !problem.empty())
            return problem;
        if (Peek().type != Token::kEnd)
            return Problem(Peek().line, Describe(Peek()) + " follows the value of " + field.name);
        return std::string();
    }

private:
    const Token& Peek() const { return m_Tokens[m_Position]; }
    // Never moves past the kEnd token at the back, so taking too often returns kEnd again. The
    // reference stays valid for the life of the parser because m_Tokens does not change after the
    // constructor; ParseField keeps two such references and a view into one of them.
    const Token& Take() { return m_Tokens[m_Position < m_Tokens.size() - 1 ? m_Position++ : m_Position]; }
    // The type is tested first, so a quoted "{" is not mistaken for a brace.
    bool AtMark(char mark) const { return Peek().type == Token::kMark && Peek().text[0] == mark; }
    void SkipLineEnds()
    {
        // Needs no bounds test: the kEnd token is no line end and stops the loop.
        while (Peek().type == Token::kLineEnd)
            ++m_Position;
    }
    static std::string Describe(const Token& token)
    {
        switch (token.type)
        {
        case Token::kEnd:
        case Token::kLineEnd:
            return "the end of the line";
        default:
            return "\"" + token.text + "\"";
        }
    }
    // Where a field's value ends: the end, or inside braces ";", a line's
    // end or the closing brace.
    bool AtFieldEnd() const
    {
        // Looks without taking, so the separator or closing brace is still there for
        // ParseObjectFields to handle.
        return Peek().type == Token::kEnd || Peek().type == Token::kLineEnd || AtMark(';') || AtMark('}');
    }

    // Reads NAME KIND VALUE and leaves the position just behind the value. It recurses for class
    // kinds by way of ParseValue, ParseObject and ParseObjectFields, with m_Nesting limiting the
    // depth.
    std::string ParseField(SceneFieldDescription& field)
    {
        const Token& name = Take();
        // Set before the checks, from the name's own token, since a field inside braces can stand
        // on a later line than the one around it.
        field.line = name.line;
        if (name.type != Token::kWord || !IsClassName(name.text))
            return Problem(name.line, "a field needs a name, a kind and a value");
        field.name = name.text;
        const Token& kindToken = Take();
        if (kindToken.type != Token::kWord)
            return Problem(kindToken.line, field.name + " needs a kind and a value");
        std::string_view kindName = kindToken.text;
        constexpr std::string_view kArraySuffix = "[]";
        // "[]" alone is not longer than the suffix, so it keeps its brackets and is refused
        // further down as no field kind.
        if (kindName.size() > kArraySuffix.size() && kindName.ends_with(kArraySuffix))
        {
            field.isArray = true;
            // Only the view shrinks, from "int[]" to "int"; the token keeps its full text for the
            // messages.
            kindName.remove_suffix(kArraySuffix.size());
        }
        if (const KindRow* row = FindKind(kindName))
        {
            field.kind = row->kind;
        }
        else if (IsClassName(kindName))
        {
            field.kind = SceneFieldKind::kClass;
            field.className = kindName;
        }
        else
        {
            return Problem(kindToken.line, "\"" + kindToken.text + "\" is no field kind");
        }
        // The player reads every scalar kind in arrays but double, and no
        // arrays of curves.
        if (field.isArray && (field.kind == SceneFieldKind::kDouble || field.kind == SceneFieldKind::kAnimationCurve))
            return Problem(kindToken.line, "the player reads no arrays of " + std::string(kindName));

        // A single field ends up with exactly one entry in values, an array with one for each
        // element, so readers of the result can treat both alike.
        if (!field.isArray)
            return ParseValue(field, field.values.emplace_back());
        // No value is an empty array; a comma asks for one more.
        if (AtFieldEnd())
            return std::string();
        while (true)
        {
            if (std::string problem = ParseValue(field, field.values.emplace_back()); !problem.empty())
                return problem;
            if (!AtMark(','))
                return std::string();
            // Line ends are passed over only after a comma. "1, 2," with "3" on the next line
            // gives three values, while a line end without a comma before it closes the array.
            Take();
            SkipLineEnds();
        }
    }

    // Takes one token and appends one number. ParseValue calls it as often as the kind's row says,
    // so a Vector3 written "1 2" fails on the third call, which meets the end of the field.
    std::string ParseNumber(const SceneFieldDescription& field, const KindRow& row, SceneFieldValue& value)
    {
        const Token& token = Take();
        // Only for the message: "an int", but "a float".
        const std::string what = (std::strchr("aeiou", row.name[0]) != nullptr ? "an " : "a ") + std::string(row.name);
        if (token.type != Token::kWord)
        {
            if (field.kind == SceneFieldKind::kBool)
                return Problem(token.line, field.name + " needs true or false");
            return Problem(token.line, field.name + " needs " + std::to_string(row.numbers) +
                                           (row.numbers == 1 ? " number" : " numbers") + " for " + what);
        }
        double number = 0.0;
        if (!ParseNumberOfKind(token.text, field.kind, number))
            return Problem(token.line, "\"" + token.text + "\" is no " + row.name + " value");
        // All numeric kinds share this list of doubles, which holds every 32-bit integer, signed
        // or unsigned, exactly.
        value.numbers.push_back(number);
        return std::string();
    }

    // Checks the text by the rules of its kind and gives the number as a double. Kinds without a
    // case of their own, such as float, the vectors and Color, go through the default.
    static bool ParseNumberOfKind(const std::string& text, SceneFieldKind kind, double& out)
    {
        const char* end = text.data() + text.size();
        switch (kind)
        {
        case SceneFieldKind::kBool:
            if (text != "true" && text != "false")
                return false;
            // A bool is stored as 1 or 0, but these two words are its only spellings; "1" is
            // refused.
            out = text == "true" ? 1.0 : 0.0;
            return true;
        case SceneFieldKind::kInt:
        case SceneFieldKind::kEnum:
        case SceneFieldKind::kByte:
        case SceneFieldKind::kLayerMask:
        {
            // Read with 64 bits so that a number too big for its kind is still seen whole and can
            // be compared with the limits, instead of being cut down.
            int64_t value = 0;
            const auto result = std::from_chars(text.data(), end, value);
            if (result.ec != std::errc() || result.ptr != end)
                return false;
            // The limits start as those of a signed 32-bit number and are changed for two kinds.
            // "4294967295" passes as a LayerMask but not as an int, and "256" fails as a byte. A
            // mask of "-1" also passes and is stored as -1.
            int64_t lowest = std::numeric_limits<int32_t>::min();
            int64_t highest = std::numeric_limits<int32_t>::max();
            if (kind == SceneFieldKind::kByte)
                lowest = 0, highest = 255;
            // A mask is 32 bits, written as a signed or unsigned number.
            if (kind == SceneFieldKind::kLayerMask)
                highest = std::numeric_limits<uint32_t>::max();
            if (value < lowest || value > highest)
                return false;
            out = double(value);
            return true;
        }
        case SceneFieldKind::kDouble:
        {
            // Read straight into the double; going through the default would round it to float.
            const auto result = std::from_chars(text.data(), end, out);
            return result.ec == std::errc() && result.ptr == end;
        }
        default:
        {
            // Read as a float first, so the stored number is the float nearest to the text and one
            // outside the float range is refused.
            float value = 0.0f;
            if (!ParseFloat(text, value))
                return false;
            out = value;
            return true;
        }
        }
    }

    // A name may be a bare word or a quoted string; one with blanks needs the quotes, since
    // otherwise its second word is left over and reported as following the value.
    std::string ParseName(const SceneFieldDescription& field, const char* what, std::string& out)
    {
        const Token& token = Take();
        if (token.type != Token::kWord && token.type != Token::kString)
            return Problem(token.line, field.name + " needs " + what);
        out = token.text;
        return std::string();
    }

    // Reads one value, which is a whole field or one element of an array. The numbers come first,
    // driven by the kind's row; the switch then deals with the kinds whose row says 0, and the
    // numeric kinds have nothing left to do in it.
    std::string ParseValue(const SceneFieldDescription& field, SceneFieldValue& value)
    {
        // Noted before anything is taken, so it is the line on which the value begins.
        value.line = Peek().line;
        const KindRow& row = KindRowOf(field.kind);
        for (int i = 0; i < row.numbers; ++i)
        {
            if (std::string problem = ParseNumber(field, row, value); !problem.empty())
                return problem;
        }
        switch (field.kind)
        {
        case SceneFieldKind::kString:
        {
            const Token& token = Take();
            // Stricter than ParseName: a bare word is refused even when it has no blanks.
            if (token.type != Token::kString)
                return Problem(token.line, field.name + " needs a string in double quotes");
            value.text = token.text;
            return std::string();
        }
        case SceneFieldKind::kGameObject:
            return ParseName(field, "the name of an object", value.text);
        case SceneFieldKind::kAsset:
            return ParseName(field, "the name of an asset", value.text);
        case SceneFieldKind::kComponent:
        {
            const Token& token = Take();
            if (token.type != Token::kWord || !IsClassName(token.text))
                return Problem(token.line, field.name + " needs a component class and the name of an object");
            // "Light Lamp" puts "Light" in className and "Lamp" in text.
            value.className = token.text;
            return ParseName(field, "the name of an object after the class", value.text);
        }
        case SceneFieldKind::kClass:
            return ParseObject(field, value);
        case SceneFieldKind::kAnimationCurve:
            return ParseCurveKeys(field, value);
        default:
            return std::string();
        }
    }

    // "T V IN OUT, T V IN OUT, ...", or nothing for a curve without keys.
    std::string ParseCurveKeys(const SceneFieldDescription& field, SceneFieldValue& value)
    {
        // Must come before the loop, which demands a full key as soon as it starts. For the same
        // reason a comma after the last key is refused.
        if (AtFieldEnd())
            return std::string();
        constexpr size_t kNumbersPerKey = 4;
        while (true)
        {
            for (size_t i = 0; i < kNumbersPerKey; ++i)
            {
                // The keys are stored flat, four numbers each, so key k starts at index 4 * k of
                // value.numbers.
                const Token& token = Take();
                if (token.type != Token::kWord)
                    return Problem(token.line,
                                   field.name + " needs four numbers for each key: time, value, in and out tangent");
                float number = 0.0f;
                // ParseFloat lets "nan" and "inf" through; they are stopped here, also because a
                // nan would upset the comparison of times below.
                if (!ParseFloat(token.text, number) || !std::isfinite(number))
                    return Problem(token.line, "\"" + token.text + "\" is no number for a key");
                const size_t keyCount = value.numbers.size() / kNumbersPerKey;
                // Only the time, the first number of a key, is compared. For "0 1 0 0, 2 5 0 0"
                // the 2 arrives with four numbers stored, so keyCount is 1 and it is checked
                // against numbers[0], which is 0. Equal times are refused too.
                if (i == 0 && keyCount > 0 && !(number > value.numbers[(keyCount - 1) * kNumbersPerKey]))
                    return Problem(token.line, "the key times of " + field.name + " must increase");
                value.numbers.push_back(number);
            }
            if (!AtMark(','))
                return std::string();
            Take();
            SkipLineEnds();
        }
    }

    // "{ NAME KIND VALUE; ... }", the fields apart by ";" or line ends.
    std::string ParseObject(const SceneFieldDescription& field, SceneFieldValue& value)
    {
        // No line ends are skipped before this, so the opening brace has to stand on the same line
        // as the kind, or directly behind the comma and line ends in an array.
        const Token& open = Take();
        if (open.type != Token::kMark || open.text[0] != '{')
            return Problem(open.line, field.name + " needs its " + field.className + " in braces");
        // Tested before counting the new object, so 100 objects may be open at once and the brace
        // of the 101st is refused.
        if (m_Nesting == kMaximumNesting)
            return Problem(open.line, "the objects in " + field.name + " nest deeper than " +
                                          std::to_string(kMaximumNesting) + " levels");
        ++m_Nesting;
        // The result is kept and not returned at once, so that the count goes down again whether
        // or not the fields could be read.
        std::string problem = ParseObjectFields(field, value);
        --m_Nesting;
        return problem;
    }

    // Reads up to and including the closing brace. Separators are skipped in any number, so blank
    // lines, ";;" and an empty "{ }" are all accepted, and the last field needs no ";" before the
    // brace.
    std::string ParseObjectFields(const SceneFieldDescription& field, SceneFieldValue& value)
    {
        while (true)
        {
            while (Peek().type == Token::kLineEnd || AtMark(';'))
                Take();
            if (AtMark('}'))
            {
                Take();
                return std::string();
            }
            // Caught before ParseField is called, which would otherwise complain about a missing
            // field name and not about the braces.
            if (Peek().type == Token::kEnd)
                return Problem(Peek().line, "the braces of " + field.name + " are not closed");
            // The reference holds until the next emplace_back on this same list, which comes only
            // in the next round; deeper objects grow the lists of inner instead.
            SceneFieldDescription& inner = value.fields.emplace_back();
            if (std::string problem = ParseField(inner); !problem.empty())
                return problem;
            // Two fields on one line need a ";" between them: in "{ a int 1 b int 2 }" the "b" is
            // reported here.
            if (!AtFieldEnd())
                return Problem(Peek().line, Describe(Peek()) + " follows the value of " + inner.name);
        }
    }

    std::vector<Token> m_Tokens;
    size_t m_Position = 0;
    // The objects open around the field being read.
    int m_Nesting = 0;
};

// Whether a value goes on over the next line, learnt line by line as its
// tokens are read, so a value of many lines is read in time linear in its
// size.
class ValueContinuation
{
public:
    // Takes in the tokens a line added, from first on.
    void AddLine(const std::vector<Token>& tokens, size_t first)
    {
        // Starting at first means that each token is looked at once, however many lines the value
        // has.
        for (size_t i = first; i < tokens.size(); ++i)
        {
            const Token& token = tokens[i];
            // Skipped so that it does not replace a comma as the last token. With "1," then a
            // blank line, the only new token is the line end, m_EndsInComma stays true, and the
            // line after that still belongs to the value.
            if (token.type == Token::kLineEnd)
                continue;
            const bool mark = token.type == Token::kMark;
            // Only marks count, so a brace inside a quoted string leaves the balance alone.
            if (mark && token.text[0] == '{')
                ++m_OpenBraces;
            else if (mark && token.text[0] == '}')
                --m_OpenBraces;
            // Blank and comment lines after a comma leave it last.
            m_EndsInComma = mark && token.text[0] == ',';
        }
    }
    bool GoesOn() const { return m_OpenBraces > 0 || m_EndsInComma; }

private:
    // Goes below zero for a "}" without its "{"; that ends the value unless a comma is last, and
    // FieldParser then reports the brace.
    int64_t m_OpenBraces = 0;
    bool m_EndsInComma = false;
};

// What a line below "object" sets on that object; empty when it fits.
using PropertyParser = std::string (*)(const Line& line, SceneObjectDescription& object);

// Links a keyword to its parser. Plain function pointers are enough because the lambdas in
// kProperties capture nothing.
struct Property
{
    const char* keyword;
    PropertyParser parse;
};

std::string ParseVectorProperty(const Line& line, Vector3f& out)
{
    return ParseVector(line.rest, out) ? std::string() : Problem(line, line.keyword + " needs three numbers");
}

// The whole rest of the line is the name, blanks included, so "big red ball" is one name and needs
// no quotes here.
std::string ParseNameProperty(const Line& line, std::string& out)
{
    out = line.rest;
    return out.empty() ? Problem(line, line.keyword + " needs a name") : std::string();
}

// "clip NAME WRAP": WRAP is default, once, loop, pingpong or clamp.
std::string ParseClip(const Line& line, SceneObjectDescription& object)
{
    // The numbers are what is stored in wrapMode, so "pingpong" gives 4; the words are only their
    // spelling in the text.
    const std::pair<const char*, int> kWrapModes[] = {
        {"default", 0}, {"once", 1}, {"loop", 2}, {"pingpong", 4}, {"clamp", 8}};
    std::istringstream words(line.rest);
    SceneClipDescription clip;
    clip.line = line.number;
    std::string wrap;
    std::string extra;
    if (!(words >> clip.name >> wrap) || (words >> extra))
        return Problem(line, "clip needs a name and a wrap mode");
    const auto* found = std::find_if(std::begin(kWrapModes), std::end(kWrapModes),
                                     [&wrap](const auto& mode) { return wrap == mode.first; });
    if (found == std::end(kWrapModes))
        return Problem(line, "\"" + wrap + "\" is no wrap mode (default, once, loop, pingpong, clamp)");
    clip.wrapMode = found->second;
    // The new clip becomes the target of the "curve" and "event" lines that follow, until the next
    // "clip" line of the object.
    object.clips.push_back(std::move(clip));
    return std::string();
}

// "curve PATH CLASS ATTRIBUTE T V, T V, ...": PATH "." is the object itself.
std::string ParseCurve(const Line& line, SceneObjectDescription& object)
{
    if (object.clips.empty())
        return Problem(line, "a curve belongs to a clip line above it");
    std::string text = line.rest;
    // Commas only help the person reading the text: "0 1, 2 5" and "0 1 2 5" give the same two
    // keys. The replacement covers the whole line, so a comma in the path would split it.
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream words(text);
    SceneCurveDescription curve;
    curve.line = line.number;
    if (!(words >> curve.path >> curve.className >> curve.attribute))
        return Problem(line, "curve needs a path, a class, an attribute and keys");
    // The object itself is stored as an empty path. An empty path can't be written as such,
    // because words are split at blanks, hence the ".".
    if (curve.path == ".")
        curve.path.clear();
    float time = 0.0f;
    float value = 0.0f;
    while (words >> time)
    {
        if (!(words >> value))
            return Problem(line, "a key needs a time and a value");
        // Written as a negated ">" so that a repeated time is refused as well as an earlier one.
        if (!curve.keys.empty() && !(time > curve.keys.back().first))
            return Problem(line, "key times must increase");
        curve.keys.emplace_back(time, value);
    }
    // The loop ends when no further time can be read; eof() tells whether that was at the end of
    // the line or before it.
    if (!words.eof() || curve.keys.size() < 2)
        return Problem(line, "curve needs at least two keys of two numbers each");
    object.clips.back().curves.push_back(std::move(curve));
    return std::string();
}

// "event TIME FUNCTION".
std::string ParseEvent(const Line& line, SceneObjectDescription& object)
{
    if (object.clips.empty())
        return Problem(line, "an event belongs to a clip line above it");
    std::istringstream words(line.rest);
    SceneEventDescription event;
    std::string extra;
    if (!(words >> event.time >> event.functionName) || (words >> extra))
        return Problem(line, "event needs a time and a method name");
    // Goes to the same last clip as the curves do, so the two kinds of line may be mixed in any
    // order below it.
    object.clips.back().events.push_back(std::move(event));
    return std::string();
}

// "joint CLASS AX AY AZ  BX BY BZ [OBJECT]": anchor A and axis B; the rest
// of the line names the connected object.
std::string ParseJoint(const Line& line, SceneObjectDescription& object)
{
    std::istringstream words(line.rest);
    SceneJointDescription joint;
    joint.line = line.number;
    // Kept as words and not read as floats by the stream, so that ParseVector applies its strict
    // test to each of them.
    std::string numbers[6];
    words >> joint.className;
    for (std::string& number : numbers)
        words >> number;
    // Takes everything behind the sixth number, so the object's name may contain blanks. With
    // nothing there the stream is already at its end and the name stays empty.
    std::getline(words, joint.connectedObject);
    joint.connectedObject = Trim(joint.connectedObject);
    // An empty sixth word means that at least one number is missing, and is checked first.
    if (numbers[5].empty() || !ParseVector(numbers[0] + " " + numbers[1] + " " + numbers[2], joint.anchor) ||
        !ParseVector(numbers[3] + " " + numbers[4] + " " + numbers[5], joint.axis))
        return Problem(line,
                       "joint needs a class, an anchor and an axis of three numbers each, and may name an object");
    object.joints.push_back(std::move(joint));
    return std::string();
}

// "text SIZE ANCHOR WORDS...": the rest of the line is the text.
std::string ParseText(const Line& line, SceneObjectDescription& object)
{
    std::istringstream words(line.rest);
    std::string size;
    std::string anchor;
    words >> size >> anchor;
    std::getline(words, object.text);
    object.text = Trim(object.text);
    // "text 0.5 4 Hello world" gives size 0.5, anchor 4 and the text "Hello world". Writing the
    // size test as !(size > 0) also refuses nan, for which every comparison is false.
    if (object.text.empty() || !ParseFloat(size, object.textSize) || !(object.textSize > 0.0f) ||
        !ParseInt(anchor, object.textAnchor) || object.textAnchor < 0 || object.textAnchor > 8)
        return Problem(line, "text needs a size above 0, an anchor of 0 to 8 and the text");
    return std::string();
}

// "guitexture SIZE R G B": a framed square of that colour.
std::string ParseGUITexture(const Line& line, SceneObjectDescription& object)
{
    std::istringstream words(line.rest);
    std::string size;
    words >> size;
    std::string color;
    std::getline(words, color);
    // The size must be a whole number of pixels. ParseVector sees everything behind it, so a
    // missing or an extra colour component is refused as well.
    if (!ParseInt(size, object.guiTextureSize) || object.guiTextureSize < 9 || object.guiTextureSize > 512 ||
        !ParseVector(Trim(color), object.guiTextureColor))
        return Problem(line, "guitexture needs a size of 9 to 512 pixels and a colour of three numbers");
    return std::string();
}

// "trail SECONDS WIDTH R G B".
std::string ParseTrail(const Line& line, SceneObjectDescription& object)
{
    std::istringstream words(line.rest);
    std::string time, width;
    words >> time >> width;
    std::string color;
    std::getline(words, color);
    // Zero is outside both ranges and the upper limits are inside them. The negated form turns nan
    // away, and the upper limits stop infinity.
    if (!ParseFloat(time, object.trailTime) || !(object.trailTime > 0.0f && object.trailTime <= 60.0f) ||
        !ParseFloat(width, object.trailWidth) || !(object.trailWidth > 0.0f && object.trailWidth <= 10.0f) ||
        !ParseVector(Trim(color), object.trailColor))
        return Problem(line, "trail needs 0 to 60 seconds, a width of 0 to 10 and a colour of three numbers");
    return std::string();
}

// "sparks RATE R G B".
std::string ParseSparks(const Line& line, SceneObjectDescription& object)
{
    std::istringstream words(line.rest);
    std::string rate;
    words >> rate;
    std::string color;
    std::getline(words, color);
    // The rate may be a fraction, above 0 and up to 1000.
    if (!ParseFloat(rate, object.sparksRate) || !(object.sparksRate > 0.0f && object.sparksRate <= 1000.0f) ||
        !ParseVector(Trim(color), object.sparksColor))
        return Problem(line, "sparks needs 0 to 1000 sparks a second and a colour of three numbers");
    return std::string();
}

// "line WIDTH R G B, X Y Z, X Y Z, ...".
std::string ParseLine(const Line& line, SceneObjectDescription& object)
{
    std::vector<std::string> parts;
    std::istringstream groups(line.rest);
    // An empty group between two commas is kept as an empty part, which ParseVector refuses later.
    for (std::string part; std::getline(groups, part, ',');)
        parts.push_back(Trim(part));
    const char* const usage = "line needs a width of 0 to 10 and a colour, then two or more points, split by commas";
    // One part for width and colour and at least two for points. "0.2 1 0 0, 0 0 0, 5 0 0" splits
    // into exactly these three.
    if (parts.size() < 3)
        return Problem(line, usage);
    std::istringstream head(parts[0]);
    std::string width;
    head >> width;
    std::string color;
    std::getline(head, color);
    if (!ParseFloat(width, object.lineWidth) || !(object.lineWidth > 0.0f && object.lineWidth <= 10.0f) ||
        !ParseVector(Trim(color), object.lineColor))
        return Problem(line, usage);
    // A second "line" property on the same object replaces the points of the first; without this
    // it would add to them.
    object.linePoints.clear();
    for (size_t i = 1; i < parts.size(); ++i)
    {
        if (!ParseVector(parts[i], object.linePoints.emplace_back()))
            return Problem(line, usage);
    }
    return std::string();
}

// "skin WIDTH LENGTH BONE...": a tentacle skinned to the named bones.
std::string ParseSkin(const Line& line, SceneObjectDescription& object)
{
    std::istringstream words(line.rest);
    std::string width;
    std::string length;
    words >> width >> length;
    object.skinBones.clear();
    // Bone names are split at blanks, so a bone whose name contains one can't be given here. The
    // names are not compared with the objects of the scene.
    for (std::string bone; words >> bone;)
        object.skinBones.push_back(bone);
    if (!ParseFloat(width, object.skinWidth) || !ParseFloat(length, object.skinLength) ||
        !(object.skinWidth > 0.0f && object.skinLength > 0.0f) || object.skinBones.empty())
        return Problem(line, "skin needs a width and a length above 0 and the names of its bones");
    return std::string();
}

// ParseSceneDescription looks the keyword up here, and the last match would win, so each keyword
// must appear once. "field" is missing because it may take up several lines, while these parsers
// see just one.
const Property kProperties[] = {
    {"text", &ParseText},
    {"trail", &ParseTrail},
    {"sparks", &ParseSparks},
    {"line", &ParseLine},
    {"guitexture", &ParseGUITexture},
    {"guitext",
     [](const Line& line, SceneObjectDescription& o)
     {
         o.guiText = Trim(line.rest);
         return o.guiText.empty() ? Problem(line, "guitext needs a text") : std::string();
     }},
    {"clip", &ParseClip},
    {"curve", &ParseCurve},
    {"event", &ParseEvent},
    {"joint", &ParseJoint},
    {"skin", &ParseSkin},
    {"position", [](const Line& line, SceneObjectDescription& o) { return ParseVectorProperty(line, o.position); }},
    {"rotation", [](const Line& line, SceneObjectDescription& o) { return ParseVectorProperty(line, o.rotation); }},
    {"scale", [](const Line& line, SceneObjectDescription& o) { return ParseVectorProperty(line, o.scale); }},
    {"parent", [](const Line& line, SceneObjectDescription& o) { return ParseNameProperty(line, o.parent); }},
    {"component",
     [](const Line& line, SceneObjectDescription& o) { return ParseNameProperty(line, o.components.emplace_back()); }},
    {"script", [](const Line& line, SceneObjectDescription& o)
     { return ParseNameProperty(line, o.scripts.emplace_back().className); }},
    {"mesh", [](const Line& line, SceneObjectDescription& o) { return ParseNameProperty(line, o.mesh); }},
    {"color",
     [](const Line& line, SceneObjectDescription& o)
     {
         // Records that the object names a colour at all, so any colour value stays usable.
         // Setting it before the parse does no harm, since a problem ends the reading.
         o.hasColor = true;
         return ParseVectorProperty(line, o.color);
     }},
    {"skybox",
     [](const Line& line, SceneObjectDescription& o)
     {
         std::istringstream words(line.rest);
         std::string part[3];
         // The colours are written in this order: zenith, horizon, ground.
         Vector3f* colors[3] = {&o.skyZenith, &o.skyHorizon, &o.skyGround};
         for (Vector3f* color : colors)
         {
             words >> part[0] >> part[1] >> part[2];
             if (part[2].empty() || !ParseVector(part[0] + " " + part[1] + " " + part[2], *color))
                 return Problem(line, "skybox needs three colours of three numbers");
             // Reading from a stream that has reached its end leaves a string as it was. Without
             // this, "1 2 3 4 5 6" would find "4 5 6" still in part during the third round and
             // take it as the ground colour.
             part[2].clear();
         }
         if (std::string extra; words >> extra)
             return Problem(line, "skybox needs three colours of three numbers");
         o.hasSkybox = true;
         return std::string();
     }},
    {"sound",
     [](const Line& line, SceneObjectDescription& o)
     {
         // Both limits are allowed. nan fails the negated test and infinity the upper limit.
         if (!ParseFloat(line.rest, o.soundHz) || !(o.soundHz >= 20.0f && o.soundHz <= 10000.0f))
             return Problem(line, "sound needs a pitch of 20 to 10000 hertz");
         return std::string();
     }},
    {"bounce",
     [](const Line& line, SceneObjectDescription& o)
     {
         if (!ParseFloat(line.rest, o.bounceHz) || !(o.bounceHz >= 20.0f && o.bounceHz <= 10000.0f))
             return Problem(line, "bounce needs a pitch of 20 to 10000 hertz");
         return std::string();
     }},
    {"light",
     [](const Line& line, SceneObjectDescription& o)
     {
         std::istringstream words(line.rest);
         std::string type, shadows, extra;
         words >> type >> shadows >> extra;
         if (type != "directional" && type != "point" && type != "spot")
             return Problem(line, "light needs directional, point or spot");
         // An empty word means that no shadows were asked for; any third word is refused.
         if (!(shadows.empty() || shadows == "hard" || shadows == "soft") || !extra.empty())
             return Problem(line, "a light's shadows are hard or soft");
         // Being non-empty is what "halo", "flare" and "range" test for, so it is set only once
         // the whole line has been accepted.
         o.light = type;
         o.lightShadows = shadows;
         return std::string();
     }},
    {"lighting",
     [](const Line& line, SceneObjectDescription& o)
     {
         if (line.rest != "pixel")
             return Problem(line, "lighting needs pixel");
         o.pixelLit = true;
         return std::string();
     }},
    {"range",
     [](const Line& line, SceneObjectDescription& o)
     {
         // The light is tested first, so a range above the "light" line is refused whatever its
         // number.
         if (o.light.empty() || !ParseFloat(line.rest, o.lightRange) ||
             !(o.lightRange >= 0.0f && o.lightRange <= 1000.0f))
             return Problem(line, "range needs 0 to 1000 and follows a light line");
         return std::string();
     }},
    {"halo", [](const Line& line, SceneObjectDescription& o) { return SetLightFlag(line, o, o.halo); }},
    {"networkview",
     [](const Line& line, SceneObjectDescription& o)
     {
         if (!line.rest.empty() || o.networkView)
             return Problem(line, "networkview takes no value and comes once an object");
         o.networkView = true;
         return std::string();
     }},
    {"flare", [](const Line& line, SceneObjectDescription& o) { return SetLightFlag(line, o, o.flare); }},
};
// The audio manager's settings, each a number within its range.
struct AudioSetting
{
    const char* keyword;
    // A pointer to a member, so that ParseAudioSetting can write any of the settings without a
    // case for each.
    float SceneDescription::*value;
    bool (*inRange)(float value);
    // The limits in words for the message. It is separate from inRange, so the two have to be
    // changed together.
    const char* range;
};
const AudioSetting kAudioSettings[] = {
    {"audioVolume", &SceneDescription::audioVolume, [](float v) { return v >= 0.0f && v <= 1.0f; }, "0 to 1"},
    {"speedOfSound", &SceneDescription::speedOfSound, [](float v) { return v > 0.0f && v <= 100000.0f; },
     "above 0, up to 100000 units a second"},
    {"dopplerFactor", &SceneDescription::dopplerFactor, [](float v) { return v >= 0.0f && v <= 10.0f; }, "0 to 10"},
};

const AudioSetting* FindAudioSetting(const std::string& keyword)
{
    for (const AudioSetting& setting : kAudioSettings)
    {
        if (keyword == setting.keyword)
            return &setting;
    }
    return nullptr;
}

std::string ParseAudioSetting(const Line& line, const AudioSetting& setting, SceneDescription& out)
{
    float value = 0.0f;
    // The range test also turns away "nan" and "inf", which read as numbers.
    if (!ParseFloat(line.rest, value) || !setting.inRange(value))
        return Problem(line, "\"" + std::string(setting.keyword) + "\" is " + setting.range);
    // Written only after the checks, through the member that the row points to.
    out.*setting.value = value;
    return std::string();
}

// "textresource PATH TEXT": the path in lower case (scripts' paths are
// lower-cased before they are looked up), then the text.
std::string ParseTextResource(const Line& line, SceneTextResource& out)
{
    const size_t blank = line.rest.find_first_of(" \t");
    // Without a blank, substr takes the whole rest as the path; the text is then empty and the
    // line is refused below.
    out.path = line.rest.substr(0, blank);
    out.text = blank == std::string::npos ? std::string() : Trim(std::string_view(line.rest).substr(blank));
    // Only the letters A to Z count as upper case; digits, slashes and other characters pass.
    const bool lowerCase = std::none_of(out.path.begin(), out.path.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (out.path.empty() || out.text.empty() || !lowerCase)
        return Problem(line, "textresource needs a path in lower case and a text");
    return std::string();
}
} // namespace

// Whenever this returns a problem, out holds what was read up to there, perhaps with a half-filled
// last entry, so callers should look at the result first. Names of parents, bones or connected
// objects are stored as written and not looked up here.
std::string ParseSceneDescription(std::string_view text, SceneDescription& out)
{
    out = SceneDescription();
    // All lines are split off first, blank ones included, so that a "field" can walk on by index
    // and index + 1 is always the line number.
    std::vector<std::string> lines;
    {
        std::istringstream stream{std::string(text)};
        std::string raw;
        while (std::getline(stream, raw))
            lines.push_back(std::move(raw));
    }
    Line line;
    for (size_t index = 0; index < lines.size(); ++index)
    {
        line.number = int(index) + 1;
        const std::string content = Trim(lines[index]);
        // For lines other than "field", "#" is a comment only at the start. In "color 1 0 0 # red"
        // the last words count as extra numbers and the line is refused.
        if (content.empty() || content[0] == '#')
            continue;
        const size_t blank = content.find_first_of(" \t");
        line.keyword = content.substr(0, blank);
        line.rest = blank == std::string::npos ? std::string() : Trim(std::string_view(content).substr(blank));

        if (line.keyword == "level")
        {
            if (!IsClassName(line.rest))
                return Problem(line, "level needs a name of letters, digits and underscores");
            if (std::find(out.levels.begin(), out.levels.end(), line.rest) != out.levels.end())
                return Problem(line, "a second level named " + line.rest);
            out.levels.push_back(line.rest);
            continue;
        }
        if (line.keyword == "object" || line.keyword == "prefab")
        {
            SceneObjectDescription& object = out.objects.emplace_back();
            object.line = line.number;
            object.prefab = line.keyword == "prefab";
            // The count of "level" lines so far: 0 for objects above the first level, 1 for those
            // under the first. The level's name is thus levels[level - 1].
            object.level = int(out.levels.size());
            if (std::string problem = ParseNameProperty(line, object.name); !problem.empty())
                return problem;
            continue;
        }
        // Settings are read only until the first object. After that the same keyword can mean
        // something else: "script" here adds a class to the scene's list, but below an object it
        // adds a script to that object.
        if (out.objects.empty())
        {
            if (!out.levels.empty())
                return Problem(line, "settings come before the first level, and a level starts with \"object\"");
            // The order of this chain matters where a keyword appears twice: the first branch
            // takes it with a valid value, the second catches the rest with a message of its own.
            if (line.keyword == "company")
                out.companyName = line.rest;
            else if (line.keyword == "product")
                out.productName = line.rest;
            else if (line.keyword == "resolutionDialog" && (line.rest == "0" || line.rest == "1" || line.rest == "2"))
                out.resolutionDialog = line.rest[0] - '0';
            else if (line.keyword == "resolutionDialog")
                return Problem(line, "\"resolutionDialog\" is 0, 1 or 2");
            else if (const AudioSetting* setting = FindAudioSetting(line.keyword))
            {
                if (std::string problem = ParseAudioSetting(line, *setting, out); !problem.empty())
                    return problem;
            }
            else if (line.keyword == "script" && IsClassName(line.rest))
                out.scripts.push_back(line.rest);
            else if (line.keyword == "script")
                return Problem(line, "script needs the name of a class");
            else if (line.keyword == "textresource")
            {
                if (std::string problem = ParseTextResource(line, out.textResources.emplace_back()); !problem.empty())
                    return problem;
            }
            else
                return Problem(line,
                               "\"" + line.keyword + "\" is no setting (objects start with \"object\" or \"prefab\")");
            continue;
        }
        if (line.keyword == "field")
        {
            SceneObjectDescription& object = out.objects.back();
            if (object.scripts.empty())
                return Problem(line, "a field belongs to a script line above it");
            // A value goes on over the following lines while its braces are
            // open or its line ends in a comma.
            std::vector<Token> tokens;
            if (std::string problem = Tokenize(line.rest, line.number, tokens); !problem.empty())
                return problem;
            ValueContinuation continuation;
            continuation.AddLine(tokens, 0);
            // Also stops at the end of the text; an unclosed brace or a trailing comma is then
            // reported by FieldParser.
            while (continuation.GoesOn() && index + 1 < lines.size())
            {
                // This is the outer loop's own index, so the lines used up here are not read again
                // as lines of their own.
                ++index;
                const size_t first = tokens.size();
                tokens.push_back({Token::kLineEnd, std::string(), int(index)});
                // The raw line is passed, untrimmed; Tokenize drops its blanks, "\r" and comments
                // itself.
                if (std::string problem = Tokenize(lines[index], int(index) + 1, tokens); !problem.empty())
                    return problem;
                continuation.AddLine(tokens, first);
            }
            // The field is built in place in the latest script of the latest object, so the
            // scripts keep their fields in the order of the text.
            if (std::string problem =
                    FieldParser(std::move(tokens)).ParseTopField(object.scripts.back().fields.emplace_back());
                !problem.empty())
                return problem;
            continue;
        }
        const Property* property = nullptr;
        for (const Property& candidate : kProperties)
        {
            if (line.keyword == candidate.keyword)
                property = &candidate;
        }
        if (property == nullptr)
            return Problem(line, "\"" + line.keyword + "\" is no property of an object");
        // The latest object is the target, which is why properties have to follow their "object"
        // or "prefab" line.
        if (std::string problem = property->parse(line, out.objects.back()); !problem.empty())
            return problem;
    }
    return std::string();
}
