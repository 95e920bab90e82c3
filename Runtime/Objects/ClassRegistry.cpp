/*
 * Keeps the run-time record of registered classes and answers questions on names, ancestry and
 * creation. AddClassCallbacks collects the callbacks; RegisterAllClasses runs the register
 * callbacks and then builds a matrix of derivation from the base pointers stored by AddClass.
 * Ancestry queries read that matrix, so they need RegisterAllClasses first. CleanupAllClasses
 * drops the callbacks but keeps the class entries.
 */
#include "Runtime/Objects/ClassRegistry.h"

#include "Runtime/Utilities/LogAssert.h"

#include <memory>

void ClassRegistry::AddClassCallbacks(ClassID classID, ClassCallback registerClass, ClassCallback initClass,
                                      ClassCallback cleanupClass)
{
    if (classID < 0)
        return;
    // Also recreates the list after CleanupAllClasses has released it.
    if (m_Callbacks == nullptr)
        m_Callbacks = std::make_unique<std::vector<ClassCallbacks>>();
    std::vector<ClassCallbacks>& callbacks = *m_Callbacks;
    // The id is the index, so id 21 needs 22 entries; unused ids stay as gaps.
    if (callbacks.size() <= static_cast<size_t>(classID))
        callbacks.resize(static_cast<size_t>(classID) + 1);

    ClassCallbacks& entry = callbacks[static_cast<size_t>(classID)];
    if (entry.registerClass != nullptr || entry.initClass != nullptr || entry.cleanupClass != nullptr)
    {
        LogStringMessage(FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID), 0,
                         "..\\..\\Runtime\\BaseClasses\\BaseObject", 736, kLogFatal, nullptr);
    }
    entry = {registerClass, initClass, cleanupClass};
}

void ClassRegistry::AddClass(ClassID classID, ClassID baseClassID, std::string_view name, std::string_view typeName,
                             size_t size, ObjectFactory factory, bool isAbstract)
{
    // The first registration wins; a repeated one changes nothing.
    if (m_Classes.count(classID) != 0)
        return;
    ClassInfo& info = m_Classes[classID];
    // Looked up once and not updated later, so the base has to be added before the derived class.
    info.base = GetClassInfo(baseClassID);
    info.factory = factory;
    info.classID = classID;
    info.name = name;
    info.typeName = typeName;
    info.size = size;
    info.isAbstract = isAbstract;
    if (classID >= 0)
    {
        if (m_InfoByID.size() <= static_cast<size_t>(classID))
            m_InfoByID.resize(static_cast<size_t>(classID) + 1, nullptr);
        // Points into m_Classes, as the base pointers do, so its entries must not move on
        // insertion.
        m_InfoByID[static_cast<size_t>(classID)] = &info;
    }
    m_ClassIDByName.emplace(info.name, classID);
    m_ClassIDByTypeName.emplace(info.typeName, classID);
}

void ClassRegistry::CallEachClass(ClassCallback ClassCallbacks::*which) const
{
    if (m_Callbacks == nullptr)
        return;
    // Runs in ascending id order. A callback must not call AddClassCallbacks, since a resize would
    // invalidate this loop.
    for (const ClassCallbacks& callbacks : *m_Callbacks)
    {
        if (callbacks.*which != nullptr)
            (callbacks.*which)();
    }
}

void ClassRegistry::RegisterAllClasses()
{
    CallEachClass(&ClassCallbacks::registerClass);
    if (m_Callbacks == nullptr)
        return;

    m_ClassCount = m_Classes.empty() ? 0 : static_cast<size_t>(m_Classes.rbegin()->first) + 1;
    // Emptied first, because old bits were laid out for the previous class count.
    m_DerivationMatrix.Resize(0, false);
    m_DerivationMatrix.Resize(m_ClassCount * m_ClassCount, false);
    for (const auto& [derivedID, derivedInfo] : m_Classes)
    {
        // Row is the derived class, column the ancestor. With 158 classes, Cubemap (89) under
        // Texture2D (28) is bit 89 * 158 + 28 = 14090. The walk starts at the class itself, so
        // each class derives from itself.
        for (const ClassInfo* ancestor = &derivedInfo; ancestor != nullptr; ancestor = ancestor->base)
            m_DerivationMatrix.Set(static_cast<size_t>(derivedID) * m_ClassCount +
                                   static_cast<size_t>(ancestor->classID));
    }
}

void ClassRegistry::InitAllClasses()
{
    CallEachClass(&ClassCallbacks::initClass);
}

void ClassRegistry::CleanupAllClasses()
{
    CallEachClass(&ClassCallbacks::cleanupClass);
    m_Callbacks.reset();
}

bool ClassRegistry::IsKnownAndDerivesFrom(ClassID derived, ClassID base) const
{
    // An oversized base would otherwise land in a later row of the matrix.
    if (derived < 0 || base < 0 || static_cast<size_t>(derived) >= m_ClassCount ||
        static_cast<size_t>(base) >= m_ClassCount)
        return false;
    return DerivesFrom(derived, base);
}

const ClassInfo* ClassRegistry::FindClassInfoOutsideTable(ClassID classID) const
{
    // AddClass enters every non-negative id in m_InfoByID, so only negative ids need the map.
    if (classID >= 0)
        return nullptr;
    auto it = m_Classes.find(classID);
    return it != m_Classes.end() ? &it->second : nullptr;
}

ClassID ClassRegistry::GetBaseClassID(ClassID classID) const
{
    const ClassInfo* info = GetClassInfo(classID);
    // Roots and unknown ids both give 0, so a climbing loop must stop there.
    return info != nullptr && info->base != nullptr ? info->base->classID : 0;
}

ClassID ClassRegistry::ClassIDFromName(std::string_view name) const
{
    auto it = m_ClassIDByName.find(name);
    return it != m_ClassIDByName.end() ? it->second : kNoClassID;
}

ClassID ClassRegistry::ClassIDFromTypeName(std::string_view typeName) const
{
    auto it = m_ClassIDByTypeName.find(typeName);
    return it != m_ClassIDByTypeName.end() ? it->second : kNoClassID;
}

const std::string& ClassRegistry::ClassIDToName(ClassID classID) const
{
    // Static, so the returned reference stays valid.
    static const std::string kEmpty;
    const ClassInfo* info = GetClassInfo(classID);
    return info != nullptr ? info->name : kEmpty;
}

void ClassRegistry::FindAllDerivedClasses(ClassID base, std::vector<ClassID>& out, bool onlyConcrete) const
{
    // Appends in ascending id order without clearing out; base itself is included unless filtered
    // as abstract.
    for (const auto& [classID, info] : m_Classes)
    {
        if (onlyConcrete && info.isAbstract)
            continue;
        if (IsKnownAndDerivesFrom(classID, base))
            out.push_back(classID);
    }
}

Object* ClassRegistry::CreateObject(ClassID classID, ObjectCreationMode mode) const
{
    const ClassInfo* info = GetClassInfo(classID);
    // A missing factory, not isAbstract, is what prevents creation here.
    if (info == nullptr || info->factory == nullptr)
        return nullptr;
    return info->factory(mode);
}
