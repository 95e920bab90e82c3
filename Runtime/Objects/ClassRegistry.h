#pragma once

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Utilities/DynamicBitSet.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Object;

// Mode handed to a factory: 0 builds a registered object with an instance id;
// any other value builds an unregistered one (id 0).
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,
    kCreateObjectUnregistered = 1,
};

using ObjectFactory = Object* (*)(ObjectCreationMode mode);
using ClassCallback = void (*)();

struct ClassInfo
{
    const ClassInfo* base = nullptr; // null for Object, or when the base was not registered first
    ObjectFactory factory = nullptr; // returns null for abstract classes
    ClassID classID = kNoClassID;
    std::string name;
    std::string typeName;
    size_t size = 0;
    bool isAbstract = false;
};

// The table of engine classes. Classes queue their register, init and cleanup
// functions from static initialisers (in any order); start-up then registers
// them all in ascending id order and builds the derivation matrix that answers
// every is-a test of the engine. Main thread only after static
// initialisation.
class ClassRegistry
{
public:
    struct ClassCallbacks
    {
        ClassCallback registerClass = nullptr;
        ClassCallback initClass = nullptr;
        ClassCallback cleanupClass = nullptr;
    };

    // Queues a class's functions; a second entry for one id is reported and
    // replaces the first.
    void AddClassCallbacks(ClassID classID, ClassCallback registerClass, ClassCallback initClass,
                           ClassCallback cleanupClass);
    // Enters a class into the table; ignored when the id is already there.
    void AddClass(ClassID classID, ClassID baseClassID, std::string_view name, std::string_view typeName, size_t size,
                  ObjectFactory factory, bool isAbstract);

    void RegisterAllClasses();
    void InitAllClasses();
    void CleanupAllClasses();

    // Defined for ids below the class count (every registered id).
    bool DerivesFrom(ClassID derived, ClassID base) const
    {
        return m_DerivationMatrix.Test(static_cast<size_t>(derived) * m_ClassCount + static_cast<size_t>(base));
    }
    // Like DerivesFrom, but false for any id outside the table; for ids that
    // come from outside (files, scripts).
    bool IsKnownAndDerivesFrom(ClassID derived, ClassID base) const;

    // Inline for the ids of the table: a load asks once or twice per object.
    const ClassInfo* GetClassInfo(ClassID classID) const
    {
        if (classID >= 0 && static_cast<size_t>(classID) < m_InfoByID.size())
            return m_InfoByID[static_cast<size_t>(classID)];
        return FindClassInfoOutsideTable(classID);
    }
    ClassID GetBaseClassID(ClassID classID) const;
    ClassID ClassIDFromName(std::string_view name) const;
    ClassID ClassIDFromTypeName(std::string_view typeName) const;
    const std::string& ClassIDToName(ClassID classID) const;
    // Appends in ascending id order every class deriving from base (base
    // included), leaving out abstract ones when onlyConcrete is set.
    void FindAllDerivedClasses(ClassID base, std::vector<ClassID>& out, bool onlyConcrete) const;

    size_t GetClassCount() const { return m_ClassCount; }
    const std::vector<ClassCallbacks>* GetCallbacks() const { return m_Callbacks.get(); }

    Object* CreateObject(ClassID classID, ObjectCreationMode mode) const;

private:
    // GetClassInfo for an id past the indexed ones or negative.
    const ClassInfo* FindClassInfoOutsideTable(ClassID classID) const;
    // Calls one of the callbacks of every class that registered callbacks, in class-id order.
    void CallEachClass(ClassCallback ClassCallbacks::*which) const;

    std::map<ClassID, ClassInfo> m_Classes;
    // Indexed by class id (ids are small and dense): a load asks for a class
    // once or twice per object. The map's entries never move.
    std::vector<const ClassInfo*> m_InfoByID;
    std::map<std::string, ClassID, std::less<>> m_ClassIDByName;
    std::map<std::string, ClassID, std::less<>> m_ClassIDByTypeName;
    std::unique_ptr<std::vector<ClassCallbacks>> m_Callbacks;
    size_t m_ClassCount = 0;
    DynamicBitSet m_DerivationMatrix;
};

// The process-wide registry, created on first use so static initialisers of
// any translation unit may reach it. Inline: every is-a test asks for it.
inline ClassRegistry& GetClassRegistry()
{
    static ClassRegistry registry;
    return registry;
}
