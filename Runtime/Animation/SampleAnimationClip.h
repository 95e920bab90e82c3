#pragma once

#include <cstdint>

class AnimationClip;
class GameObject;

// Poses the game object's hierarchy as the clip has it at time (wrapped by
// the wrap mode), without states: transforms and component fields; material
// curves are left out.
void SampleAnimationClip(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode);
