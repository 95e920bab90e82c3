#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Serialize/SerializedClass.h"

#include <cstdint>
#include <cstring>

KORVA_IMPLEMENT_ABSTRACT_CLASS(Behaviour);

template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReading())
    {
        // A file may hold any byte here; only 0 is off.
        uint8_t stored = 0;
        std::memcpy(&stored, &m_Enabled, sizeof(stored));
        m_Enabled = stored != 0;
    }
    transfer.AlignTo4();
}
KORVA_IMPLEMENT_TRANSFER(Behaviour);

Behaviour::~Behaviour()
{
    if (GetInstanceID() != 0)
        BaseBehaviourManager::ForgetBehaviour(GetInstanceID());
}

BehaviourCall Behaviour::GetCall(BehaviourOperation operation) const
{
    switch (operation)
    {
    case BehaviourOperation::kFixedUpdate:
        return [](Behaviour& behaviour) { behaviour.FixedUpdate(); };
    case BehaviourOperation::kLateUpdate:
        return [](Behaviour& behaviour) { behaviour.LateUpdate(); };
    case BehaviourOperation::kUpdate:
        break;
    }
    return [](Behaviour& behaviour) { behaviour.Update(); };
}

void Behaviour::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    // Joining or leaving runs OnEnable or OnDisable, which may destroy this.
    const DestructionWatch watch(*this);
    ApplyMembership(WantsMembership());
    if (!watch.IsDestroyed())
        SetDirty();
}

void Behaviour::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    ApplyMembership(WantsMembership());
}

void Behaviour::Activate(ActivationMode /*mode*/)
{
    // The game object is becoming active, so only the flag decides.
    ApplyMembership(m_Enabled);
}

void Behaviour::Deactivate(ActivationMode /*mode*/)
{
    ApplyMembership(false);
}

bool Behaviour::WantsMembership()
{
    if (!m_Enabled)
        return false;
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr && gameObject->IsActive();
}

void Behaviour::ApplyMembership(bool wanted)
{
    if (m_AddedToManager == wanted)
        return;
    // The flag changes first: a manager that looks at this behaviour from
    // inside the call already sees the new state. The managers keep whether
    // to call a member beside its id, so they must look again.
    m_AddedToManager = wanted;
    if (GetInstanceID() != 0)
        BaseBehaviourManager::ForgetBehaviour(GetInstanceID());
    if (wanted)
        AddToManager();
    else
        RemoveFromManager();
}
