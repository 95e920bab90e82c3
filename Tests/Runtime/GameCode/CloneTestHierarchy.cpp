/*
 * Builds the object hierarchy that the clone tests copy, and implements the probe behaviour that
 * observes the copying. Transfer gives each of the probe's three pointers its own cloning rule,
 * and AfterLoad records when and in what surroundings the probe was woken. The constructor wires
 * two probes so that their pointers lead inside and outside the hierarchy.
 */
#include "Tests/Runtime/GameCode/CloneTestHierarchy.h"

#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(CloneProbe);

template <class TransferFunction> void CloneProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The flags decide what a clone's pointer becomes; the plain field below has none and gets the
    // default treatment.
    transfer.Transfer(m_Asset, "m_Asset", kFieldFlagKeepReferenceOnClone);
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_ClearedTarget, "m_ClearedTarget", kFieldFlagClearWithoutClone);
}
KORVA_IMPLEMENT_TRANSFER(CloneProbe);

namespace
{
// Goes depth first and stops at the first inactive object. Each object is asked for itself, so an
// active root does not hide an inactive child.
bool IsSubtreeActive(Transform& transform)
{
    if (!transform.GetGameObject().IsActive())
        return false;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (!IsSubtreeActive(*transform.GetChild(i)))
            return false;
    }
    return true;
}
} // namespace

// Every mode is recorded, but only the clone mode looks at the hierarchy, so the flag stays false
// for a probe that was never woken as a clone.
void CloneProbe::AfterLoad(AfterLoadMode mode)
{
    Behaviour::AfterLoad(mode);
    afterLoads.push_back(mode);
    if (mode != kAfterLoadClone)
        return;
    Transform* root = GetGameObject().GetComponent<Transform>();
    // Climbs to the top first, because a probe on Arm would otherwise miss the Leg branch.
    while (root->GetFather() != nullptr)
        root = root->GetFather();
    hierarchyActiveAtCloneAfterLoad = IsSubtreeActive(*root);
}

// With a null father the result is a root, which the caller has to destroy. A father must already
// have a transform, as it is dereferenced here.
GameObject* CloneTestHierarchy::NewGameObject(const std::string& name, GameObject* father)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->SetName(name);
    Transform* transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    if (father != nullptr)
        transform->SetParent(&TransformOf(*father), false);
    return gameObject;
}

// The creation order fixes the child indices the tests use: Arm before Leg under Enemy.
CloneTestHierarchy::CloneTestHierarchy()
{
    enemy = NewGameObject("Enemy", nullptr);
    arm = NewGameObject("Arm", enemy);
    hand = NewGameObject("Hand", arm);
    leg = NewGameObject("Leg", enemy);
    foot = NewGameObject("Foot", leg);
    outsider = NewGameObject("Outsider", nullptr);
    asset = CreateObject<TextAsset>();

    TransformOf(*arm).SetLocalPosition({1.0f, 2.0f, 3.0f});
    TransformOf(*enemy).SetLocalPosition({10.0f, 0.0f, 0.0f});

    // Attached after the transform that NewGameObject adds, so the probe is component 1.
    rootProbe = CreateObject<CloneProbe>();
    rootProbe->m_Asset.AssignObject(asset);
    rootProbe->m_Target.AssignObject(hand);
    rootProbe->m_ClearedTarget.AssignObject(outsider);
    enemy->AttachComponent(*rootProbe);

    armProbe = CreateObject<CloneProbe>();
    armProbe->m_Target.AssignObject(outsider);
    armProbe->m_ClearedTarget.AssignObject(foot);
    arm->AttachComponent(*armProbe);
}

// Destroys the two roots and the asset; Arm, Leg, their children and the probes belong to Enemy's
// hierarchy. A test must not destroy these three itself.
CloneTestHierarchy::~CloneTestHierarchy()
{
    DestroyObject(enemy);
    DestroyObject(outsider);
    DestroyObject(asset);
}
