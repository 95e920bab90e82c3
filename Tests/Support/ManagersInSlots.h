#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

// Fresh managers of the given classes in their slots, as loading "mainData"
// would leave them, for as long as this lives; then each is destroyed and its
// slot cleared again, last made first. A class that is not a game manager
// leaves its slot empty and fails the test.
class ManagersInSlots
{
public:
    using Entry = std::pair<ClassID, ManagerSlot>;

    explicit ManagersInSlots(std::span<const Entry> managers);
    ManagersInSlots(std::initializer_list<Entry> managers)
        : ManagersInSlots(std::span<const Entry>(managers.begin(), managers.size()))
    {
    }
    ~ManagersInSlots();
    ManagersInSlots(const ManagersInSlots&) = delete;
    ManagersInSlots& operator=(const ManagersInSlots&) = delete;

private:
    std::vector<ManagerSlot> m_Slots;
};
