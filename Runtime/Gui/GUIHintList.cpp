#include "Runtime/Gui/GUIHintList.h"

#include <cstddef>
#include <unordered_set>

namespace
{
int32_t s_NextControlID = 1;

std::unordered_set<const void*>& LiveLists()
{
    static std::unordered_set<const void*> s_Lists;
    return s_Lists;
}
} // namespace

GUIHintList::GUIHintList()
{
    LiveLists().insert(this);
}

GUIHintList::~GUIHintList()
{
    LiveLists().erase(this);
}

GUIHintList* GUIHintList::FindLive(const void* address)
{
    if (address == nullptr || LiveLists().count(address) == 0)
        return nullptr;
    return static_cast<GUIHintList*>(const_cast<void*>(address));
}

int GUIHintList::CalculateNext(int hint)
{
    const size_t start = index > 0 ? static_cast<size_t>(index) : 0;
    for (size_t i = start; i < hints.size(); ++i)
    {
        if (hints[i].first != hint)
            continue;
        if (hints[i].second != 0)
        {
            index = static_cast<int32_t>(i + 1);
            return hints[i].second;
        }
        break;
    }
    const int32_t id = s_NextControlID++;
    hints.emplace_back(hint, id);
    index = static_cast<int32_t>(hints.size());
    return id;
}
