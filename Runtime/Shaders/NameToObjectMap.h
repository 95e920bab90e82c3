#pragma once

#include "Runtime/Objects/PPtr.h"

#include <map>
#include <string>
#include <string_view>

// Objects of one class by name: what is stored is the name of each object
// (ordered by instance id); a name index, rebuilt after every read, answers
// lookups. Among equal names the index keeps ascending instance id order.
// Changes mark the owner changed. Main thread only.
template <class T> class NameToObjectMap
{
public:
    using ObjectToName = std::map<PPtr<T>, std::string>;
    using NameToObject = std::multimap<std::string, PPtr<T>, std::less<>>;

    explicit NameToObjectMap(Object& owner)
        : m_Owner(owner)
    {
    }

    static const char* GetTypeString() { return "NameToObjectMap"; }
    // A pointer remap visits every object without changing the stored ids.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemappingPointers())
        {
            for (const auto& entry : m_ObjectToName)
            {
                InstanceID object = entry.first.GetInstanceID();
                transfer.TransferPersistentPointer(object);
            }
        }
        else
        {
            transfer.Transfer(m_ObjectToName, "m_ObjectToName");
            if constexpr (TransferFunction::IsReading())
                RebuildNameIndex();
        }
    }

    // The last object of that exact name that resolves and is not a built-in
    // placeholder (hide flags 1, 4 and 8 all set), else the first resolvable
    // placeholder, else null. May load objects.
    T* FindByName(std::string_view name) const
    {
        constexpr uint32_t kPlaceholderHideFlags = 1 | 4 | 8;
        T* taken = nullptr;
        auto [begin, end] = m_NameToObject.equal_range(name);
        for (auto it = begin; it != end; ++it)
        {
            T* object = it->second.Dereference();
            if (object == nullptr)
                continue;
            const bool placeholder = (object->GetHideFlags() & kPlaceholderHideFlags) == kPlaceholderHideFlags;
            if (!placeholder || taken == nullptr)
                taken = object;
        }
        return taken;
    }

    // Registers an object under a name (an object has one name: a second
    // call renames it). For building a registry in memory; loaded data
    // brings its own.
    void Add(const T& object, std::string_view name)
    {
        m_ObjectToName[PPtr<T>(&object)] = std::string(name);
        RebuildNameIndex();
        m_Owner.SetDirty();
    }

    // Forgets the object; the owner is marked changed even when it was not
    // registered. True when the name index lost entries.
    bool Remove(InstanceID id)
    {
        bool removed = false;
        for (auto it = m_NameToObject.begin(); it != m_NameToObject.end();)
        {
            if (it->second.GetInstanceID() == id)
            {
                it = m_NameToObject.erase(it);
                removed = true;
            }
            else
            {
                ++it;
            }
        }
        m_ObjectToName.erase(PPtr<T>(id));
        m_Owner.SetDirty();
        return removed;
    }

    void RebuildNameIndex()
    {
        m_NameToObject.clear();
        for (const auto& [object, name] : m_ObjectToName)
            m_NameToObject.emplace(name, object);
    }

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
    Object& m_Owner;
};
