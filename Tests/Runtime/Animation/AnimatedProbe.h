#pragma once

#include "Runtime/BaseClasses/GameObject.h"

#include <cstdint>
#include <functional>

// A test-only component with a field of each kind curves write, and a hook
// that runs while its transform is told it moved (from inside the animation
// component's own update).
class AnimatedProbe : public Component
{
    KORVA_SERIALIZED_CLASS(AnimatedProbe, Component, 1972)
public:
    static void InitClass();
    void AfterLoad(AfterLoadMode mode) override;

    float glow = 0.0f;
    bool lit = false;
    int32_t count = 0;
    int afterLoadCalls = 0;
    int transformChanges = 0;
    int lastChangeFlags = 0;
    std::function<void()> onTransformChanged;

private:
    void OnTransformChanged(int flags);
};
