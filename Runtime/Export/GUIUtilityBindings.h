#pragma once

// What the generated bodies of the GUIUtility bindings reach: the GUI state
// of the event dispatcher.

#include "Runtime/Gui/GUIEventDispatcher.h"
