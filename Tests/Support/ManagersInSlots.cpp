/*
 * Creates an object per entry, puts the game managers into the global table and remembers their
 * slots for the destructor.
 */
#include "Tests/Support/ManagersInSlots.h"

#include <gtest/gtest.h>

#include <algorithm>

ManagersInSlots::ManagersInSlots(std::span<const Entry> managers)
{
    for (const auto& [classID, slot] : managers)
    {
        Object* made = CreateObjectOfClass(classID);
        auto* manager = ObjectCast<GameManager>(made);
        EXPECT_NE(manager, nullptr) << "class " << classID << " is not a game manager";
        if (manager == nullptr)
        {
            // The slot is not remembered, so the destructor would never reach this object.
            DestroyObject(made);
            continue;
        }
        GetManagerTable().managers[slot] = manager;
        m_Slots.push_back(slot);
    }
}

ManagersInSlots::~ManagersInSlots()
{
    std::for_each(m_Slots.rbegin(), m_Slots.rend(),
                  [](ManagerSlot slot)
                  {
                      // The slot is cleared only afterwards, so the manager is still in the table
                      // during its own destruction.
                      DestroyObject(GetManagerTable().managers[slot]);
                      GetManagerTable().managers[slot] = nullptr;
                  });
}
