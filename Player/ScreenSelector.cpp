/*
 * Decides at start-up whether the configuration dialog is shown, runs it and leaves the outcome in
 * the player preferences. When the dialog is not wanted or no display exists, the settings'
 * defaults are stored instead. Otherwise the dialog starts from the stored preferences, and each
 * frame draws the banner, the tabs and one page, whose widgets work directly on the choices held
 * between frames. Those choices are written only on "Play!", whereas a captured input binding is
 * applied as soon as it is made.
 */
#include "Player/ScreenSelector.h"

#include "PlatformDependent/Dialogs/DialogTabs.h"
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "PlatformDependent/Window/DisplayAvailability.h"
#include "Player/InputBindings.h"
#include "Player/InputCapture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputOverrides.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace
{
// Must equal the number of names in GetQualityNames: StoreScreenChoices replaces an index of 6 or
// more with the default.
constexpr int kQualityLevelCount = 6;
constexpr int kFallbackDefaultQuality = 3;

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 600;
constexpr int kRowHeight = 22;
constexpr DialogRect kBannerControl{12, 12, 616, 200};
constexpr DialogRect kTabControl{12, 222, 616, 310};
constexpr DialogRect kPlayButton{412, 552, 100, 32};
constexpr DialogRect kQuitButton{528, 552, 100, 32};
constexpr int kGraphicsPageWidth = 460;
constexpr int kGraphicsPageHeight = 150;

// kNone keeps the dialog's loop running; the other two end it.
enum class Answer
{
    kNone,
    kPlay,
    kQuit,
};

int GetDefaultQuality()
{
    const QualitySettings* quality = GetQualitySettings();
    return quality != nullptr ? quality->GetDefaultStandaloneQuality() : kFallbackDefaultQuality;
}

// Only what SDL has seen of the keyboard: before any window of ours had the
// focus no modifier shows as held.
bool IsModifierHeld()
{
    // SDL counts subsystem starts, so the matching quit below leaves video as it was found. A
    // failed start reads as no key held.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // The modifier state is brought up to date by pumping; without it the query would answer from
    // old events.
    SDL_PumpEvents();
    const bool held = (SDL_GetModState() & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT)) != 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return held;
}

void StoreDefaultScreenChoices(const PlayerSettings& settings)
{
    // Overwrites what an earlier dialog stored, under the same four keys the dialog reads and
    // writes.
    PlayerPrefs::SetInt("Screenmanager Resolution Width", settings.GetDefaultScreenWidth());
    PlayerPrefs::SetInt("Screenmanager Resolution Height", settings.GetDefaultScreenHeight());
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", settings.GetDefaultIsFullScreen() ? 1 : 0);
    PlayerPrefs::SetInt("KorvaGraphicsQuality", GetDefaultQuality());
}

// The dialog's state between frames.
class ScreenSelectorDialog
{
public:
    explicit ScreenSelectorDialog(ScreenManager& screen)
        : m_Resolutions(screen.GetResolutions(0))
    {
        // The settings may be missing; then 640 x 480 in a window serves as the default. Stored
        // preferences win over either default.
        const PlayerSettings* settings = GetPlayerSettings();
        const int defaultWidth = settings != nullptr ? settings->GetDefaultScreenWidth() : 640;
        const int defaultHeight = settings != nullptr ? settings->GetDefaultScreenHeight() : 480;
        const bool defaultFullscreen = settings != nullptr && settings->GetDefaultIsFullScreen();
        const bool fullscreen = PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", defaultFullscreen) != 0;
        const int width = PlayerPrefs::GetInt("Screenmanager Resolution Width", defaultWidth);
        const int height = PlayerPrefs::GetInt("Screenmanager Resolution Height", defaultHeight);

        // The names stay parallel to m_Resolutions, so the index picked in the drop-down list is
        // valid for both.
        for (const Resolution& resolution : m_Resolutions)
            m_ResolutionNames.push_back(FormatResolution(resolution));
        m_Choices.resolution = screen.FindBestMode(width, height, fullscreen);
        m_Choices.windowed = !fullscreen;
        m_Choices.quality = PlayerPrefs::GetInt("KorvaGraphicsQuality", GetDefaultQuality());
        m_Title = (settings != nullptr ? settings->GetProductName() : std::string()) + " Configuration";
        m_BannerPath = AppendPathName(GetApplicationFolder(), "Data/ScreenSelector.bmp");
    }

