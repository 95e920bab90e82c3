#include "Tools/SampleGame/SceneDescription.h"

#include <charconv>
#include <sstream>

namespace
{
// One line split at the first run of blanks: the keyword and the rest.
struct Line
{
    int number = 0;
    std::string keyword;
    std::string rest;
};

std::string Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

bool ParseFloat(std::string_view text, float& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

bool ParseVector(const std::string& text, Vector3f& out)
{
    std::istringstream words(text);
    std::string x, y, z, extra;
    words >> x >> y >> z;
    if (z.empty() || (words >> extra))
        return false;
    return ParseFloat(x, out.x) && ParseFloat(y, out.y) && ParseFloat(z, out.z);
}

std::string Problem(const Line& line, const std::string& what)
{
    return "line " + std::to_string(line.number) + ": " + what;
}

// "NAME VALUE", where VALUE is a number or "object NAME".
std::string ParseField(const Line& line, SceneFieldDescription& field)
{
    const size_t blank = line.rest.find_first_of(" \t");
    if (blank == std::string::npos)
        return Problem(line, "a field needs a name and a value");
    field.name = line.rest.substr(0, blank);
    const std::string value = Trim(std::string_view(line.rest).substr(blank));
    constexpr std::string_view kObject = "object ";
    if (value.compare(0, kObject.size(), kObject) == 0)
    {
        field.objectName = Trim(std::string_view(value).substr(kObject.size()));
        return field.objectName.empty() ? Problem(line, "\"object\" needs the name of an object") : std::string();
    }
    if (!ParseFloat(value, field.number))
        return Problem(line, "\"" + value + "\" is neither a number nor \"object NAME\"");
    return std::string();
}

// What a line below "object" sets on that object; empty when it fits.
using PropertyParser = std::string (*)(const Line& line, SceneObjectDescription& object);

struct Property
{
    const char* keyword;
    PropertyParser parse;
};

std::string ParseVectorProperty(const Line& line, Vector3f& out)
{
    return ParseVector(line.rest, out) ? std::string() : Problem(line, line.keyword + " needs three numbers");
}

std::string ParseNameProperty(const Line& line, std::string& out)
{
    out = line.rest;
    return out.empty() ? Problem(line, line.keyword + " needs a name") : std::string();
}

const Property kProperties[] = {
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
         o.hasColor = true;
         return ParseVectorProperty(line, o.color);
     }},
    {"light",
     [](const Line& line, SceneObjectDescription& o)
     {
         if (line.rest != "directional" && line.rest != "point" && line.rest != "spot")
             return Problem(line, "light needs directional, point or spot");
         o.light = line.rest;
         return std::string();
     }},
    {"field",
     [](const Line& line, SceneObjectDescription& o)
     {
         if (o.scripts.empty())
             return Problem(line, "a field belongs to a script line above it");
         return ParseField(line, o.scripts.back().fields.emplace_back());
     }},
};
} // namespace

std::string ParseSceneDescription(std::string_view text, SceneDescription& out)
{
    out = SceneDescription();
    std::istringstream lines{std::string(text)};
    std::string raw;
    Line line;
    while (std::getline(lines, raw))
    {
        ++line.number;
        const std::string content = Trim(raw);
        if (content.empty() || content[0] == '#')
            continue;
        const size_t blank = content.find_first_of(" \t");
        line.keyword = content.substr(0, blank);
        line.rest = blank == std::string::npos ? std::string() : Trim(std::string_view(content).substr(blank));

        if (line.keyword == "object")
        {
            SceneObjectDescription& object = out.objects.emplace_back();
            object.line = line.number;
            if (std::string problem = ParseNameProperty(line, object.name); !problem.empty())
                return problem;
            continue;
        }
        if (out.objects.empty())
        {
            if (line.keyword == "company")
                out.companyName = line.rest;
            else if (line.keyword == "product")
                out.productName = line.rest;
            else if (line.keyword == "resolutionDialog" && (line.rest == "0" || line.rest == "1" || line.rest == "2"))
                out.resolutionDialog = line.rest[0] - '0';
            else if (line.keyword == "resolutionDialog")
                return Problem(line, "\"resolutionDialog\" is 0, 1 or 2");
            else
                return Problem(line, "\"" + line.keyword + "\" is no setting (objects start with \"object\")");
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
        if (std::string problem = property->parse(line, out.objects.back()); !problem.empty())
            return problem;
    }
    return std::string();
}
