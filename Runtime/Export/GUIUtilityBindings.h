#pragma once

// What the generated bodies of the GUIUtility bindings reach: the GUI state
// of the event dispatcher and the clipboard.

#include "PlatformDependent/Clipboard/Clipboard.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