    Answer Run()
    {
        DialogWindow window(m_Title, kWindowWidth, kWindowHeight);
        // Without a window no frame is drawn, so nothing is stored and start-up goes on with the
        // preferences as they are.
        if (!window.IsOpen())
            return Answer::kPlay;
        window.LoadImage(m_BannerPath.c_str());
        for (;;)
        {
            if (!window.BeginFrame())
                return Answer::kQuit;
            const Answer answer = DrawFrame(window);
            // The frame is ended before the answer is looked at, so the last frame is closed like
            // the others.
            window.EndFrame();
            if (answer != Answer::kNone)
                return answer;
        }
    }

    const ScreenChoices& GetChoices() const { return m_Choices; }

private:
    Answer DrawFrame(DialogWindow& window)
    {
        if (const std::optional<DialogWindow::ImageSize> image = window.GetImageSize())
            window.DrawImage(PlaceBanner(kBannerControl, image->width, image->height));

        // The tabs run before the page is chosen, so a click on a tab shows its page within the
        // same frame.
        window.Tabs(kTabControl, {"Graphics", "Input"}, m_Page);
        const DialogRect area = GetTabPageRect(kTabControl, 0, kRowHeight, TabPlacement::kTop);
        if (m_Page == 0)
            DrawGraphicsPage(window, PositionTabPage(area, kGraphicsPageWidth, kGraphicsPageHeight));
        else
            DrawInputPage(window, area);

        // "Play!" is tested first and wins if both answers arrive in one frame.
        if (window.Button(kPlayButton, "Play!") || window.WasKeyPressed(SDLK_RETURN))
        {
            StoreScreenChoices(m_Resolutions, m_Choices, GetDefaultQuality());
            return Answer::kPlay;
        }
        if (window.Button(kQuitButton, "Quit") || window.WasKeyPressed(SDLK_ESCAPE))
            return Answer::kQuit;
        return Answer::kNone;
    }

    void DrawGraphicsPage(DialogWindow& window, const DialogRect& page)
    {
        window.Label({page.x, page.y, 300, kRowHeight}, "Screen resolution");
        window.Label({page.x, page.y + 80, 300, kRowHeight}, "Graphics quality");
        // The offsets fill the fixed page: the check box ends at 320 + 140 = 460, the page's
        // width, and the quality list ends at 106 + 28 = 134 of 150. Changing one means checking
        // kGraphicsPageWidth and kGraphicsPageHeight.
        window.CheckBox({page.x + 320, page.y + 26, 140, 28}, "Windowed", m_Choices.windowed);
        // The quality list first: the resolution list opens over it.
        window.DropDown({page.x, page.y + 106, 300, 28}, GetQualityNames(), m_Choices.quality);
        window.DropDown({page.x, page.y + 26, 300, 28}, m_ResolutionNames, m_Choices.resolution);
    }

    void DrawInputPage(DialogWindow& window, const DialogRect& page)
    {
        InputManager* input = GetInputManager();
        if (input == nullptr)
            return;
        // The rows are read afresh each frame, so a binding changed below shows up in the next
        // one.
        const std::vector<InputRow> rows = GetInputRows(*input);
        std::vector<std::vector<std::string>> cells;
        for (const InputRow& row : rows)
        {
            const std::array<std::string, 3> columns = DescribeInputRow(input->GetAxes()[row.axis], row.negative);
            cells.push_back({columns[0], columns[1], columns[2]});
        }
        // Leaves room for the hint line of 22 and a gap of 6 beneath the table.
        const DialogRect list{page.x, page.y, page.width, page.height - kRowHeight - 6};
        const DialogWindow::Cell clicked = window.Table(list, {"Control", "Primary", "Secondary"}, cells, m_InputRow);
        window.Label({page.x, page.y + page.height - kRowHeight, page.width, kRowHeight},
                     "Double-click an entry to change it");
        // A negative row means no entry was clicked, and column 0 holds the control's name, which
        // cannot be changed.
        if (clicked.row < 0 || clicked.column < 1)
            return;
        const InputRow& row = rows[static_cast<size_t>(clicked.row)];
        const bool secondary = clicked.column == 2;
        // A joystick axis takes no secondary binding.
        if (input->GetAxes()[row.axis].m_Type == kJoystickAxis && secondary)
            return;
        CapturedBinding captured;
        // A capture that gives no binding leaves the old one in place.
        if (CaptureInputBinding(*input, row, captured))
            ApplyInputBinding(*input, row, secondary, captured);
    }

