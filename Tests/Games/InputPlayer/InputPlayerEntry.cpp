// The player with input: the player as it ships, plus the input of a
// schedule file (KORVA_GAME_INPUT names it) pushed into SDL's queue between
// frames, for the games of the suite that are played with a mouse and keys.
#include "Player/PlayerMain.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Tests/Games/InputPlayer/GameInputSchedule.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

// As the player's: the scripting runtime and the system's message bus keep
// allocations they never free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\nleak:libdbus-1.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

namespace
{
struct Playback
{
    std::vector<ScheduledInput> inputs;
    int framesEnded = 0;
};

void PushDueInput(PlayerLoopStep step, void* userData)
{
    if (step != PlayerLoopStep::kInputEndFrame)
        return;
    Playback& playback = *static_cast<Playback*>(userData);
    ++playback.framesEnded;
    for (const ScheduledInput& input : playback.inputs)
    {
        if (input.afterFrame != playback.framesEnded)
            continue;
        SDL_Event event = input.event;
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
        SDL_PushEvent(&event);
    }
}

Playback s_Playback;

// After start-up, which installs an observer of its own.
void StartPlayback()
{
    SetPlayerLoopObserver(&PushDueInput, &s_Playback);
}

bool ReadSchedule(const char* path, std::vector<ScheduledInput>& outInputs)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "input player: cannot read the input schedule %s\n", path);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    if (!ParseGameInputSchedule(text.str(), outInputs, error))
    {
        std::fprintf(stderr, "input player: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const char* path = std::getenv("KORVA_GAME_INPUT");
    if (path == nullptr)
        return PlayerMain(argc, argv);
    if (!ReadSchedule(path, s_Playback.inputs))
        return 2;
    return PlayerMain(argc, argv, &StartPlayback);
}
