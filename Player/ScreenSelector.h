#pragma once

#include "PlatformDependent/Dialogs/DialogWindow.h"
#include "Runtime/ScreenManager/ScreenManager.h"

#include <string>
#include <vector>

// The start-up configuration dialog, shown before the player window opens
// when the player settings ask for it: the "Graphics" page picks the
// resolution, windowed or full screen and the quality level, the "Input"
// page rebinds the keys and joystick axes of the input axes. "Play!" stores
// the choices in the player preferences, from which start-up reads them;
// "Quit" ends the program before anything else happens. Main thread, after
// the global managers were preloaded.

// Shows the dialog when the settings ask for it (always, or while Shift, Ctrl
// or Alt is held) and a person can see it; otherwise stores the settings'
// default resolution, presentation and quality. False when the person chose
// "Quit".
bool RunScreenSelector();

// Whether the settings' "displayResolutionDialog" value shows the dialog.
bool ShouldShowScreenSelector(int displayResolutionDialog, bool modifierHeld);

// "768 x 1024 (rotated)": width, height, and the mark of a portrait mode.
std::string FormatResolution(const Resolution& resolution);

// The quality levels in list order, 0 to 5.
const std::vector<std::string>& GetQualityNames();

// The banner's place: a control larger than the image shrinks to the image's
// size, centred in its old place.
DialogRect PlaceBanner(const DialogRect& control, int imageWidth, int imageHeight);

// What the person picked on the "Graphics" page.
struct ScreenChoices
{
    // Index into the resolution list; -1 for none.
    int resolution = -1;
    bool windowed = false;
    // -1 or out of range: the default quality.
    int quality = -1;
};
// "Play!": stores the picked resolution (when one is picked), the quality
// (the default when the pick is no level) and the full-screen flag.
void StoreScreenChoices(const std::vector<Resolution>& resolutions, const ScreenChoices& choices, int defaultQuality);

// Runs the dialog itself on the screen manager's resolutions, after the
// stored input bindings were applied; false on "Quit" (or when the window is
// closed). Without a window it answers as "Play!" would, storing nothing.
bool RunScreenSelectorDialog();
