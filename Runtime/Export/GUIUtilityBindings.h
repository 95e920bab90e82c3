#pragma once

// What the generated bodies of the GUIUtility bindings reach: the GUI state
// of the event dispatcher and the clipboard.

#include "PlatformDependent/Clipboard/Clipboard.h"
#include "Runtime/Gui/GUIEventDispatcher.h"

#include <cstddef>

// The native records of GUI styles the engine holds: those of live styles,
// and of collected ones until the next style is made.
size_t GetGUIStyleRecordCount();
