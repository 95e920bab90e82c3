#pragma once

#include "Runtime/Math/Vector3.h"

class GameObject;
class Transform;

// How listeners and sources follow their transforms: where OpenAL hears them
// and how fast they move, and in which update they do it.

enum AudioVelocityUpdateMode : int
{
    // Chosen at the next update from the hierarchy, then kept.
    kAudioVelocityAuto = 0,
    kAudioVelocityFixed = 1,
    kAudioVelocityDynamic = 2,
};

// Fixed step when the game object or one of its ancestors has a rigid body,
// else per frame.
AudioVelocityUpdateMode ChooseVelocityUpdateMode(GameObject& gameObject);
// Resolves an automatic mode (it stays resolved) and tells whether an update
// of kind step acts on it.
bool IsAudioUpdateDue(int& mode, GameObject& gameObject, AudioVelocityUpdateMode step);

// OpenAL's frame has z the other way.
inline Vector3f ToOpenAL(const Vector3f& v)
{
    return {v.x, v.y, -v.z};
}

struct AudioMotion
{
    Vector3f position;
    Vector3f velocity;
};
// The transform's position for OpenAL, and its velocity since the remembered
// position over the current step (which becomes the remembered one). A speed
// above 1000 units per second is taken for a jump and reported as rest.
AudioMotion TakeAudioMotion(Transform& transform, Vector3f& rememberedPosition);
