/*
 * Turns the text of an input schedule into SDL events, each paired with the frame it follows.
 * ParseGameInputSchedule takes the text line by line, reads the frame number itself and leaves the
 * rest of the line to ParseEvent, which fills one event or returns an error text. One Pointer is
 * carried through all lines, because motion events also report the distance from the previous
 * position. The first bad line ends the parse.
 */
#include "Tests/Games/InputPlayer/GameInputSchedule.h"

#include <cstdlib>
#include <sstream>

namespace
{
// Where the last pointer event left the pointer. It starts at (0, 0), so a first move to (30, 40)
// reports a motion of 30 and 40.
struct Pointer
{
    int x = 0;
    int y = 0;
};

// Fails unless two whole numbers follow: "1.5 2" yields 1 and then stops at ".5".
bool ReadPoint(std::istringstream& words, int& x, int& y)
{
    return static_cast<bool>(words >> x >> y);
}

// A motion event: where the pointer went, how far since the last event, and
// the buttons held on the way.
SDL_Event MoveEvent(Pointer& pointer, int x, int y, uint32_t held)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = x - pointer.x;
    event.motion.yrel = y - pointer.y;
    event.motion.state = held;
    // Only after the differences are taken; set earlier, every motion would be zero.
    pointer = {x, y};
    return event;
}

SDL_Event ButtonEvent(Pointer& pointer, uint32_t type, int x, int y)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    // A press or release moves the pointer too, so the next motion is measured from here.
    pointer = {x, y};
    return event;
}

// The event of one line after its frame; an empty string, or what is wrong.
std::string ParseEvent(std::istringstream& words, Pointer& pointer, SDL_Event& event)
{
    // Every byte: clang's default member initializer "{}" zeroes only the
    // union's first member, and stray modifier bits would make Alt+Return
    // of a Return.
    SDL_zero(event);
    std::string what;
    words >> what;
    int x = 0;
    int y = 0;
    // Both are plain motion and differ only in the button mask; a drag sends no press or release,
    // which need lines of their own.
    if (what == "move" || what == "drag")
    {
        if (!ReadPoint(words, x, y))
            return what + " needs X and Y";
        event = MoveEvent(pointer, x, y, what == "drag" ? SDL_BUTTON_LMASK : 0);
    }
    else if (what == "press" || what == "release")
    {
        if (!ReadPoint(words, x, y))
            return what + " needs X and Y";
        event = ButtonEvent(pointer, what == "press" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, x, y);
    }
    else if (what == "wheel")
    {
        int notches = 0;
        if (!(words >> notches))
            return "wheel needs a number of notches";
        event.type = SDL_MOUSEWHEEL;
        // Both wheel fields are filled so that code reading either one sees the same count.
        event.wheel.y = notches;
        event.wheel.preciseY = static_cast<float>(notches);
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    }
    else if (what == "text")
    {
        std::string typed;
        std::getline(words >> std::ws, typed);
        // The limit leaves room for the closing zero; without it the copy below would silently cut
        // the text.
        if (typed.empty() || typed.size() >= sizeof(event.text.text))
            return "text needs 1 to " + std::to_string(sizeof(event.text.text) - 1) + " bytes";
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, typed.c_str(), sizeof(event.text.text));
    }
    else if (what == "keydown" || what == "keyup")
    {
        std::string name;
        // Takes a single word: of "Left Shift" only "Left" is read, and the leftover "Shift" is
        // refused below.
        words >> name;
        const SDL_Scancode key = SDL_GetScancodeFromName(name.c_str());
        if (key == SDL_SCANCODE_UNKNOWN)
            return "no key is named \"" + name + "\"";
        event.type = what == "keydown" ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = what == "keydown" ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
    }
    else
    {
        return "no event is called \"" + what + "\"";
    }
    // "press 10 20 30" fails here on "30". A text line has already been read to its end, so
    // nothing is left to find.
    std::string rest;
    if (words >> rest)
        return "\"" + rest + "\" is more than " + what + " takes";
    return std::string();
}
} // namespace

bool ParseGameInputSchedule(std::string_view text, std::vector<ScheduledInput>& outInputs, std::string& outError)
{
    std::vector<ScheduledInput> inputs;
    Pointer pointer;
    std::istringstream lines{std::string(text)};
    std::string line;
    // Blank and comment lines are counted as well, so the number in an error matches the file.
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::istringstream words(line);
        std::string first;
        // Only a line whose first word begins with '#' is skipped; after an event, a '#' is an
        // extra word or part of the typed text.
        if (!(words >> first) || first[0] == '#')
            continue;
        char* end = nullptr;
        const long frame = std::strtol(first.c_str(), &end, 10);
        std::string error;
        ScheduledInput input;
        // The end check refuses "12a", and the range check refuses zero, negative and overflowing
        // numbers, which also makes the cast to int below lossless.
        if (*end != '\0' || frame < 1 || frame > 1000000)
            error = "\"" + first + "\" is no frame number";
        else
            error = ParseEvent(words, pointer, input.event);
        if (!error.empty())
        {
            outError = "line " + std::to_string(number) + ": " + error;
            return false;
        }
        input.afterFrame = static_cast<int>(frame);
        // Frames need not ascend, but pointer distances follow the order of the lines, not of the
        // frames.
        inputs.push_back(input);
    }
    outInputs = std::move(inputs);
    return true;
}
