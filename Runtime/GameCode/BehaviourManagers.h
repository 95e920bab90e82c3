#pragma once

#include "Runtime/GameCode/BaseBehaviourManager.h"

// The four update managers of a level; each calls one operation of its
// members.

// Behaviour::Update, in the update step of the frame.
class BehaviourManager final : public BaseBehaviourManager
{
    KORVA_CLASS(BehaviourManager, BaseBehaviourManager)
public:
    void Update() override;
};

// Behaviour::FixedUpdate, once per fixed step.
class FixedBehaviourManager final : public BaseBehaviourManager
{
    KORVA_CLASS(FixedBehaviourManager, BaseBehaviourManager)
public:
    void Update() override;
};

// Behaviour::LateUpdate, after animation, physics and networking.
class LateBehaviourManager final : public BaseBehaviourManager
{
    KORVA_CLASS(LateBehaviourManager, BaseBehaviourManager)
public:
    void Update() override;
};

// Behaviour::Update again, late in the frame; nothing joins it at present
// but the frame runs it all the same.
class UpdateManager final : public BaseBehaviourManager
{
    KORVA_CLASS(UpdateManager, BaseBehaviourManager)
public:
    void Update() override;
};

// The managers of the loaded level; null when there is none.
BaseBehaviourManager* GetBehaviourManager();
BaseBehaviourManager* GetFixedBehaviourManager();
BaseBehaviourManager* GetLateBehaviourManager();
BaseBehaviourManager* GetUpdateManager();
