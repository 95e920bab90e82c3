#pragma once

struct ControllerColliderHit;
struct MonoObject;

// The scripting "ControllerColliderHit" of a controller's hit: a fresh
// object per hit, null without the scripting runtime's class. The engine's
// wiring makes these the converter of controller hits for scripts.
MonoObject* ControllerHitToScript(const ControllerColliderHit& hit);
// Whether a handler set the object's push.
bool ReadControllerHitPush(MonoObject* object);
