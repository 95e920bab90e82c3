#pragma once

// What the generated bodies of the Animations bindings reach: the animation
// component and the clips it plays.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
