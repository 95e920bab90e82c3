/*
 * Turns a transform's movement into an OpenAL position and velocity, and settles whether a sound
 * object moves in the fixed or the per-frame step. IsAudioUpdateDue stores its choice in the
 * caller's mode, and TakeAudioMotion measures against a position the caller keeps between calls,
 * so nothing is remembered here.
 */
#include "Runtime/Audio/AudioMotion.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
constexpr float kMaxSquaredSpeed = 1000.0f * 1000.0f;

float GetStepInverseDeltaTime()
{
    const float delta = GetGameClock().GetDeltaTime();
    // A delta of 1e-5 or less, zero included, gives a factor of 1 instead of a huge or infinite
    // one; 0.02 gives 50.
    return delta > 1e-5f ? 1.0f / delta : 1.0f;
}
} // namespace

AudioVelocityUpdateMode ChooseVelocityUpdateMode(GameObject& gameObject)
{
    for (Transform* transform = gameObject.GetComponent<Transform>(); transform != nullptr;
         transform = transform->GetFather())
    {
        GameObject* owner = transform->GetGameObjectOrNull();
        if (owner != nullptr && owner->GetComponentOfClass(ClassIDs::kRigidbody) != nullptr)
            return kAudioVelocityFixed;
    }
    return kAudioVelocityDynamic;
}

bool IsAudioUpdateDue(int& mode, GameObject& gameObject, AudioVelocityUpdateMode step)
{
    if (mode == kAudioVelocityAuto)
        mode = ChooseVelocityUpdateMode(gameObject);
    return mode == step;
}

AudioMotion TakeAudioMotion(Transform& transform, Vector3f& rememberedPosition)
{
    AudioMotion motion;
    motion.position = ToOpenAL(transform.GetPosition());
    const float inverseDelta = GetStepInverseDeltaTime();
    motion.velocity = {(motion.position.x - rememberedPosition.x) * inverseDelta,
                       (motion.position.y - rememberedPosition.y) * inverseDelta,
                       (motion.position.z - rememberedPosition.z) * inverseDelta};
    rememberedPosition = motion.position;
    const Vector3f& v = motion.velocity;
    // The position is already remembered, so the step after a jump measures from the new place.
    // Moving 30 units in 0.02 s makes 1500 and is reported as rest.
    if (v.x * v.x + v.y * v.y + v.z * v.z > kMaxSquaredSpeed)
        motion.velocity = {0.0f, 0.0f, 0.0f};
    return motion;
}
