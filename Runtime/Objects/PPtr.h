#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <string>
#include <string_view>

// "PPtr<" + class name + ">", built on the first call and kept until the
// program ends. Main thread only (initialised without a lock).
template <class T> const char* PPtrTypeName()
{
    static const std::string name = std::string("PPtr<") + T::kClassName + ">";
    return name.c_str();
}

// A persistent pointer: the instance id of an object of class T (0 is null),
// looked up at every use and loaded from its serialized file on a miss.
template <class T> class PPtr
{
public:
    static constexpr int kMinimumStreamSize = 8;

    PPtr() = default;
    explicit PPtr(InstanceID id)
        : m_InstanceID(id)
    {
    }
    explicit PPtr(const Object* object) { AssignObject(object); }

    static const char* GetTypeString() { return PPtrTypeName<T>(); }

    // Stored as "m_FileID" and "m_PathID" (file references or the id itself,
    // as the transfer's options say).
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPersistentPointer(m_InstanceID);
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    void AssignObject(const Object* object) { m_InstanceID = object != nullptr ? object->GetInstanceID() : 0; }

    // The live object, else the stored one loaded on demand; null for 0, for
    // an id nobody can provide, and for an object of another class (an id
    // read from a file is never trusted to name the right class).
    T* Dereference() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        Object* object = LoadObjectByInstanceID(m_InstanceID);
        if (object == nullptr)
            return nullptr;
        if (!object->IsDerivedFromClass(T::kClassID))
        {
            ErrorString(FormatString("%s refers to instance %d of class %s; it is treated as null", GetTypeString(),
                                     m_InstanceID, object->GetClassName().c_str()));
            return nullptr;
        }
        return static_cast<T*>(object);
    }

    // May load the target.
    bool IsNull() const { return Dereference() == nullptr; }
    bool IsValid() const { return !IsNull(); }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator<(const PPtr& a, const PPtr& b) { return a.m_InstanceID < b.m_InstanceID; }

private:
    InstanceID m_InstanceID = 0;
};

// The name of the class-table row of classID, empty when the table has none.
constexpr std::string_view ClassTableNameOf(ClassID classID)
{
    for (const ClassTableRow& row : kClassTable)
    {
        if (row.classID == classID)
            return row.name;
    }
    return {};
}

// A persistent pointer to a class of the class table that the engine has no
// C++ class for yet: stored exactly as PPtr<that class>, dereferenced as an
// Object checked against the class id. Fields switch to PPtr<T> when T lands.
template <ClassID TargetClassID> class ClassIDPPtr
{
    static_assert(!ClassTableNameOf(TargetClassID).empty(), "the target is a class of the class table");

public:
    static constexpr int kMinimumStreamSize = 8;

    ClassIDPPtr() = default;
    explicit ClassIDPPtr(InstanceID id)
        : m_InstanceID(id)
    {
    }

    static const char* GetTypeString()
    {
        static const std::string name = "PPtr<" + std::string(ClassTableNameOf(TargetClassID)) + ">";
        return name.c_str();
    }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPersistentPointer(m_InstanceID);
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }

    // The live or loadable object when it is of the target class, else null
    // (quietly: a stand-in of another class is simply not a target).
    Object* Dereference() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        Object* object = LoadObjectByInstanceID(m_InstanceID);
        return object != nullptr && object->IsDerivedFromClass(TargetClassID) ? object : nullptr;
    }

    friend bool operator==(const ClassIDPPtr& a, const ClassIDPPtr& b) { return a.m_InstanceID == b.m_InstanceID; }

private:
    InstanceID m_InstanceID = 0;
};
