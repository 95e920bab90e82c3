#pragma once

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Utilities/SortedVectorSet.h"

#include <string_view>
#include <unordered_map>

// Which component classes need which others on the same game object, and
// which classes a game object may hold more than once. Keyed by class id and
// filled by class name from the registry, so a row whose classes are not
// linked into the program is simply absent. Main thread only.
class ComponentRequirementTable
{
public:
    // The required classes of exactly this class, ascending; empty for a
    // class without requirements.
    const SortedVectorSet<ClassID>& GetRequirements(ClassID classID) const;
    // Exact class id: a class derived from one that allows several does not.
    bool AllowsMultiple(ClassID classID) const;

    // Adds `required` to the requirements of `requiring` and of every
    // registered class derived from it, abstract ones included. Names the
    // registry does not know leave the table unchanged.
    void AddForClassAndDerived(std::string_view requiring, std::string_view required);
    // Lets a class appear more than once; unknown names are ignored.
    void AllowMultiple(std::string_view className);

private:
    std::unordered_map<ClassID, SortedVectorSet<ClassID>> m_Requirements;
    std::unordered_map<ClassID, bool> m_AllowsMultiple;
};

// The engine's table, built with the engine's rows on first use. The class
// registry must be complete by then.
const ComponentRequirementTable& GetComponentRequirementTable();
