/*
 * Carries the process from its command line to its exit code. PlayerMain takes in the switches,
 * finds the data folder and calls StartPlayer, which builds the game in steps that lean on one
 * another: log, libraries, first managers, graphics device, window, first scene. RunPlayer then
 * runs the message loop. Both the end of the loop and a quit in the configuration dialog go
 * through ShutdownPlayer, while a failed step leaves through ShowFatalErrorAndExit.
 */
#include "Player/PlayerMain.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/InputDevices/InputDevices.h"
#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "PlatformDependent/RuntimeLibraries/LoadMono.h"
#include "PlatformDependent/RuntimeLibraries/LoadOpenAL.h"
#include "PlatformDependent/Window/SDLWindowMessages.h"
#include "Player/EngineSubsystems.h"
#include "Player/PlayerLog.h"
#include "Player/PlayerStartup.h"
#include "Player/PlayerState.h"
#include "Player/PlayerWindow.h"
#include "Player/PlayerWindowProc.h"
#include "Player/ScreenSelector.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <chrono>
#include <ctime>
#include <string>

namespace
{
std::chrono::steady_clock::time_point g_StartTime;

// The log says how long start-up took, up to the first frame presented, and
// how much processor time the whole process (every thread, from before the
// entry point) spent on it: on a busy machine the wall time says little.
void LogFirstFrame(PlayerLoopStep step, void*)
{
    if (step != PlayerLoopStep::kInputEndFrame)
        return;
    // Taking itself out at once keeps this to a single line in the log.
    SetPlayerLoopObserver(nullptr, nullptr);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - g_StartTime;
    // Multiplying as a double keeps the fraction: with CLOCKS_PER_SEC at 1000000, 1234567 ticks
    // print as 1235 ms.
    const double processorMilliseconds = 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
    PrintToConsole("Player: first frame after %.0f ms (%.0f ms of processor time)\n", elapsed.count(),
                   processorMilliseconds);
}

bool CleanupPlayerOnQuit()
{
    // Takes the engine and the scripting runtime down too, but unforced, so a script can still
    // cancel the quit.
    return CleanupPlayer(true, false);
}

void SetWindowTitleFromSettings()
{
    const PlayerSettings* settings = GetPlayerSettings();
    SetPlayerWindowTitle(settings != nullptr ? settings->GetProductName() : std::string());
}

// Everything after the message loop, and after a start-up that ended early.
void ShutdownPlayer()
{
    // The rows come out in the reverse of the order they went in, log before process.
    UninstallEngineSubsystems(EngineStage::kLog);
    UninstallEngineSubsystems(EngineStage::kProcess);
    ScreenManager& screen = GetScreenManager();
    screen.SetCursorLock(false);
    screen.ShowCursor(true);
    CleanupWindowAndGraphics();
    // A quit in the configuration dialog gets here before CreatePlayerWindow has run.
    if (void* window = GetPlayerWindow())
        DestroyPlayerWindow(window);
    UnloadMono();
    UnloadOpenAL();
}
} // namespace

PlayerCommandLine ParsePlayerCommandLine(int argumentCount, const char* const* arguments)
{
    // The arguments are joined with single spaces and searched as one text, program name included.
    // "-force" and "opengl" as two arguments become "-force opengl" and do not match.
    std::string commandLine;
    for (int i = 0; i < argumentCount; ++i)
    {
        if (i > 0)
            commandLine += ' ';
        commandLine += arguments[i];
    }
    PlayerCommandLine result;
    result.forceOpenGL = commandLine.find("-force-opengl") != std::string::npos;
    result.silentCrashes = commandLine.find("-silent-crashes") != std::string::npos;
    return result;
}

int PlayerMain(int argumentCount, char** arguments, void (*onStarted)())
{
    g_StartTime = std::chrono::steady_clock::now();
    const PlayerCommandLine commandLine = ParsePlayerCommandLine(argumentCount, arguments);
    SetPlayerProcessFacts({commandLine, {}, {}});
    // First of all: a quit signal during start-up is kept until the message
    // loop runs and then closes the game like one that comes later, instead
    // of killing the process half-started.
    InstallEngineSubsystems(EngineStage::kProcess);

    const std::string dataFolder = FindDataFolder();
    if (dataFolder.empty())
    {
        ReportPlatformError("There should be 'Data' folder next to the executable");
        ShowFatalErrorAndExit("Data folder not found");
    }
    if (!StartPlayer(commandLine, GetApplicationFolder(), dataFolder))
    {
        // "Quit" in the configuration dialog: no window, no level, no
        // clean-up of a game that never ran.
        ShutdownPlayer();
        return 0;
    }
    if (onStarted != nullptr)
        onStarted();
    return RunPlayer();
}

bool StartPlayer(const PlayerCommandLine& commandLine, const std::string& applicationFolder,
                 const std::string& dataFolder)
{
    const std::string korvaFolder = AppendPathName(dataFolder, "korva");
    const std::string logPath = OpenPlayerLog(dataFolder);
    // The choice has to be in place before InitializeGfxDevice makes the device.
    SetForceOpenGL(commandLine.forceOpenGL);
    SetPlayerProcessFacts({commandLine, applicationFolder, logPath});
    InstallEngineSubsystems(EngineStage::kLog);

    if (!LoadOpenAL(korvaFolder))
        ShowFatalErrorAndExit("Failed to load OpenAL");
    // The loader calls StartScriptingRuntime back, which also installs the scripting rows, so the
    // engine stages below can count on both.
    if (!LoadMono(applicationFolder, applicationFolder, AppendPathName(korvaFolder, "mono-1-vc.dll"), logPath,
                  &StartScriptingRuntime))
        ShowFatalErrorAndExit("Failed to load mono");
    if (!PlayerInitEngineNoGraphics(dataFolder))
        ShowFatalErrorAndExit("Failed to initialize player");
    if (!InitializeGfxDevice())
        ShowFatalErrorAndExit("Failed to initialize graphics");
    // The one step that answers false instead of ending the process, because quitting here is a
    // choice and not a failure.
    if (!RunScreenSelector())
        return false;

    if (!CreatePlayerWindow())
        ShowFatalErrorAndExit("Failed to create window");
    // PlayerInitScreenMode below sets the resolution through the screen manager, so the window is
    // handed over first.
    GetScreenManager().SetWindow(GetPlayerWindow());
    SetWindowTitleFromSettings();
    if (!AreInputDevicesCreated())
        InitInputDevices(GetPlayerWindow());
    if (!PlayerInitScreenMode())
        ShowFatalErrorAndExit("Failed to switch resolution");
    if (!PlayerInitEngineGraphics())
        ShowFatalErrorAndExit("Failed to initialize player");

    LoadFirstScene();
    GetScreenManager().SetHasFocus(true);
    // Set before the window is shown, so that messages raised by showing it already find the
    // player ready.
    SetPlayerWindowReady(true);
    ShowPlayerWindow();

    // Installed only once everything is loaded; until then RunPlayerCleanup finds no function and
    // lets a quit stand without any clean-up.
    SetPlayerCleanupFunction(&CleanupPlayerOnQuit);
    PrintToConsole("Player: running\n");
    SetPlayerLoopObserver(&LogFirstFrame, nullptr);
    return true;
}

int RunPlayer()
{
    SDLWindowMessageSource source;
    const int exitCode = RunMessageLoop(source);
    PrintToConsole("Player: shutting down\n");
    // Releases the window, the device and the libraries; the engine's own clean-up belongs to
    // CleanupPlayerOnQuit, which RunPlayerCleanup calls.
    ShutdownPlayer();
    return exitCode;
}
