#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Objects/LoadSteps.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/LazyObjectRefTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

KORVA_IMPLEMENT_CLASS(Component);
KORVA_IMPLEMENT_CLASS(GameObject);
KORVA_IMPLEMENT_POOLED_ALLOCATION(GameObject, 100)

// The owning game object; left out where hierarchy links are skipped.
template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.HasOption(kTransferSkipHierarchyLinks))
        transfer.Transfer(m_GameObject, "m_GameObject", kFieldFlagsOwnedHierarchyLink);
}
KORVA_IMPLEMENT_TRANSFER(Component);

// Stored order differs from memory order: the name comes before the tag, and
// the active flag is stored as a byte.
template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(3);
    transfer.Transfer(m_Components, "m_Component", kFieldFlagsOwnedHierarchyLink);
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    uint8_t isActive = m_IsActive ? 1 : 0;
    transfer.Transfer(isActive, "m_IsActive", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReading())
        m_IsActive = isActive != 0;
}
KORVA_IMPLEMENT_TRANSFER(GameObject);

// Component

namespace
{
ComponentDestroyedHook g_ComponentDestroyedHook = nullptr;
} // namespace

void SetComponentDestroyedHook(ComponentDestroyedHook hook)
{
    g_ComponentDestroyedHook = hook;
}

Component::~Component()
{
    if (g_ComponentDestroyedHook != nullptr)
        g_ComponentDestroyedHook(this);
}

void Component::SetGameObjectInternal(GameObject* gameObject)
{
    m_GameObject.Set(gameObject);
}

GameObject* Component::ResolveGameObject() const
{
    GameObject* gameObject = m_GameObject.Get();
    // A stored link names an owner of another file's choosing: keep it only
    // when that game object lists this component, or its destruction would
    // leave the link dangling.
    if (gameObject != nullptr && GetInstanceID() != 0 && !gameObject->ListsComponent(GetInstanceID()))
    {
        ErrorString(FormatString("The %s %d names the game object %d as its own, but that game object does not list "
                                 "it; the link is cut",
                                 GetClassName().c_str(), GetInstanceID(), gameObject->GetInstanceID()));
        m_GameObject.Clear();
        return nullptr;
    }
    return gameObject;
}

const std::string& Component::GetName() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetName() : GetClassName();
}

void Component::SetName(std::string_view name)
{
    if (GameObject* gameObject = GetGameObjectOrNull())
        gameObject->SetName(name);
}

void Component::ClearHideFlags()
{
    EditorExtension::ClearHideFlags();
    m_GameObject.Clear();
}

bool Component::IsActive() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr && gameObject->IsActive();
}

void Component::SendMessage(const MessageIdentifier& message, MessageData data) const
{
    if (GameObject* gameObject = GetGameObjectOrNull())
        gameObject->SendMessage(message, data);
}

void SendMessageToComponent(Component& component, const MessageIdentifier& message, MessageData data)
{
    const MessageHandler& handler = GetMessageHandler();
    const ClassID classID = component.QueryClassID();
    if (message.messageID >= 0 && handler.HasMessageCallback(message.messageID, classID))
        handler.CallHandler(&component, classID, message.messageID, data);
}

// GameObject

IntrusiveList<GameObject>& GameObject::GetTaggedActiveList()
{
    static IntrusiveList<GameObject> list;
    return list;
}

IntrusiveList<GameObject>& GameObject::GetUntaggedActiveList()
{
    static IntrusiveList<GameObject> list;
    return list;
}

GameObject::GameObject(ObjectCreationMode mode)
    : EditorExtension(mode)
    , m_ActiveListNode(this)
{
    GetUntaggedActiveList().PushBack(m_ActiveListNode);
}

GameObject::~GameObject()
{
    m_ActiveListNode.RemoveFromList();
    if (!IsPersistent())
    {
        const bool wasActive = m_IsActive;
        m_IsActive = false;
        m_IsBeingDestroyed = true;
        // Components go from last to first, each detached before it dies.
        // Deactivating one runs its scripts' OnDisable, which may change the
        // list: its entry is looked for again afterwards.
        while (!m_Components.empty())
        {
            size_t index = m_Components.size() - 1;
            Component* component = ResolveComponentAt(index);
            if (component != nullptr && wasActive)
            {
                const InstanceID componentID = m_Components[index].second.GetInstanceID();
                const DestructionWatch watch(*component);
                component->Deactivate(kActivateNormal);
                index = FindComponentEntry(componentID);
                if (watch.IsDestroyed() || index == m_Components.size())
                {
                    // Gone, or taken off this game object by its scripts.
                    if (index < m_Components.size())
                        m_Components.erase(m_Components.begin() + index);
                    continue;
                }
            }
            if (component != nullptr)
                component->SetGameObjectInternal(nullptr);
            m_Components.erase(m_Components.begin() + index);
            DestroyObject(component);
        }
    }
    m_ActiveListNode.RemoveFromList();
}

