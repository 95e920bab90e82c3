#pragma once

#include "Runtime/BaseClasses/GameObject.h"

#include <string>
#include <vector>

// A component that records every load step it runs as "<label> <step>"
// ("a check", "a post", "a after 4") in one list shared by all recorders, so a
// test sees the order of the steps across the objects of one load.
class LoadStepRecorder : public Component
{
    KORVA_SERIALIZED_CLASS(LoadStepRecorder, Component, 1850)
public:
    void CheckConsistency() override;
    void PostLoad() override;
    void AfterLoad(AfterLoadMode mode) override;

    static std::vector<std::string>& Steps();

    std::string m_Label;
};

// A recorder whose after-load work stands for a script's, which may destroy
// anything: this one destroys its own game object, as the second copy of
// the usual kept singleton does in its Awake.
class GameObjectDestroyingRecorder : public LoadStepRecorder
{
    KORVA_SERIALIZED_CLASS(GameObjectDestroyingRecorder, LoadStepRecorder, 1851)
public:
    bool AfterLoadCallsScripts() const override { return true; }
    void AfterLoad(AfterLoadMode mode) override;
};
