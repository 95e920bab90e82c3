#pragma once

#include "Runtime/Misc/RealtimeClock.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagersInSlots.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PlayerFileManager;

// A running game for script suites: the scripting runtime with the engine
// assembly and the test scripts, and the managers "mainData" would make
// (time on a clock the suites move, input, delayed calls, the update
// managers, build settings naming one level, player settings), each in its
// slot. Suites drive it through KorvaEngine.Tests.Scene (Scripts/Scene.cs):
// frames, injected keys, and what the frames left behind (log text, the
// screenshot request, the quit request) and built-in resources placed as if
// read from their file. Everything the engine logs is captured. One per
// child process.
class ScriptScene
{
public:
    ScriptScene();
    ~ScriptScene();
    ScriptScene(const ScriptScene&) = delete;
    ScriptScene& operator=(const ScriptScene&) = delete;

    // False when the runtime or an assembly did not load.
    bool IsRunning() const { return m_Running; }

    // The serialized-file manager of the game, made on first use.
    static PlayerFileManager& GetFileManager();

private:
    class ManualClock final : public RealtimeClock
    {
    public:
        double GetRealtime() const override { return now; }
        double now = 10.0;
    };

    LogCapture m_Log;
    // Made by the first placed built-in resource.
    std::unique_ptr<PlayerFileManager> m_Files;
    ManualClock m_Clock;
    std::optional<ManagersInSlots> m_Managers;
    bool m_Running = false;
};
