#include "Runtime/Gui/GUIHintList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace
{
int32_t s_NextControlID = 1;

std::unordered_set<const void*>& LiveLists()
{
    static std::unordered_set<const void*> s_Lists;
    return s_Lists;
}

// Every GUI pass looks its script's list up at least once, and hashing into
// the set was a tenth of a pass's own work: a small table of lists found
// lately answers most lookups first. A slot holds only a live list's
// address, which the list clears as it goes.
constexpr size_t kRecentSlots = 64;
std::array<const void*, kRecentSlots> s_RecentLists{};

const void*& RecentSlot(const void* address)
{
    // Lists are heap blocks at least 16 bytes apart.
    return s_RecentLists[(reinterpret_cast<uintptr_t>(address) >> 4) % kRecentSlots];
}
} // namespace

GUIHintList::GUIHintList()
{
    LiveLists().insert(this);
}

GUIHintList::~GUIHintList()
{
    const void*& recent = RecentSlot(this);
    if (recent == this)
        recent = nullptr;
    LiveLists().erase(this);
}

GUIHintList* GUIHintList::FindLive(const void* address)
{
    if (address == nullptr)
        return nullptr;
    const void*& recent = RecentSlot(address);
    if (recent != address)
    {
        if (LiveLists().count(address) == 0)
            return nullptr;
        recent = address;
    }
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
