#pragma once

// What the generated bodies of the GUI bindings reach: the GUI state of the
// event dispatcher and the clip texture.

#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIClip.h"
