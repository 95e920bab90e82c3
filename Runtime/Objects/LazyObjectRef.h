#pragma once

#include "Runtime/Objects/ClassRegistry.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class Object;
using InstanceID = int32_t;

// An ownership link of the object graph (component to game object, game
// object to components, transform hierarchy): the target's instance id until
// first use, the object pointer afterwards, so the hot paths cost one bit
// test. Ids are even, so bit 0 marks the unresolved form; 0 and 1 are null.
// Only kept where the holder is told before its target goes away.
class LazyObjectRefBase
{
public:
    bool IsResolved() const { return (m_Word & 1u) == 0; }
    bool IsNull() const { return m_Word <= 1u; }
    // The target's id in either form (0 for null).
    InstanceID GetInstanceID() const
    {
        if (!IsResolved())
            return static_cast<InstanceID>(static_cast<intptr_t>(m_Word - 1u));
        return m_Word == 0 ? 0 : ResolvedInstanceID();
    }
    // True when this link names target, whose id is targetID, in either form.
    bool Names(const Object* target, InstanceID targetID) const
    {
        const uintptr_t resolved = reinterpret_cast<uintptr_t>(target);
        const uintptr_t unresolved = static_cast<uintptr_t>(static_cast<intptr_t>(targetID)) | 1u;
        return (m_Word == resolved) | (m_Word == unresolved);
    }
    // True when any of links names target, whose id is targetID: a resolved
    // link by its pointer, so nothing is read through the links. Both forms
    // are compared word by word, four links per branch: long lists (a
    // father's children) are scanned quickly.
    template <class Links> static bool AnyNames(const Links& links, const Object* target, InstanceID targetID)
    {
        return FindNamed(links, target, targetID) != kNotFound;
    }
    // The place of the first of links that names target, or kNotFound; the
    // same scan as AnyNames.
    static constexpr size_t kNotFound = ~size_t(0);
    template <class Links> static size_t FindNamed(const Links& links, const Object* target, InstanceID targetID)
    {
        using T = typename Links::value_type;
        static_assert(std::is_base_of_v<LazyObjectRefBase, T> && sizeof(T) == sizeof(LazyObjectRefBase));
        const auto names = [&](size_t at) { return unsigned(links[at].Names(target, targetID)); };
        size_t at = 0;
        for (; at + 4 <= links.size(); at += 4)
        {
            if (names(at) | names(at + 1) | names(at + 2) | names(at + 3))
                break;
        }
        for (; at < links.size(); ++at)
        {
            if (names(at))
                return at;
        }
        return kNotFound;
    }

    void SetUnresolved(InstanceID id) { m_Word = static_cast<uintptr_t>(static_cast<intptr_t>(id)) | 1u; }
    void SetResolved(Object* object) { m_Word = reinterpret_cast<uintptr_t>(object); }
    void Clear() { m_Word = 0; }

protected:
    // Looks the id up, loading the object when it is not live; a target that
    // does not derive from expectedClass (a corrupt or hostile file) is
    // reported and becomes null. A failed resolve stores null for good.
    Object* Resolve(ClassID expectedClass);
    Object* GetResolvedPointer() const { return reinterpret_cast<Object*>(m_Word); }
    InstanceID ResolvedInstanceID() const;

    uintptr_t m_Word = 0;
};

template <class T> class LazyObjectRef : public LazyObjectRefBase
{
public:
    // T must be complete where this is called.
    T* Get()
    {
        if (IsResolved())
            return static_cast<T*>(GetResolvedPointer());
        return static_cast<T*>(Resolve(T::kClassID));
    }
    void Set(T* object) { SetResolved(reinterpret_cast<Object*>(object)); }
};
