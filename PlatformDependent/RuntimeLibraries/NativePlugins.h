#pragma once

#include <string_view>

// The runtime's native plug-in lookup: the file "<name>.so" in the folder
// "Data/Plugins" beside the executable when it exists, otherwise the name
// unchanged so the runtime searches on its own. The text stays valid until
// the next call; main thread only.
const char* FindPluginPath(const char* name);

// The runtime of this platform offers no lookup hook, so every plug-in file
// of "Data/Plugins" is entered into its library map instead: a script's
// DllImport of "<name>" or "<name>.dll" reaches "Data/Plugins/<name>.so".
// Needs a loaded runtime library; a missing folder maps nothing.
void MapNativePlugins();
