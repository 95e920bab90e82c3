#pragma once

#include "Runtime/Objects/PersistentObjectSource.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

// The player's level-loading state: one queued request (a level by index or
// a streamed level by path) taken at the start of the next frame, the index
// of the level loaded last and the objects scripts asked to keep across
// loads. Level 0 is "mainData"; level i >= 1 is the file "level" followed by
// i - 1; a streamed level is the file "BuildPlayer-" followed by its name.
// One per process, main thread only.
class Player
{
public:
    // Queues the level when its file can be opened, replacing any earlier
    // request; otherwise logs that the level is not in the build settings
    // and leaves the queue as it was.
    void QueueLoadLevelByIndex(int32_t index, bool additive);
    // A build-settings level by name (case-insensitive, folder and extension
    // left out), else a streamed level of that name; logs and leaves the
    // queue otherwise.
    void QueueLoadLevelByName(std::string_view name, bool additive);
    // Queues "BuildPlayer-" + name when the file manager already knows such a
    // file; false otherwise.
    bool QueueStreamedLevel(std::string_view name, bool additive);
    bool CanStreamedLevelBeLoaded(std::string_view name) const;

    // Once per frame, after the time update: runs the queued load, if any.
    void PerformQueuedLevelLoad();
    // A non-additive load: the kept objects (with what they own) survive, the
    // rest of the old level goes, the scene loads, unused assets are
    // unloaded, the kept game objects are activated again and every active
    // game object hears "OnLevelWasLoaded" with index.
    void LoadLevelNow(int32_t index, std::string_view path);
    // Clears the queue and the kept objects; loadedLevel becomes the loaded
    // level.
    void Reset(int32_t loadedLevel);

    // Objects that survive non-additive loads; never cleared by a load.
    void KeepAcrossLoads(InstanceID id) { m_KeptObjects.insert(id); }
    // A script switching a game object on or off. A kept object switched off
    // for the load comes back once the load ends, unless a script of the new
    // level switches it off meanwhile.
    void SetActiveByScript(GameObject& gameObject, bool active);
    const std::set<InstanceID>& GetKeptObjects() const { return m_KeptObjects; }

    int32_t GetPendingLevelIndex() const { return m_PendingLevelIndex; }
    const std::string& GetPendingLevelPath() const { return m_PendingLevelPath; }
    bool IsPendingLoadAdditive() const { return m_Additive; }
    // -1 after a streamed level.
    int32_t GetLoadedLevel() const { return m_LoadedLevel; }

private:
    int32_t m_PendingLevelIndex = -1;
    std::string m_PendingLevelPath;
    bool m_Additive = false;
    int32_t m_LoadedLevel = 0;
    std::set<InstanceID> m_KeptObjects;
    // The kept game objects the load in progress switched off, to switch on
    // again at its end.
    std::set<InstanceID> m_SwitchedOffByLoad;
};

Player& GetPlayer();

// What scripts reach through the engine's application and object bindings.
void LoadLevelByIndex(int32_t index, bool additive);
void LoadLevelByName(std::string_view name, bool additive);
// A level queued by index is waiting (a streamed level queued by name does
// not count).
bool IsLoadingLevel();
int32_t GetLoadedLevel();
// Empty when the loaded level is not in the build settings.
std::string GetLoadedLevelName();
bool CanStreamedLevelBeLoaded(std::string_view name);
// Null keeps nothing (its id 0 finds no object).
void DontDestroyOnLoad(Object* object);

// Start-up: the first scene of "mainData", without unloading anything; the
// time starts again.
void LoadFirstScene();
// Loads the level's objects beside the current scene: its managers are not
// loaded, nothing is destroyed or unloaded, and no message is sent. The new
// objects become scene objects as in LoadScene.
void LoadLevelAdditive(std::string_view path);
// The level's managers take their slots, every object of the file loads and
// becomes a scene object (no longer bound to the file, so the level can load
// again as fresh copies), except the global managers and the assets they
// list (script classes, shaders by name, resources), which stay bound for the
// whole run. With collectUnused, assets nothing uses any more are unloaded. Then the calls waiting for a level load
// run. Returns the file's ids, ascending.
std::vector<InstanceID> LoadScene(std::string_view path, bool collectUnused);
// Destroys every scene object that is not marked to survive and is not an
// asset one that is reaches, then the level managers.
void DestroyLevelObjects();