    std::vector<Resolution> m_Resolutions;
    std::vector<std::string> m_ResolutionNames;
    ScreenChoices m_Choices;
    std::string m_Title;
    std::string m_BannerPath;
    int m_Page = 0;
    int m_InputRow = -1;
};
} // namespace

bool ShouldShowScreenSelector(int displayResolutionDialog, bool modifierHeld)
{
    // The modifier counts only in its own mode; a value other than these two hides the dialog.
    return displayResolutionDialog == PlayerSettings::kResolutionDialogAlways ||
           (displayResolutionDialog == PlayerSettings::kResolutionDialogWithModifierKey && modifierHeld);
}

std::string FormatResolution(const Resolution& resolution)
{
    // Only a width below the height earns the mark: 600 x 600 stays unmarked.
    return std::to_string(resolution.width) + " x " + std::to_string(resolution.height) +
           (resolution.width < resolution.height ? " (rotated)" : "");
}

const std::vector<std::string>& GetQualityNames()
{
    static const std::vector<std::string> kNames{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    return kNames;
}

DialogRect PlaceBanner(const DialogRect& control, int imageWidth, int imageHeight)
{
    // An image at least as large as the control in both directions gets the whole control.
    if (control.width <= imageWidth && control.height <= imageHeight)
        return control;
    // With the control {12, 12, 616, 200} and an image of 400 x 100, the spare 216 and 100 are
    // halved, giving {120, 62, 400, 100}. The floor of 0 keeps the corner inside the control when
    // the image exceeds it in one direction.
    return {control.x + std::max(0, control.width - imageWidth) / 2,
            control.y + std::max(0, control.height - imageHeight) / 2, imageWidth, imageHeight};
}

void StoreScreenChoices(const std::vector<Resolution>& resolutions, const ScreenChoices& choices, int defaultQuality)
{
    // Without a valid pick the size stored earlier stays; the quality and the full-screen flag are
    // written in either case.
    if (choices.resolution >= 0 && choices.resolution < static_cast<int>(resolutions.size()))
    {
        PlayerPrefs::SetInt("Screenmanager Resolution Width", resolutions[choices.resolution].width);
        PlayerPrefs::SetInt("Screenmanager Resolution Height", resolutions[choices.resolution].height);
    }
    const bool validQuality = choices.quality >= 0 && choices.quality < kQualityLevelCount;
    PlayerPrefs::SetInt("KorvaGraphicsQuality", validQuality ? choices.quality : defaultQuality);
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", choices.windowed ? 0 : 1);
}

bool RunScreenSelectorDialog()
{
    // Applied before the dialog opens so that the "Input" page shows the person's own bindings and
    // not the defaults.
    if (InputManager* input = GetInputManager())
        ApplyStoredInputOverrides(*input);
    ScreenSelectorDialog dialog(GetScreenManager());
    return dialog.Run() != Answer::kQuit;
}

bool RunScreenSelector()
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return true;
    const int mode = settings->GetDisplayResolutionDialog();
    // The keyboard is asked only in the modifier mode, so the other modes do not start SDL's video
    // just for this.
    const bool wanted =
        ShouldShowScreenSelector(mode, mode == PlayerSettings::kResolutionDialogWithModifierKey && IsModifierHeld());
    // Without a display nobody could answer: the player starts as if the
    // dialog had not been asked for.
    if (!wanted || !IsDisplayAvailable())
    {
        StoreDefaultScreenChoices(*settings);
        return true;
    }
    return RunScreenSelectorDialog();
}
