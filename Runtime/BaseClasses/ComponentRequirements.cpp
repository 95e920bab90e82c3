/*
 * Builds and answers the table of which component classes need others and which may repeat on one
 * game object. Two constant lists of class names are turned into class ids once, on the first call
 * of GetComponentRequirementTable. Inheritance is resolved while the table is filled, so a lookup
 * is a single search by exact id.
 */
#include "Runtime/BaseClasses/ComponentRequirements.h"

namespace
{
struct RequirementRow
{
    const char* requiring;
    const char* required;
};

// Added in this order; a row names a base class and reaches every class
// derived from it.
constexpr RequirementRow kEngineRequirements[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"Rigidbody", "Transform"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"TextMesh", "Transform"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"RenderLayer", "Camera"},
    {"ConstantForce", "Rigidbody"},
    {"Halo", "Transform"},
};

// Matched by exact class: SpringJoint, for one, stays single.
constexpr const char* kClassesAllowingMultiple[] = {
    "HingeJoint",  "FixedJoint", "CharacterJoint", "ConfigurableJoint",
    "AudioSource", "Skybox",     "MonoBehaviour",  "NetworkView",
};

ComponentRequirementTable BuildEngineTable()
{
    ComponentRequirementTable table;
    for (const RequirementRow& row : kEngineRequirements)
        table.AddForClassAndDerived(row.requiring, row.required);
    for (const char* name : kClassesAllowingMultiple)
        table.AllowMultiple(name);
    return table;
}
} // namespace

// Holds direct requirements only: the Joint row yields Rigidbody, and the Transform that Rigidbody
// needs is found by asking again for Rigidbody. The shared empty set lets a reference be returned
// for classes without an entry, and the lookup adds none to the map.
const SortedVectorSet<ClassID>& ComponentRequirementTable::GetRequirements(ClassID classID) const
{
    static const SortedVectorSet<ClassID> kNone;
    auto it = m_Requirements.find(classID);
    return it != m_Requirements.end() ? it->second : kNone;
}

bool ComponentRequirementTable::AllowsMultiple(ClassID classID) const
{
    auto it = m_AllowsMultiple.find(classID);
    return it != m_AllowsMultiple.end() && it->second;
}

void ComponentRequirementTable::AddForClassAndDerived(std::string_view requiring, std::string_view required)
{
    const ClassRegistry& registry = GetClassRegistry();
    const ClassID requiringID = registry.ClassIDFromName(requiring);
    const ClassID requiredID = registry.ClassIDFromName(required);
    if (requiringID == kNoClassID || requiredID == kNoClassID)
        return;
    std::vector<ClassID> derived;
    // Passing false keeps abstract classes in the result. The loop below does not add requiringID
    // separately, so the class gets its own entry only through this list.
    registry.FindAllDerivedClasses(requiringID, derived, false);
    for (ClassID classID : derived)
        m_Requirements[classID].Insert(requiredID);
}

void ComponentRequirementTable::AllowMultiple(std::string_view className)
{
    const ClassID classID = GetClassRegistry().ClassIDFromName(className);
    if (classID != kNoClassID)
        m_AllowsMultiple[classID] = true;
}

const ComponentRequirementTable& GetComponentRequirementTable()
{
    // Built once and kept; a class registered after the first call would not appear in it.
    static const ComponentRequirementTable table = BuildEngineTable();
    return table;
}
