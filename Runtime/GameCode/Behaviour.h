#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourCall.h"

// A component that can be switched on and off. While it is enabled and its
// game object is active it is a member of its managers; what membership
// means is up to each concrete class (AddToManager / RemoveFromManager).
// m_AddedToManager is the one record of membership to trust: the managers'
// sets may briefly hold ids whose flag is already false.
class Behaviour : public Component
{
    KORVA_SERIALIZED_CLASS(Behaviour, Component)
public:
    // Tells the update managers the object they kept for this id is gone.
    ~Behaviour() override;

    // Called by the update managers; nothing by default.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Stores the value, joins or leaves the managers as the game object's
    // state asks, marks the object changed; nothing when the value is the
    // stored one.
    virtual void SetEnabled(bool enabled);
    // Whether enabling would make the behaviour do anything; asked by no one
    // in the engine itself.
    virtual bool HasEnabledWork() const { return true; }
    // The function that runs the operation on this behaviour. By default it
    // goes through the virtual operation; a final class can answer
    // DirectBehaviourCalls<Class>::Get, which call its own overrides.
    virtual BehaviourCall GetCall(BehaviourOperation operation) const;

    bool GetEnabled() const { return m_Enabled; }
    bool IsAddedToManager() const { return m_AddedToManager; }

    // Brings membership in line after any load.
    void AfterLoad(AfterLoadMode mode) override;
    void Activate(ActivationMode mode) override;
    void Deactivate(ActivationMode mode) override;

protected:
    // Join and leave whatever lists the concrete class uses. Called only when
    // m_AddedToManager has just changed.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // Joins or leaves so that membership equals wanted.
    void ApplyMembership(bool wanted);
    // Enabled, with an active game object.
    bool WantsMembership();

private:
    bool m_Enabled = true;
    bool m_AddedToManager = false;
};