void GameObject::RelinkActiveList()
{
    if (!m_IsActive)
    {
        m_ActiveListNode.RemoveFromList();
        return;
    }
    // A game object just read is usually the last one made, already at the
    // end of the untagged list.
    IntrusiveList<GameObject>& list = m_Tag != 0 ? GetTaggedActiveList() : GetUntaggedActiveList();
    if (!list.IsLast(m_ActiveListNode))
        list.PushBack(m_ActiveListNode);
}

void GameObject::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    // A stored layer past the last one would shift the layer mask out of
    // its 32 bits; such an object goes to the default layer.
    if (m_Layer > 31)
    {
        ErrorStringObject(FormatString("The game object's stored layer %u is not in the range [0...31]; it is "
                                       "put in layer 0",
                                       m_Layer),
                          this);
        m_Layer = 0;
    }
    for (size_t i = 0; i < m_Components.size(); ++i)
        ResolveComponentAt(i);
    erase_if(m_Components, [](const ComponentPair& entry) { return entry.second.IsNull(); });
}

namespace
{
// Renderers, cameras, lights and hierarchy walks take a game object's
// transform as given. A file that lost it (a refused entry) or never stored
// one gets a fresh one first in the list, as if the file had stored a
// default transform, so none of that code needs a check.
void AddTransformIfMissing(GameObject& gameObject)
{
    if (gameObject.GetInstanceID() == 0 || gameObject.GetComponentOfClass(ClassIDs::kTransform) != nullptr)
        return;
    // Null in a program without transforms, whose game objects have none.
    Component* transform = ObjectCast<Component>(CreateObjectOfClass(ClassIDs::kTransform));
    if (transform == nullptr)
        return;
    ErrorString(FormatString("The game object \"%s\" (%d) has no transform after loading; a new one at the origin "
                             "is added",
                             gameObject.GetName().c_str(), gameObject.GetInstanceID()));
    transform->ResetToDefaults();
    GameObject::ComponentPair entry(ClassIDs::kTransform, LazyObjectRef<Component>());
    entry.second.Set(transform);
    GameObject::Container& components = gameObject.GetComponentContainerInternal();
    components.insert(components.begin(), entry);
    transform->SetHideFlags(gameObject.GetHideFlags());
    transform->SetGameObjectInternal(&gameObject);
    RunLoadSteps(*transform, kAfterLoadFromFile);
}
} // namespace

void GameObject::AfterLoad(AfterLoadMode mode)
{
    EditorExtension::AfterLoad(mode);
    if ((mode & kAfterLoadFromFile) != 0)
        AddTransformIfMissing(*this);
    RefreshFeatureMask();
    RelinkActiveList();
}

void GameObject::ResetToDefaults()
{
    m_Layer = 0;
    m_Tag = 0;
    RelinkActiveList();
}

void GameObject::SetName(std::string_view name)
{
    m_Name = name;
    SetDirty();
}

void GameObject::SetHideFlags(uint32_t flags)
{
    EditorExtension::SetHideFlags(flags);
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        if (Component* component = ResolveComponentAt(i))
            component->SetHideFlags(flags);
    }
}

void GameObject::ClearHideFlags()
{
    EditorExtension::ClearHideFlags();
    m_Components.clear();
}

Component* GameObject::GetComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return nullptr;
    return ResolveComponentAt(static_cast<size_t>(index));
}

Component* GameObject::ResolveStoredComponentAt(size_t index)
{
    // Resolve a copy: loading the component runs its load steps, which may
    // reach this game object and resolve the same entry.
    LazyObjectRef<Component> link = m_Components[index].second;
    const InstanceID id = link.GetInstanceID();
    Component* component = link.Get();
    if (index >= m_Components.size())
        return nullptr;
    ComponentPair& entry = m_Components[index];
    if (entry.second.IsResolved())
        return entry.second.Get();
    if (component == nullptr)
    {
        ErrorString(FormatString("The game object \"%s\" (%d) lists the object %d as a component, which cannot be "
                                 "loaded as one; the entry is dropped",
                                 m_Name.c_str(), GetInstanceID(), id));
        entry.second.Clear();
        return nullptr;
    }
    // The entry's class comes from the file: any number.
    if (!GetClassRegistry().IsKnownAndDerivesFrom(component->QueryClassID(), entry.first))
        return RefuseComponentEntry(index, *component, "its class is not the entry's class");
    if (component->GetGameObjectRef().GetInstanceID() != GetInstanceID())
        return RefuseComponentEntry(index, *component, "it belongs to another game object");
    for (size_t earlier = 0; earlier < index; ++earlier)
    {
        if (m_Components[earlier].second.GetInstanceID() == id)
            return RefuseComponentEntry(index, *component, "an earlier entry lists it already");
    }
    entry.second.Set(component);
    // Look-ups by class go by the entry, so it takes the component's own
    // class: a transform stored under a base class is still found as one.
    entry.first = component->QueryClassID();
    // Both ends are checked: the component's link to this game object is
    // kept resolved too, so its owner is not looked up again.
    component->GetGameObjectRef().Set(this);
    return component;
}

