#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

struct DialogRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    int CenterX() const { return x + width / 2; }
    int CenterY() const { return y + height / 2; }
};

// A small window of ours with immediate-mode widgets: each frame the dialog
// code calls the widgets in drawing order, and each widget draws itself and
// answers what the person did to it in that frame. One action (a click, a
// key) is taken per frame, so queued events are answered in order. Used
// before the player window exists: the start-up configuration dialog and the
// input capture window. Main thread only.
//
// Tests answer dialogs without a person: a frame observer sees the window at
// the start of every frame, finds widgets by their text, and pushes the SDL
// events a person would cause.
class DialogWindow
{
public:
    DialogWindow(std::string_view title, int width, int height);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // False when SDL could make no window; the widgets then do nothing.
    bool IsOpen() const { return m_Window != nullptr; }
    SDL_Window* GetSystemWindow() const { return m_Window; }

    // Starts a frame: calls the frame observer, then takes the waiting events
    // (each also handed to the event observer) up to the first action,
    // waiting a little when there are none. False once the window was closed
    // or the application asked to quit.
    bool BeginFrame();
    // Draws what is drawn on top (an open drop-down list) and presents.
    void EndFrame();
    // The frame's action was a key press of this SDL key code.
    bool WasKeyPressed(int keyCode) const { return m_PressedKey == keyCode; }
    // The application asked to quit (the quit event was put back for the
    // caller's own loop).
    bool IsQuitRequested() const { return m_QuitRequested; }

    void Label(const DialogRect& rect, std::string_view text);
    bool Button(const DialogRect& rect, std::string_view text);
    // Toggles on a click; answers whether it changed.
    bool CheckBox(const DialogRect& rect, std::string_view text, bool& checked);
    // A closed list that opens below itself on a click; a click on an entry
    // selects it. Answers whether the selection changed. -1 shows nothing.
    bool DropDown(const DialogRect& rect, const std::vector<std::string>& items, int& selected);
    // One picture for the window, from a BMP file; false (and no picture)
    // when it cannot be read.
    bool LoadImage(const char* path);
    struct ImageSize
    {
        int width = 0;
        int height = 0;
    };
    std::optional<ImageSize> GetImageSize() const;
    // Draws the picture at its own size at the rectangle's corner, cut to
    // the rectangle.
    void DrawImage(const DialogRect& rect);

    // A row of tabs; answers whether another tab was picked.
    bool Tabs(const DialogRect& rect, const std::vector<std::string>& titles, int& selected);

    // A list of rows in columns with a header; a click selects a row, a
    // double click answers its cell. The mouse wheel scrolls rows that do
    // not fit (a window has one scroll position for its table).
    struct Cell
    {
        int row = -1;
        int column = -1;
    };
    Cell Table(const DialogRect& rect, const std::vector<std::string>& headers,
               const std::vector<std::vector<std::string>>& rows, int& selectedRow);

    // Where the widget (or list entry, tab, cell) showing exactly this text
    // was drawn in the last complete frame; the first one when several were.
    std::optional<DialogRect> FindWidget(std::string_view text) const;

    // Sees every SDL event the window takes (the input devices buffer theirs).
    using EventObserver = void (*)(const SDL_Event& event);
    void SetEventObserver(EventObserver observer) { m_EventObserver = observer; }

    // Called at the start of every frame of every dialog window; null removes
    // it. For tests.
    using FrameObserver = void (*)(DialogWindow& window, void* data);
    static void SetFrameObserver(FrameObserver observer, void* data);

private:
    struct Placed
    {
        std::string text;
        DialogRect rect;
    };
    struct Popup
    {
        DialogRect rect;
        std::vector<std::string> items;
        int hovered = -1;
        int owner = -1;
    };

    bool TakeClick(const DialogRect& rect, bool* doubleClick = nullptr);
    void Place(std::string_view text, const DialogRect& rect);
    void Fill(const DialogRect& rect, unsigned char shade);
    void Frame(const DialogRect& rect, unsigned char shade);
    void Text(int x, int y, std::string_view text, unsigned char shade);
    void TextCentered(const DialogRect& rect, std::string_view text, unsigned char shade);

    SDL_Window* m_Window = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
    EventObserver m_EventObserver = nullptr;
    SDL_Texture* m_Image = nullptr;
    ImageSize m_ImageSize;

    // This frame's action.
    bool m_HasClick = false;
    bool m_ClickTaken = false;
    bool m_DoubleClick = false;
    int m_ClickX = 0;
    int m_ClickY = 0;
    int m_PressedKey = 0;
    int m_Wheel = 0;
    int m_TableScroll = 0;
    bool m_Closed = false;
    bool m_QuitRequested = false;

    // Drop-downs are numbered in call order within a frame.
    int m_NextDropDown = 0;
    int m_OpenDropDown = -1;
    std::optional<Popup> m_Popup;
    std::optional<DialogRect> m_LastPopupRect;

    std::vector<Placed> m_Placed;
    std::vector<Placed> m_LastFramePlaced;
};
