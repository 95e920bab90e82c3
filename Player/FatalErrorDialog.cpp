/*
 * Puts a fatal error in front of whoever started the player, as text and, where possible, as a
 * message box. GetFatalErrorDialog picks one of two presenters, and the box presenter runs the
 * text one first, so the terminal output does not depend on the box.
 */
#include "Player/FatalErrorDialog.h"

#include "PlatformDependent/Window/DisplayAvailability.h"
#include "Player/PlayerLog.h"

#include <SDL2/SDL.h>

#include <string>
#include <unistd.h>

namespace
{
void WriteAll(int descriptor, const std::string& text)
{
    size_t written = 0;
    while (written < text.size())
    {
        // write may take only part of the text: if 10 of 25 bytes went out, the next round offers
        // the other 15. An error or a zero result abandons the rest.
        const ssize_t result = write(descriptor, text.data() + written, text.size() - written);
        if (result <= 0)
            return;
        written += static_cast<size_t>(result);
    }
}

std::string DialogText(const char* message, const std::string& details)
{
    std::string text = message;
    text += "\n";
    if (!details.empty())
        text += "Details:\n" + details + "\n";
    return text;
}

// The log already has the message (ShowFatalErrorAndExit printed it); the
// person who started the player gets it on the terminal too.
void PrintFatalError(const char* message, const std::string& details)
{
    const std::string text = DialogText(message, details);
    WriteAll(GetStartupStandardError(), text);
    // With equal descriptors a second write would print the message twice.
    if (GetStartupStandardError() != STDERR_FILENO)
        WriteAll(STDERR_FILENO, text);
}

void ShowFatalErrorBox(const char* message, const std::string& details)
{
    // The text goes out first because the box blocks until it is closed.
    PrintFatalError(message, details);
    std::string shown = message;
    if (!details.empty())
        shown += "\n\nDetails:\n" + details;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", shown.c_str(), nullptr);
}
} // namespace

FatalErrorPresenter GetFatalErrorDialog(bool silent)
{
    return !silent && IsDisplayAvailable() ? &ShowFatalErrorBox : &PrintFatalError;
}
