/*
 * Lends the event to scripts through a scoped managed wrapper, which has to outlive the send; with
 * a null wrapper no message goes out.
 */
#include "Runtime/Animation/AnimationEventFiring.h"

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/ScriptAnimationEvent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptObjectOperations.h"

void FireAnimationEventToScripts(GameObject& gameObject, AnimationEvent& event)
{
    const LentScriptAnimationEvent lent(event);
    if (lent.GetWrapper() != nullptr)
        SendScriptMessage(gameObject, event.functionName.c_str(), lent.GetWrapper());
}
