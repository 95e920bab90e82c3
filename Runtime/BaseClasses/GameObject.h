#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Objects/LazyObjectRef.h"
#include "Runtime/Utilities/InlineVector.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class GameObject;
class MessageIdentifier;

// Feature bits a component reports; its game object only combines them.
enum ComponentFeature : int
{
    kFeatureCollisionStay = 1,
    kFeatureCollisionEnterExit = 2,
    kFeatureTransformChanged = 8,
    kFeatureWillRenderObject = 0x10,
};

// Why a component is activated or deactivated: 0 for a change made by
// scripts, 1 when cloning or level loading activates objects.
enum ActivationMode : int
{
    kActivateNormal = 0,
    kActivateFromLoad = 1,
};

// A part of a game object; links back to the game object it belongs to.
class Component : public EditorExtension
{
    KORVA_SERIALIZED_CLASS(Component, EditorExtension)
public:
    // Tells the notification manager (through the destroyed hook) first.
    ~Component() override;

    virtual int GetFeatureMask() const { return 0; }
    virtual void OnFeatureMaskChanged(int /*mask*/) {}
    virtual void Activate(ActivationMode /*mode*/) {}
    virtual void Deactivate(ActivationMode /*mode*/) {}
    // Stores the owner as a resolved link; null detaches.
    virtual void SetGameObjectInternal(GameObject* gameObject);

    const std::string& GetName() const override;
    void SetName(std::string_view name) override;
    void ClearHideFlags() override;

    // Resolving a stored link checks that the game object lists this
    // component; a game object that does not is logged and the link cut.
    GameObject* GetGameObjectOrNull() const;
    GameObject& GetGameObject() const { return *GetGameObjectOrNull(); }
    bool IsActive() const;
    // Sends to every component of the game object; nothing without one.
    void SendMessage(const MessageIdentifier& message, MessageData data = MessageData()) const;

    // The raw link, for the transfer and remapping of "m_GameObject".
    LazyObjectRef<GameObject>& GetGameObjectRef() { return m_GameObject; }

private:
    // GetGameObjectOrNull for a link still stored as an id.
    GameObject* ResolveGameObject() const;

    mutable LazyObjectRef<GameObject> m_GameObject;
};

// Delivers a message to one component when its class takes it; nothing for
// a class that does not or for a notification message.
void SendMessageToComponent(Component& component, const MessageIdentifier& message, MessageData data = MessageData());

// Called by every component while it is destroyed; the engine's wiring
// installs the notification manager's so receivers hear "OnDestroyedComponent".
using ComponentDestroyedHook = void (*)(Component* component);
void SetComponentDestroyedHook(ComponentDestroyedHook hook);

// An ordered list of components with a layer, a tag, an active flag and a
// name. Active game objects are linked into the tagged or the untagged list.
class GameObject : public EditorExtension
{
    KORVA_SERIALIZED_CLASS(GameObject, EditorExtension)
public:
    using ComponentPair = std::pair<ClassID, LazyObjectRef<Component>>;
    // Most game objects have one or two components: the first entry is kept
    // inside the game object, so a game object with one takes no block.
    using Container = InlineVector<ComponentPair, 1>;

    explicit GameObject(ObjectCreationMode mode);
    // From the game objects' own pool, without a heap block each.
    static void* operator new(size_t size);
    static void operator delete(void* object, size_t size);
    ~GameObject() override;

    // Resolves every component entry and drops those that do not resolve
    // (see GetComponentAtIndex), each with a log line.
    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;
    void ResetToDefaults() override;
    const std::string& GetName() const override { return m_Name; }
    void SetName(std::string_view name) override;
    void SetHideFlags(uint32_t flags) override;
    void ClearHideFlags() override;

    // Component list. An entry read from a file resolves only to a component
    // whose class is the entry's class or derives from it, whose game object
    // is this one and which no earlier entry lists; any other entry is logged
    // once and resolves to null from then on.
    int GetComponentCount() const { return static_cast<int>(m_Components.size()); }
    Component* GetComponentAtIndex(int index);
    ClassID GetComponentClassIDAtIndex(int index) const { return m_Components[static_cast<size_t>(index)].first; }
    // The first component whose stored class derives from classID.
    Component* GetComponentOfClass(ClassID classID);
    template <class T> T* GetComponent() { return static_cast<T*>(GetComponentOfClass(T::kClassID)); }
    int CountComponentsOfClass(ClassID classID) const;
    int GetComponentIndex(const Component* component);
    // Whether an entry holds the component with this id, resolved or not.
    bool ListsComponent(InstanceID componentID) const;
    Container& GetComponentContainerInternal() { return m_Components; }

    void AttachComponent(Component& component);
    void DetachComponent(Component& component);
    void DetachComponentAt(int index);

    // Activation.
    bool IsActive() const { return m_IsActive; }
    void Activate(ActivationMode mode = kActivateNormal);
    void Deactivate(ActivationMode mode = kActivateNormal);
    // Clears the flag without telling the components (cloning).
    void ClearActiveFlag();
    bool IsBeingDestroyed() const { return m_IsBeingDestroyed; }

    // Layers (0-31) and tags.
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);

    // Feature mask collected from the components.
    int GetSupportedFeatureMask();
    void RefreshFeatureMask();

    // Messages.
    void SendMessage(const MessageIdentifier& message, MessageData data = MessageData());
    bool HasReceiverFor(const MessageIdentifier& message);

    // The lists of active game objects, in activation order.
    static IntrusiveList<GameObject>& GetTaggedActiveList();
    static IntrusiveList<GameObject>& GetUntaggedActiveList();

private:
    using ComponentIDs = InlineVector<InstanceID, 4>;

    void RelinkActiveList();
    // The index of the entry holding the component, the list's size if none.
    size_t FindComponentEntry(InstanceID componentID) const;
    // The ids of the entries, for walks whose calls may change the list.
    ComponentIDs GetComponentIDs() const;
    // The component of the entry holding the id; null when none does.
    Component* FindListedComponent(InstanceID componentID);
    Component* ResolveComponentAt(size_t index)
    {
        LazyObjectRef<Component>& link = m_Components[index].second;
        return link.IsResolved() ? link.Get() : ResolveStoredComponentAt(index);
    }
    // ResolveComponentAt for an entry still stored as an id.
    Component* ResolveStoredComponentAt(size_t index);
    Component* RefuseComponentEntry(size_t index, Component& component, const char* reason);

    // First, so it takes the padding at the end of Object.
    uint32_t m_Layer = 0;
    Container m_Components;
    uint16_t m_Tag = 0;
    bool m_IsActive = true;
    bool m_IsBeingDestroyed = false;
    int m_SupportedFeatureMask = 0;
    std::string m_Name;
    ListNode<GameObject> m_ActiveListNode;
};

inline GameObject* Component::GetGameObjectOrNull() const
{
    return m_GameObject.IsResolved() ? m_GameObject.Get() : ResolveGameObject();
}
