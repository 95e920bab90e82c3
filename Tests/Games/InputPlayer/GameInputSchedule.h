#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <string_view>
#include <vector>

// The input a game of the suite is given: system events, each pushed into
// SDL's queue once a frame the schedule names has ended, so the player's
// message loop hands it on before the next frame, as a person's input
// arrives between frames. Frames count from 1.
struct ScheduledInput
{
    int afterFrame = 0;
    // Key events carry their physical key only: the layout's key for it is
    // looked up when SDL's keyboard is up (SDL_GetKeyFromScancode).
    SDL_Event event{};
};

// A schedule's text, one event a line ('#' starts a comment):
//   FRAME move X Y      the pointer moves to (X, Y), pixels from the window's top-left corner
//   FRAME press X Y     the left button goes down there
//   FRAME release X Y   the left button comes up there
//   FRAME drag X Y      the pointer moves there with the left button held
//   FRAME wheel N       N notches of the wheel, positive away from the user
//   FRAME text WORDS    the rest of the line, typed
//   FRAME keydown KEY   a key by SDL's name for it ("Backspace", "Tab", "A")
//   FRAME keyup KEY
// False with the line and what is wrong with it in outError; outInputs is
// then left as it was.
bool ParseGameInputSchedule(std::string_view text, std::vector<ScheduledInput>& outInputs, std::string& outError);
