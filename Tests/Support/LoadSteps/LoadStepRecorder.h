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
