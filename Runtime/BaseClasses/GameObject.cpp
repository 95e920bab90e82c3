#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/LazyObjectRefTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

KORVA_IMPLEMENT_CLASS(Component);
KORVA_IMPLEMENT_CLASS(GameObject);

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

GameObject* Component::GetGameObjectOrNull() const
{
    return m_GameObject.Get();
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
        while (!m_Components.empty())
        {
            Component* component = m_Components.back().second.Get();
            if (component != nullptr)
            {
                if (wasActive)
                    component->Deactivate(kActivateNormal);
                component->SetGameObjectInternal(nullptr);
            }
            m_Components.pop_back();
            DestroyObject(component);
        }
    }
    m_ActiveListNode.RemoveFromList();
}

void GameObject::RelinkActiveList()
{
    m_ActiveListNode.RemoveFromList();
    if (!m_IsActive)
        return;
    if (m_Tag != 0)
        GetTaggedActiveList().PushBack(m_ActiveListNode);
    else
        GetUntaggedActiveList().PushBack(m_ActiveListNode);
}

void GameObject::AfterLoad(AfterLoadMode mode)
{
    EditorExtension::AfterLoad(mode);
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
    for (ComponentPair& entry : m_Components)
    {
        if (Component* component = entry.second.Get())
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
    return m_Components[static_cast<size_t>(index)].second.Get();
}

Component* GameObject::GetComponentOfClass(ClassID classID)
{
    const ClassRegistry& registry = GetClassRegistry();
    for (ComponentPair& entry : m_Components)
    {
        // The stored class decides; only the match is resolved.
        if (registry.IsKnownAndDerivesFrom(entry.first, classID))
            return entry.second.Get();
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
        if (m_Components[i].second.Get() == component)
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
    if (m_IsActive)
        component.Activate(kActivateNormal);
    else
        component.AfterLoad(kAfterLoadDefault);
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
    Component* component = m_Components[static_cast<size_t>(index)].second.Get();
    if (component != nullptr && m_IsActive)
        component->Deactivate(kActivateNormal);
    m_Components.erase(m_Components.begin() + index);
    if (component != nullptr)
    {
        component->SetGameObjectInternal(nullptr);
        component->SetDirty();
    }
    SetDirty();
    RefreshFeatureMask();
}

void GameObject::Activate(ActivationMode mode)
{
    if (m_IsActive)
        return;
    m_IsActive = true;
    // Components may change the list while they activate: re-read its size.
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        Component* component = m_Components[i].second.Get();
        if (component == nullptr)
            continue;
        component->SetGameObjectInternal(this);
        component->Activate(mode);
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
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        Component* component = m_Components[i].second.Get();
        if (component == nullptr)
            continue;
        component->Deactivate(mode);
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
        for (ComponentPair& entry : m_Components)
        {
            if (Component* component = entry.second.Get())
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
        if (Component* component = m_Components[i].second.Get())
            component->OnFeatureMaskChanged(mask);
    }
}

void GameObject::SendMessage(const MessageIdentifier& message, MessageData data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int messageID = message.messageID;
    if (messageID < 0)
        return;
    // Handlers may change the list: re-read its size after each delivery.
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        const ClassID classID = m_Components[i].first;
        if (!handler.HasMessageCallback(messageID, classID))
            continue;
        if (Component* component = m_Components[i].second.Get())
            handler.CallHandler(component, classID, messageID, data);
    }
}

bool GameObject::HasReceiverFor(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    for (ComponentPair& entry : m_Components)
    {
        if (!handler.HasMessageCallback(message.messageID, entry.first))
            continue;
        if (handler.HasHandler(entry.second.Get(), entry.first, message.messageID))
            return true;
    }
    return false;
}
