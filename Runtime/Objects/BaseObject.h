#pragma once

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Objects/TransferKinds.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct ManagedObject;

// Why an object's AfterLoad runs.
enum AfterLoadMode : int
{
    kAfterLoadDefault = 0,
    kAfterLoadFromFile = 1,
    kAfterLoadClone = 4,
};

// Declares an engine class, as the first line of its class body:
//   KORVA_CLASS(Transform, Component)        a class of the class table
//   KORVA_CLASS(CloneProbe, Behaviour, 1703)  a test-only class, with its id
// It names the base (Super) and inherits the base's constructors, so a class
// declares a constructor of its own only when it does more than forward.
// A class of the class table (Runtime/Objects/ClassIDs.h) takes its id
// from its row. It does not compile when the base is not the direct base, when
// it differs from the table's, or when the id is missing or belongs to the
// table. Pair it with KORVA_IMPLEMENT_CLASS or KORVA_IMPLEMENT_ABSTRACT_CLASS
// in the source file: the class id query is defined there, so a class without
// that line does not link.
#define KORVA_CLASS(ClassName, BaseName, ...)                                                                          \
public:                                                                                                                \
    using Super = BaseName;                                                                                            \
    using ThisType = ClassName;                                                                                        \
    using Super::Super;                                                                                                \
    static constexpr const char* kClassName = #ClassName;                                                              \
    static constexpr ClassID kClassID = DeclaredClassID(#ClassName __VA_OPT__(, ) __VA_ARGS__);                        \
    static_assert(IsTableClassWithoutOwnID(#ClassName __VA_OPT__(, ) __VA_ARGS__),                                     \
                  #ClassName " is a class of the class table: its id comes from there, give none");                    \
    static_assert(IsOtherClassWithTestOnlyID(#ClassName __VA_OPT__(, ) __VA_ARGS__),                                   \
                  #ClassName " is not in the class table: a test-only class gives its id, from kFirstTestOnlyClassID " \
                             "up");                                                                                    \
    static_assert(ClassTableAgreesOnBase(#ClassName, BaseName::kClassName),                                            \
                  #ClassName " derives from another class than its class table row says");                             \
    static void RegisterClass();                                                                                       \
    ClassID QueryClassID() const override;                                                                             \
                                                                                                                       \
private:

// KORVA_CLASS for a class with serialized fields: it also declares the one
// transfer routine, `template <class TransferFunction> void
// Transfer(TransferFunction& transfer)`, which the class defines (base part
// first, then each field by name), and the per-kind transfer entries. Pair it
// with KORVA_IMPLEMENT_TRANSFER (Runtime/Serialize/SerializedClass.h) in the
// source file, after the routine, besides KORVA_IMPLEMENT_CLASS.
#define KORVA_SERIALIZED_CLASS(ClassName, BaseName, ...)                                                               \
    KORVA_CLASS(ClassName, BaseName __VA_OPT__(, ) __VA_ARGS__)                                                        \
public:                                                                                                                \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                                       \
    KORVA_FOR_EACH_TRANSFER_KIND(KORVA_DECLARE_TRANSFER_ENTRY)                                                         \
                                                                                                                       \
private:

// One entry of KORVA_SERIALIZED_CLASS.
#define KORVA_DECLARE_TRANSFER_ENTRY(Kind, Entry, ...) void Entry(Kind& transfer) override;

// Defines the class's registration and queues it with the class registry from
// a static initialiser. A table class uses the abstract form exactly when its
// row says abstract, or it does not compile. Optional arguments: the class
// init function, then the class cleanup function (either may be nullptr).
#define KORVA_IMPLEMENT_CLASS(ClassName, ...) KORVA_IMPLEMENT_CLASS_KIND(ClassName, false, ##__VA_ARGS__)
#define KORVA_IMPLEMENT_ABSTRACT_CLASS(ClassName, ...) KORVA_IMPLEMENT_CLASS_KIND(ClassName, true, ##__VA_ARGS__)

#define KORVA_IMPLEMENT_CLASS_KIND(ClassName, IsAbstract, ...)                                                         \
    static_assert(std::is_same_v<ClassName::ThisType, ClassName>, #ClassName " needs KORVA_CLASS in its class body");  \
    static_assert(IsAbstract || ClassTableAgreesOnAbstract(#ClassName, false),                                         \
                  #ClassName " is implemented with KORVA_IMPLEMENT_CLASS but its class table row says abstract");      \
    static_assert(!IsAbstract || ClassTableAgreesOnAbstract(#ClassName, true),                                         \
                  #ClassName " is implemented with KORVA_IMPLEMENT_ABSTRACT_CLASS but its class table row says "       \
                             "concrete");                                                                              \
    void ClassName::RegisterClass()                                                                                    \
    {                                                                                                                  \
        RegisterClassWithBase<ClassName, IsAbstract>();                                                                \
    }                                                                                                                  \
    ClassID ClassName::QueryClassID() const                                                                            \
    {                                                                                                                  \
        return kClassID;                                                                                               \
    }                                                                                                                  \
    static const ClassCallbacksRegistration s_ClassCallbacks##ClassName(ClassName::kClassID,                           \
                                                                        &ClassName::RegisterClass, ##__VA_ARGS__)

// The base of every engine object: its identity, its flags and the link to its
// managed wrapper. Objects are created through the class registry
// (CreateObjectOfClass) and destroyed with DestroyObject or by their owner.
class Object
{
public:
    using ThisType = Object;
    static constexpr ClassID kClassID = 0;
    static constexpr const char* kClassName = "Object";
    static void RegisterClass();

    // Mode 0 registers the object under the preset id or the next run-time
    // id; any other mode leaves it unregistered with id 0.
    explicit Object(ObjectCreationMode mode);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Life-cycle hooks, called in this order after a load, a clone or a
    // bundle load: CheckConsistency clamps stored values, AfterLoad does the
    // class's after-load work, PostLoad the work that needs every object of
    // the load to have run AfterLoad.
    virtual void CheckConsistency() {}
    virtual void AfterLoad(AfterLoadMode /*mode*/) {}
    virtual void PostLoad() {}
    // True when AfterLoad may call script code, which may destroy any object:
    // an object read while another one's load steps run (a component its
    // game object's consistency check reads) then gets its AfterLoad once
    // those steps are over.
    virtual bool AfterLoadCallsScripts() const { return false; }

    virtual void ResetToDefaults() {}
    virtual const std::string& GetName() const;
    virtual void SetName(std::string_view /*name*/) {}
    // Called on the destination after serialized state was copied into it.
    virtual void ClearHideFlags();
    virtual ClassID QueryClassID() const { return kClassID; }
    // Stores the low 4 bits of flags.
    virtual void SetHideFlags(uint32_t flags);
    // True where the serialized layout differs per instance; such objects are
    // always read through their stored type tree.
    virtual bool HasPerInstanceLayout() const { return false; }

    // One entry per transfer kind, each running the class's transfer
    // routine; Object has no fields, so its entries do nothing. Classes
    // declare theirs with KORVA_SERIALIZED_CLASS.
#define KORVA_DECLARE_EMPTY_TRANSFER_ENTRY(Kind, Entry, ...)                                                           \
    virtual void Entry(Kind& /*transfer*/)                                                                             \
    {                                                                                                                  \
    }
    KORVA_FOR_EACH_TRANSFER_KIND(KORVA_DECLARE_EMPTY_TRANSFER_ENTRY)
#undef KORVA_DECLARE_EMPTY_TRANSFER_ENTRY

    // The routine every derived routine starts with: nothing to transfer.
    template <class TransferFunction> void Transfer(TransferFunction& /*transfer*/)
    {
    }

    InstanceID GetInstanceID() const
    {
        return m_InstanceID;
    }
    bool IsDerivedFromClass(ClassID classID) const
    {
        return GetClassRegistry().DerivesFrom(QueryClassID(), classID);
    }
    const std::string& GetClassName() const;

    // Marks a serialized value as changed; every setter of one calls it.
    void SetDirty()
    {
        m_Flags |= kDirtyFlags;
    }
    void ClearDirtyAfterRead()
    {
        m_Flags &= ~(kChangedFlag | kReservedFlag);
    }
    uint32_t GetFlags() const
    {
        return m_Flags;
    }
    uint32_t GetHideFlags() const
    {
        return (m_Flags & kHideFlagsMask) >> kHideFlagsShift;
    }
    // Bound to the serialized file it was read from.
    bool IsPersistent() const
    {
        return (m_Flags & kPersistentFlag) != 0;
    }
    void SetPersistent(bool persistent)
    {
        if (persistent)
            m_Flags |= kPersistentFlag;
        else
            m_Flags &= ~kPersistentFlag;
    }

    // Managed wrapper link. SetScriptObject(wrapper) binds a wrapper to an
    // object that holds none, with a pinned strong handle; SetScriptObject
    // (null) releases it and clears the wrapper's pointer back to us.
    ManagedObject* GetScriptObject() const
    {
        return m_ManagedWrapper;
    }
    uint32_t GetScriptHandle() const
    {
        return m_ScriptHandle;
    }
    void SetScriptObject(ManagedObject* wrapper);
    // Let the collector decide: the strong handle becomes a weak one.
    void MakeScriptObjectWeak();
    // True when the wrapper survived and is bound strongly again.
    bool MakeScriptObjectStrong();

    // Every live object whose class derives from classID, in ascending id
    // order (run-time objects, with negative ids, first).
    static size_t FindAllDerivedObjects(ClassID classID, std::vector<InstanceID>* out);
    static size_t FindAllDerivedObjectPointers(ClassID classID, std::vector<Object*>* out);

private:
    friend Object* CreateObjectOfClass(ClassID, InstanceID, ObjectCreationMode);

    static constexpr uint32_t kChangedFlag = 1u << 0;
    static constexpr uint32_t kDirtyFlags = (1u << 0) | (1u << 1);
    static constexpr uint32_t kReservedFlag = 1u << 2;
    static constexpr uint32_t kPersistentFlag = 1u << 3;
    static constexpr uint32_t kHideFlagsShift = 4;
    static constexpr uint32_t kHideFlagsMask = 0xFu << kHideFlagsShift;

    void ReleaseScriptObject();

    // The pointer first: the 4 bytes of padding then fall at the end, where
    // a derived class's first 4-byte field can take them.
    ManagedObject* m_ManagedWrapper = nullptr;
    InstanceID m_InstanceID = 0;
    uint32_t m_Flags = 0;
    uint32_t m_ScriptHandle = 0;
};

// The object registered under id, or null; never loads.
Object* FindObjectByInstanceID(InstanceID id);
// The live object, else the stored one loaded by the serialized-file manager;
// null for 0 and for ids nobody can provide.
Object* LoadObjectByInstanceID(InstanceID id);
// Live, or stored in a file that can load it.
bool IsInstanceIDAvailable(InstanceID id);

// Null for an unknown or abstract class (no id is used up then). With mode 0
// the object is registered under `id`, or under the next run-time id when id
// is 0; with another mode it is built unregistered and `id` is written into
// it.
Object* CreateObjectOfClass(ClassID classID, InstanceID id = 0, ObjectCreationMode mode = kCreateObjectDefault);

// CreateObjectOfClass for a class known where the call is written: the new
// object as T, null when T is abstract or not registered in this program.
template <class T> T* CreateObject(InstanceID id = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return static_cast<T*>(CreateObjectOfClass(T::kClassID, id, mode));
}

// Forgets the object in its serialized file (if bound) and deletes it.
void DestroyObject(Object* object);

// Refusal of immediate destruction while physics callbacks run.
void SetDestroyImmediateForbidden(bool forbidden);
bool IsDestroyImmediateForbidden();

// Always true in the player.
inline bool IsPlaying()
{
    return true;
}

// The object as T when its class derives from T, else null.
template <class T> T* ObjectCast(Object* object)
{
    return object != nullptr && object->IsDerivedFromClass(T::kClassID) ? static_cast<T*>(object) : nullptr;
}

template <class T> const T* ObjectCast(const Object* object)
{
    return object != nullptr && object->IsDerivedFromClass(T::kClassID) ? static_cast<const T*>(object) : nullptr;
}

// Queues a class's callbacks from a static initialiser.
struct ClassCallbacksRegistration
{
    ClassCallbacksRegistration(ClassID classID, ClassCallback registerClass, ClassCallback initClass = nullptr,
                               ClassCallback cleanupClass = nullptr)
    {
        GetClassRegistry().AddClassCallbacks(classID, registerClass, initClass, cleanupClass);
    }
};

// Registers T after its base (registering the base first when it is missing).
template <class T, bool IsAbstract> void RegisterClassWithBase()
{
    ClassRegistry& registry = GetClassRegistry();
    if (registry.GetClassInfo(T::Super::kClassID) == nullptr)
        T::Super::RegisterClass();
    ObjectFactory factory = nullptr;
    if constexpr (IsAbstract)
        factory = [](ObjectCreationMode) -> Object* { return nullptr; };
    else
        factory = [](ObjectCreationMode mode) -> Object* { return new T(mode); };
    registry.AddClass(T::kClassID, T::Super::kClassID, T::kClassName, T::kClassName, sizeof(T), factory, IsAbstract);
}