Component* GameObject::RefuseComponentEntry(size_t index, Component& component, const char* reason)
{
    ErrorString(FormatString("The game object \"%s\" (%d) lists the %s %d as a %s, but %s; the entry is dropped",
                             m_Name.c_str(), GetInstanceID(), component.GetClassName().c_str(),
                             component.GetInstanceID(),
                             GetClassRegistry().ClassIDToName(m_Components[index].first).c_str(), reason));
    m_Components[index].second.Clear();
    // A component that names this game object but is no longer listed here
    // must not keep the link: nothing would cut it when this object dies.
    if (component.GetGameObjectRef().GetInstanceID() == GetInstanceID() && !ListsComponent(component.GetInstanceID()))
        component.SetGameObjectInternal(nullptr);
    return nullptr;
}

size_t GameObject::FindComponentEntry(InstanceID componentID) const
{
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        if (m_Components[i].second.GetInstanceID() == componentID)
            return i;
    }
    return m_Components.size();
}

bool GameObject::ListsComponent(InstanceID componentID) const
{
    for (const ComponentPair& entry : m_Components)
    {
        if (entry.second.GetInstanceID() == componentID)
            return true;
    }
    return false;
}

Component* GameObject::GetComponentOfClass(ClassID classID)
{
    const ClassRegistry& registry = GetClassRegistry();
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        // The stored class decides; only the match is resolved.
        if (registry.IsKnownAndDerivesFrom(m_Components[i].first, classID))
            return ResolveComponentAt(i);
    }
    return nullptr;
}

int GameObject::CountComponentsOfClass(ClassID classID) const
{
    const ClassRegistry& registry = GetClassRegistry();
    int count = 0;
    for (const ComponentPair& entry : m_Components)
    {
        if (registry.IsKnownAndDerivesFrom(entry.first, classID))
            ++count;
    }
    return count;
}

int GameObject::GetComponentIndex(const Component* component)
{
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        if (ResolveComponentAt(i) == component)
            return static_cast<int>(i);
    }
    return -1;
}

void GameObject::AttachComponent(Component& component)
{
    ComponentPair entry(component.QueryClassID(), LazyObjectRef<Component>());
    entry.second.Set(&component);
    m_Components.push_back(entry);
    component.SetHideFlags(GetHideFlags());
    component.SetGameObjectInternal(this);
    // A script component's Awake and OnEnable run here and may destroy it,
    // or this game object, which then did its own bookkeeping.
    const DestructionWatch self(*this);
    const DestructionWatch watch(component);
    if (m_IsActive)
        component.Activate(kActivateNormal);
    else
        component.AfterLoad(kAfterLoadDefault);
    if (self.IsDestroyed() || watch.IsDestroyed())
        return;
    component.SetDirty();
    SetDirty();
    SendMessage(EngineMessages::kOnDidAddComponent,
                MessageData::FromPointer(MessageParameter::kComponentPointer, &component));
    RefreshFeatureMask();
}

void GameObject::DetachComponent(Component& component)
{
    SendMessage(EngineMessages::kOnDidRemoveComponent,
                MessageData::FromPointer(MessageParameter::kComponentPointer, &component));
    const int index = GetComponentIndex(&component);
    if (index >= 0)
        DetachComponentAt(index);
}

void GameObject::DetachComponentAt(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    Component* component = ResolveComponentAt(static_cast<size_t>(index));
    if (component != nullptr && m_IsActive)
    {
        // OnDisable may destroy the component (its own detach then did the
        // work) or this game object, or move the entry.
        const InstanceID componentID = m_Components[static_cast<size_t>(index)].second.GetInstanceID();
        const DestructionWatch self(*this);
        const DestructionWatch watch(*component);
        component->Deactivate(kActivateNormal);
        if (self.IsDestroyed() || watch.IsDestroyed())
            return;
        const size_t found = FindComponentEntry(componentID);
        if (found == m_Components.size())
            return;
        index = static_cast<int>(found);
    }
    m_Components.erase(m_Components.begin() + index);
    if (component != nullptr)
    {
        component->SetGameObjectInternal(nullptr);
        component->SetDirty();
    }
    SetDirty();
    RefreshFeatureMask();
}

