#pragma once

#include <cstddef>
#include <span>

// The wiring of the engine: every hook and host through which a lower part
// of the engine reaches a part built on top of it is installed here and
// nowhere else. Each entry installs one such link and takes it out again;
// the table lists them in start-up order. A new subsystem adds its row here
// instead of installing itself. Main thread only.

// When in the start-up an entry is installed: the player installs a stage's
// entries at its point of the start-up and takes them out again, last
// first, at its point of the clean-up.
enum class EngineStage
{
    // First of all in the player's process, once its command line is read:
    // a quit signal during start-up is kept, a fatal error is shown. Taken
    // out first in its shutdown.
    kProcess,
    // Once the player log is open, before the libraries are loaded.
    kLog,
    // Once the scripting runtime has started, before any engine object
    // exists; taken out before the runtime shuts down.
    kScripting,
    // Once the file manager stands, before the class registry, the first
    // managers of "mainData" and the graphics device.
    kFiles,
    // Once the graphics device exists, before the shader system's defaults
    // and the classes' init functions.
    kGraphics,
    // Once every global manager of "mainData" is loaded; taken out before
    // the managers are destroyed.
    kManagers,
};

// Every link of the table by name, in table (start-up) order: the player
// installs them by stage, tests install single ones by these names.
enum class EngineLink
{
    kQuitSignals,
    kFatalErrorDialog,
    kCrashReporter,
    kManagedWrappers,
    kScriptComponents,
    kScriptPasses,
    kManagedStackTraces,
    kScriptCollisions,
    kControllerHits,
    kScriptCurveFields,
    kScriptRPC,
    kGUIReceivers,
    kFileManager,
    kScreenContextSwitch,
    kWebRequests,
    kAnimationClipUsers,
    kAudioDevice,
    kPhysicsWorld,
    kShaderLookup,
    kPropertySheetScopes,
    kShaderAssets,
    kRendererMaterials,
    kLighting,
    kSkybox,
    kPrimitiveResources,
    kDefaultFont,
    kColliderFitting,
    kFlareOcclusion,
    kComponentDestroyed,
    kScriptRenderAttachments,
    kRenderManagerHosts,
    kGameClock,
};
constexpr size_t kEngineLinkCount = static_cast<size_t>(EngineLink::kGameClock) + 1;

struct EngineSubsystem
{
    EngineLink link;
    // What the log and a reader call it.
    const char* name;
    EngineStage stage;
    void (*install)();
    void (*uninstall)();
};

// Every entry, in start-up order.
std::span<const EngineSubsystem> GetEngineSubsystems();

// Installs the entries of the stage in table order.
void InstallEngineSubsystems(EngineStage stage);
// Takes the entries of the stage out in reverse table order; an entry not
// installed is taken out harmlessly.
void UninstallEngineSubsystems(EngineStage stage);

// The entry of that link. Tests install single entries through it.
const EngineSubsystem& GetEngineSubsystem(EngineLink link);
