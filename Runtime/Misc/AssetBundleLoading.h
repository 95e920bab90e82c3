#pragma once

#include "Runtime/Serialize/PersistentPointerMapping.h"

class AssetBundle;
class WebStreamReader;

// The asset bundle of a web archive whose download has finished (or whose
// levels are complete): the same bundle as before while it lives; otherwise
// every file of the archive's table is registered with the serialized-file
// manager as a file in memory, and the object at local id 1 of the first
// file (in name order) is the bundle when it is one, else a new empty bundle
// stands in so the archive can still be unloaded. The bundle holds the
// reader. Global game managers in the archive's files are never loaded
// (each is logged). Null, with "Failed to load asset bundle" logged, when
// the archive has no file, a file name would lie outside the data folder, or
// there is no manager. Main thread only.
AssetBundle* LoadAssetBundleFromWebStream(WebStreamReader& reader);

// Unloads a bundle: with unloadAllLoadedObjects, every object of the
// archive's files that is in memory is destroyed (game objects first); then
// the bundle itself, then the files. Objects kept stay alive, bound to no
// file. A bundle that is gone or came from no archive logs "Resource file has
// already been unloaded." and nothing changes. Main thread only.
void UnloadAssetBundle(InstanceID bundle, bool unloadAllLoadedObjects);
