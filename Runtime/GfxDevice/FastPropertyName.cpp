#include "Runtime/GfxDevice/FastPropertyName.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Names already interned are looked up as they are given, without making a
// string of them: a name made at run time may be looked up every frame.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct NameTable
{
    std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> indices;
    // By index; each string lives in the map's node, so the pointer stays.
    std::vector<const std::string*> names;
};

std::unique_ptr<NameTable> s_Table;
} // namespace

void FastPropertyName::Init(std::string_view name)
{
    if (!s_Table)
        s_Table = std::make_unique<NameTable>();
    if (const auto found = s_Table->indices.find(name); found != s_Table->indices.end())
    {
        index = found->second;
        return;
    }
    auto [it, inserted] = s_Table->indices.try_emplace(std::string(name), static_cast<int32_t>(s_Table->names.size()));
    if (inserted)
        s_Table->names.push_back(&it->first);
    index = it->second;
}

const char* FastPropertyName::GetName(int32_t index)
{
    if (!s_Table || index < 0 || static_cast<size_t>(index) >= s_Table->names.size())
        return "<noninit>";
    return s_Table->names[static_cast<size_t>(index)]->c_str();
}

void FastPropertyName::Cleanup()
{
    s_Table.reset();
}
