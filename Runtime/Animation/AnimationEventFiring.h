#pragma once

struct AnimationEvent;
class GameObject;

// Calls the event's method on the scripts of the game object with a managed
// AnimationEvent that refers to the event for the duration of the call; a
// script that keeps it finds it out of scope afterwards. Nothing without the
// scripting runtime.
void FireAnimationEventToScripts(GameObject& gameObject, AnimationEvent& event);
