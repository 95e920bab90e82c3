#pragma once

#include "Runtime/Animation/BoundCurve.h"

#include <string_view>

class Transform;

// What one key resolves to.
struct CurveTarget
{
    Object* targetObject = nullptr;
    void* address = nullptr;
    int32_t managedOffset = -1;
    int32_t packedKind = 0;
    // Material kinds: the material slot on the renderer.
    int32_t materialSlot = 0;
};

// Turns the names clips animate into records that point at the values. The
// layouts of engine classes are built once per class and kept for the run;
// script components' layouts depend on the script and are built each time.
// Main thread only.
class CurveBinder
{
public:
    // Binds every key of the map from the animated transform root: keys that
    // do not bind leave the map, and the others are numbered again in key
    // order, so the records leave no gap.
    static void BindCurves(CurveBindingKeyMap& keys, Transform& root, CurveBindings& bindings);
    // False when the path, the component or the attribute is not there.
    static bool BindCurve(const CurveBindingKey& key, Transform& root, CurveTarget& target);
    static bool BindProperty(ClassID classID, Object& targetObject, std::string_view attribute, CurveTarget& target);
    // Forgets the kept layouts (when the class registry goes).
    static void ClearCache();
};

// Writes a float (kBindFloat) or bool (kBindBool: 1 outside +-0.001) field
// bound at address, or at managedOffset in the script component's managed
// instance, which is looked up on each write as the collector may move it.
void WriteBoundField(Object& targetObject, void* address, int32_t managedOffset, int kind, float value);