GameObject::ComponentIDs GameObject::GetComponentIDs() const
{
    ComponentIDs ids;
    ids.reserve(m_Components.size());
    for (const ComponentPair& entry : m_Components)
        ids.push_back(entry.second.GetInstanceID());
    return ids;
}

Component* GameObject::FindListedComponent(InstanceID componentID)
{
    const size_t index = FindComponentEntry(componentID);
    return index < m_Components.size() ? ResolveComponentAt(index) : nullptr;
}

void GameObject::Activate(ActivationMode mode)
{
    if (m_IsActive)
        return;
    m_IsActive = true;
    // The walk visits the components listed when it starts, each only while
    // it is still listed: their scripts may add, remove or destroy
    // components, or this game object. One added meanwhile was activated as
    // it was attached.
    const DestructionWatch self(*this);
    for (InstanceID componentID : GetComponentIDs())
    {
        Component* component = FindListedComponent(componentID);
        if (component == nullptr)
            continue;
        component->SetGameObjectInternal(this);
        component->Activate(mode);
        if (self.IsDestroyed())
            return;
    }
    RelinkActiveList();
    if (m_IsActive)
        SetDirty();
}

void GameObject::Deactivate(ActivationMode mode)
{
    if (!m_IsActive)
        return;
    m_IsActive = false;
    // As in Activate: OnDisable may change the list or destroy this game
    // object.
    const DestructionWatch self(*this);
    for (InstanceID componentID : GetComponentIDs())
    {
        Component* component = FindListedComponent(componentID);
        if (component == nullptr)
            continue;
        const DestructionWatch watch(*component);
        component->Deactivate(mode);
        if (self.IsDestroyed())
            return;
        if (!watch.IsDestroyed() && ListsComponent(componentID))
            component->SetGameObjectInternal(this);
    }
    m_ActiveListNode.RemoveFromList();
    SetDirty();
}

void GameObject::ClearActiveFlag()
{
    m_IsActive = false;
    m_ActiveListNode.RemoveFromList();
}

void GameObject::SetLayer(uint32_t layer)
{
    if (layer > 31)
    {
        LogMessage("A game object can only be in one layer. The layer needs to be in the range [0...32]", 0,
                   "..\\..\\Runtime\\BaseClasses\\GameObject", 447, kLogError, this);
        return;
    }
    m_Layer = layer;
    SendMessage(EngineMessages::kOnLayersChanged);
    SetDirty();
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    RelinkActiveList();
    SendMessage(EngineMessages::kOnLayersChanged);
    SetDirty();
}

int GameObject::GetSupportedFeatureMask()
{
    if (m_SupportedFeatureMask == -1)
    {
        int mask = 0;
        for (size_t i = 0; i < m_Components.size(); ++i)
        {
            if (Component* component = ResolveComponentAt(i))
                mask |= component->GetFeatureMask();
        }
        m_SupportedFeatureMask = mask;
    }
    return m_SupportedFeatureMask;
}

void GameObject::RefreshFeatureMask()
{
    const int previous = m_SupportedFeatureMask;
    m_SupportedFeatureMask = -1;
    if (m_IsBeingDestroyed || !m_IsActive)
        return;
    const int mask = GetSupportedFeatureMask();
    if (mask == previous)
        return;
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        if (Component* component = ResolveComponentAt(i))
            component->OnFeatureMaskChanged(mask);
    }
}

void GameObject::SendMessage(const MessageIdentifier& message, MessageData data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int messageID = message.messageID;
    if (messageID < 0)
        return;
    // Handlers may change the list: re-read its size after each delivery. A
    // script that hears the message may destroy this game object.
    const bool reachesScripts = (message.options & MessageIdentifier::kSendToScripts) != 0;
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        const ClassID classID = m_Components[i].first;
        if (!handler.HasMessageCallback(messageID, classID))
            continue;
        Component* component = ResolveComponentAt(i);
        if (component == nullptr)
            continue;
        if (!reachesScripts)
        {
            handler.CallHandler(component, classID, messageID, data);
            continue;
        }
        const DestructionWatch self(*this);
        handler.CallHandler(component, classID, messageID, data);
        if (self.IsDestroyed())
            return;
    }
}

bool GameObject::HasReceiverFor(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        const ClassID classID = m_Components[i].first;
        if (!handler.HasMessageCallback(message.messageID, classID))
            continue;
        Component* component = ResolveComponentAt(i);
        if (component != nullptr && handler.HasHandler(component, classID, message.messageID))
            return true;
    }
    return false;
}
