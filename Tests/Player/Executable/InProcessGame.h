#pragma once

#include "Tests/Support/TemporaryFolder.h"

#include <string>

// A game built with the player, started by the whole player in this process
// on SDL's offscreen driver with OpenAL's null output and preferences of its
// own. Game time moves by a fixed step each frame (the capture frame rate),
// so every frame runs the same fixed steps whatever the wall clock does. The
// scripting runtime starts once per process: a test runs it in a child
// process.
class InProcessGame
{
public:
    // False, with the test failed, when the player does not start.
    bool Start(const std::string& gameDataFolder, int captureFrameRate = 30);
    void RunFrames(int count);
    // Closes the window as a person would and runs the player to its end:
    // its exit code.
    int Quit();

    const std::string& GetDataFolder() const { return m_DataFolder; }

private:
    TemporaryFolder m_Folder;
    std::string m_DataFolder;
};
