#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Objects/PPtr.h"

#include <string>
#include <vector>

// A behaviour with a pointer of each cloning kind: a shared asset kept by
// every copy, a plain reference, and one cleared when its target has no
// copy. It records its after-load calls and, for clone calls, whether every
// game object of its hierarchy was already active.
class CloneProbe : public Behaviour
{
    KORVA_SERIALIZED_CLASS(CloneProbe, Behaviour, 1703)
public:
    void AfterLoad(AfterLoadMode mode) override;

    PPtr<TextAsset> m_Asset;
    PPtr<GameObject> m_Target;
    PPtr<GameObject> m_ClearedTarget;
    std::vector<AfterLoadMode> afterLoads;
    bool hierarchyActiveAtCloneAfterLoad = false;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Enemy
//   Arm (with a probe)
//     Hand
//   Leg
//     Foot
// The root also holds a probe whose target is Hand, whose asset is shared
// and whose cleared target is a game object outside the hierarchy.
struct CloneTestHierarchy
{
    CloneTestHierarchy();
    ~CloneTestHierarchy();

    GameObject* enemy;
    GameObject* arm;
    GameObject* hand;
    GameObject* leg;
    GameObject* foot;
    GameObject* outsider;
    TextAsset* asset;
    CloneProbe* rootProbe;
    CloneProbe* armProbe;

    static GameObject* NewGameObject(const std::string& name, GameObject* father);
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.GetComponent<Transform>(); }
};
