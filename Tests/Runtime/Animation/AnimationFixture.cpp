/*
 * Builds small animated hierarchies for tests and clears them away. The constructor wires the clip
 * and component notifications that the player would wire, MakeNode and AddAnimation record what
 * they are given or create by instance ID, and Frame moves the clock before the manager updates.
 * The destructor relies on those IDs.
 */
#include "Tests/Runtime/Animation/AnimationFixture.h"

#include "Runtime/Animation/AnimationState.h"

AnimationFixture::AnimationFixture()
    : m_Managers({{ClassIDs::kNotificationManager, kNotificationManagerSlot},
                  {ClassIDs::kAnimationManager, kAnimationManagerSlot}})
{
    AnimationClip::SetChangedFunction(&AnimationState::OnClipChanged);
    SetComponentDestroyedHook(&NotifyComponentDestroyed);
}

AnimationFixture::~AnimationFixture()
{
    for (InstanceID id : roots)
    {
        auto* root = static_cast<GameObject*>(FindObjectByInstanceID(id));
        // A test may have destroyed the root itself; its ID then finds nothing, where a kept
        // pointer would dangle.
        if (root != nullptr)
            DestroyObject(root);
    }
    for (InstanceID id : clips)
        DestroyObject(FindObjectByInstanceID(id));
    // The hooks go last, so that destroying the objects above still runs through them.
    SetComponentDestroyedHook(nullptr);
    AnimationClip::SetChangedFunction(nullptr);
}

Transform* AnimationFixture::MakeNode(const char* name, Transform* father, bool withProbe)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->SetName(name);
    Transform* transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    if (withProbe)
        gameObject->AttachComponent(*CreateObject<AnimatedProbe>());
    // Only roots are recorded, as children go with their root.
    if (father != nullptr)
        transform->SetParent(father, false);
    else
        roots.push_back(gameObject->GetInstanceID());
    return transform;
}

Animation* AnimationFixture::AddAnimation(Transform& node, const std::vector<AnimationClip*>& attached)
{
    auto* animation = CreateObject<Animation>();
    animation->SetPlayAutomatically(false);
    node.GetGameObject().AttachComponent(*animation);
    for (AnimationClip* clip : attached)
        clips.push_back(clip->GetInstanceID());
    animation->SetClips(attached);
    if (!attached.empty())
        animation->SetClip(attached.front());
    return animation;
}

void AnimationFixture::Frame(double seconds)
{
    clock.Advance(seconds);
    GetAnimationManager()->Update();
}
