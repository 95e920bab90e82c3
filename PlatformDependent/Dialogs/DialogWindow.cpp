/*
 * Runs dialogs in immediate mode on an SDL window: between BeginFrame and EndFrame the caller
 * calls the widget methods anew, and they draw themselves, note their text and rectangle, and
 * report input at once. BeginFrame gathers at most one click, key press or wheel step, and the
 * first widget called whose rectangle holds the click takes it. An open drop-down list is set
 * aside until EndFrame, which draws it over the rest and keeps its rectangle for the next frame's
 * click. Without a renderer drawing is skipped, while placing and clicks go on.
 */
#include "PlatformDependent/Dialogs/DialogWindow.h"

#include "PlatformDependent/Dialogs/DialogFont.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace
{
constexpr int kTextScale = 2;
constexpr int kLineHeight = kPixelGlyphHeight * kTextScale;
constexpr int kRowHeight = kLineHeight + 8;
// A frame with nothing to do waits this long for an event before drawing
// again.
constexpr int kIdleWaitMilliseconds = 50;

constexpr unsigned char kBackground = 236;
constexpr unsigned char kFace = 214;
constexpr unsigned char kField = 255;
constexpr unsigned char kBorder = 120;
constexpr unsigned char kInk = 20;
constexpr unsigned char kHighlight = 180;

// Held outside the class, so one observer serves all dialog windows and can be set before any of
// them exists.
DialogWindow::FrameObserver g_FrameObserver = nullptr;
void* g_FrameObserverData = nullptr;
} // namespace

DialogWindow::DialogWindow(std::string_view title, int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    const std::string caption(title);
    m_Window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_SHOWN);
    if (m_Window == nullptr)
    {
        // SDL counts the starts of a subsystem. The destructor returns early when there is no
        // window, so this start has to be given back here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
    SDL_RaiseWindow(m_Window);
}

DialogWindow::~DialogWindow()
{
    if (m_Window == nullptr)
        return;
    // Textures belong to their renderer and the renderer to its window, so they are destroyed in
    // that order.
    if (m_Image != nullptr)
        SDL_DestroyTexture(m_Image);
    if (m_Renderer != nullptr)
        SDL_DestroyRenderer(m_Renderer);
    SDL_DestroyWindow(m_Window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void DialogWindow::SetFrameObserver(FrameObserver observer, void* data)
{
    g_FrameObserver = observer;
    g_FrameObserverData = data;
}

bool DialogWindow::BeginFrame()
{
    m_Placed.clear();
    m_HasClick = false;
    m_ClickTaken = false;
    m_DoubleClick = false;
    m_PressedKey = 0;
    m_Wheel = 0;
    m_NextDropDown = 0;
    m_Popup.reset();
    if (!IsOpen())
        return false;

    // Runs after the frame's input is cleared and before events are read, so an event the observer
    // pushes can still be handled in this frame. FindWidget gives it the places of the last
    // finished frame.
    if (g_FrameObserver != nullptr)
        g_FrameObserver(*this, g_FrameObserverData);

    const uint32_t ownWindow = SDL_GetWindowID(m_Window);
    SDL_Event event;
    bool waited = false;
    // Stops at the first click, key press, wheel step or close. Later events stay in SDL's queue
    // for the next frame, so two quick clicks are not merged into one.
    while (!m_HasClick && m_PressedKey == 0 && m_Wheel == 0 && !m_Closed)
    {
        if (SDL_PollEvent(&event) == 0)
        {
            // Waits at most once a frame. After an event has ended the wait, the queue is emptied
            // without waiting again, and the frame goes on to draw.
            if (waited || SDL_WaitEventTimeout(&event, kIdleWaitMilliseconds) == 0)
                break;
            waited = true;
        }
        if (m_EventObserver != nullptr)
            m_EventObserver(event);
        switch (event.type)
        {
        case SDL_QUIT:
            m_QuitRequested = true;
            m_Closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == ownWindow && event.window.event == SDL_WINDOWEVENT_CLOSE)
                m_Closed = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == ownWindow && event.button.button == SDL_BUTTON_LEFT)
            {
                m_HasClick = true;
                m_DoubleClick = event.button.clicks >= 2;
                m_ClickX = event.button.x;
                m_ClickY = event.button.y;
            }
            break;
        case SDL_KEYDOWN:
            if (event.key.repeat == 0)
                m_PressedKey = event.key.keysym.sym;
            break;
        case SDL_MOUSEWHEEL:
            // Flipped scrolling reports the opposite sign; turning it back makes a positive value
            // mean away from the user in both modes.
            if (event.wheel.windowID == ownWindow)
                m_Wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            break;
        default:
            break;
        }
    }

    // While a drop-down list is open, a click belongs to it, or only closes
    // it.
    if (m_OpenDropDown >= 0 && m_HasClick && !(m_LastPopupRect && m_LastPopupRect->Contains(m_ClickX, m_ClickY)))
    {
        // The test uses the list's rectangle from the last frame, as this frame's is not laid out
        // yet. Marking the click as taken keeps it from also pressing the widget it landed on.
        m_OpenDropDown = -1;
        m_ClickTaken = true;
    }

    if (m_Renderer != nullptr)
    {
        SDL_SetRenderDrawColor(m_Renderer, kBackground, kBackground, kBackground, 255);
        SDL_RenderClear(m_Renderer);
    }
    return !m_Closed;
}

void DialogWindow::EndFrame()
{
    // Cleared first, so that a frame without an open list leaves no old rectangle behind to catch
    // clicks.
    m_LastPopupRect.reset();
    if (m_Popup)
    {
        const Popup& popup = *m_Popup;
        Fill(popup.rect, kField);
        Frame(popup.rect, kBorder);
        for (size_t i = 0; i < popup.items.size(); ++i)
        {
            const DialogRect row{popup.rect.x, popup.rect.y + static_cast<int>(i) * kRowHeight, popup.rect.width,
                                 kRowHeight};
            Text(row.x + 6, row.y + 4, popup.items[i], kInk);
            Place(popup.items[i], row);
        }
        m_LastPopupRect = popup.rect;
    }
    // Makes this frame's widgets the ones FindWidget searches; the older list that comes back in
    // exchange is emptied by the next BeginFrame.
    m_LastFramePlaced.swap(m_Placed);
    if (m_Renderer != nullptr)
        SDL_RenderPresent(m_Renderer);
}

bool DialogWindow::LoadImage(const char* path)
{
    if (m_Renderer == nullptr)
        return false;
    SDL_Surface* surface = SDL_LoadBMP(path);
    if (surface == nullptr)
        return false;
    // The old image is dropped after the new file has been read, so a file that cannot be loaded
    // leaves the old one in place. If making the texture fails, there is no image at all.
    if (m_Image != nullptr)
        SDL_DestroyTexture(m_Image);
    m_Image = SDL_CreateTextureFromSurface(m_Renderer, surface);
    m_ImageSize = {surface->w, surface->h};
    SDL_FreeSurface(surface);
    return m_Image != nullptr;
}

std::optional<DialogWindow::ImageSize> DialogWindow::GetImageSize() const
{
    if (m_Image == nullptr)
        return std::nullopt;
    return m_ImageSize;
}

void DialogWindow::DrawImage(const DialogRect& rect)
{
    if (m_Image == nullptr)
        return;
    // The image is cut to the rectangle, not scaled: one of 400 x 300 in a rectangle of 200 x 350
    // shows its top-left 200 x 300.
    const int width = std::min(rect.width, m_ImageSize.width);
    const int height = std::min(rect.height, m_ImageSize.height);
    const SDL_Rect source{0, 0, width, height};
    const SDL_Rect target{rect.x, rect.y, width, height};
    SDL_RenderCopy(m_Renderer, m_Image, &source, &target);
}

bool DialogWindow::TakeClick(const DialogRect& rect, bool* doubleClick)
{
    if (!m_HasClick || m_ClickTaken || !rect.Contains(m_ClickX, m_ClickY))
        return false;
    // While a list is open no widget gets a click this way; DropDown tests for clicks on its own
    // list itself.
    if (m_OpenDropDown >= 0)
        return false;
    m_ClickTaken = true;
    if (doubleClick != nullptr)
        *doubleClick = m_DoubleClick;
    return true;
}

void DialogWindow::Place(std::string_view text, const DialogRect& rect)
{
    m_Placed.push_back({std::string(text), rect});
}

std::optional<DialogRect> DialogWindow::FindWidget(std::string_view text) const
{
    std::optional<DialogRect> found;
    for (const Placed& placed : m_LastFramePlaced)
    {
        // The last match wins. The items of an open list are placed after the widgets, so they are
        // found before a widget with the same text.
        if (placed.text == text)
            found = placed.rect;
    }
    return found;
}

void DialogWindow::Fill(const DialogRect& rect, unsigned char shade)
{
    if (m_Renderer == nullptr)
        return;
    const SDL_Rect area{rect.x, rect.y, rect.width, rect.height};
    SDL_SetRenderDrawColor(m_Renderer, shade, shade, shade, 255);
    SDL_RenderFillRect(m_Renderer, &area);
}

void DialogWindow::Frame(const DialogRect& rect, unsigned char shade)
{
    if (m_Renderer == nullptr)
        return;
    const SDL_Rect area{rect.x, rect.y, rect.width, rect.height};
    SDL_SetRenderDrawColor(m_Renderer, shade, shade, shade, 255);
    SDL_RenderDrawRect(m_Renderer, &area);
}

void DialogWindow::Text(int x, int y, std::string_view text, unsigned char shade)
{
    if (m_Renderer == nullptr)
        return;
    SDL_SetRenderDrawColor(m_Renderer, shade, shade, shade, 255);
    for (char character : text)
    {
        const uint8_t* rows = GetDialogGlyph(character);
        for (int row = 0; row < kPixelGlyphHeight; ++row)
        {
            for (int column = 0; column < kPixelGlyphWidth; ++column)
            {
                // The leftmost cell is the highest bit in use, so column 0 tests bit
                // kPixelGlyphWidth - 1. The shift is done before the &.
                if ((rows[row] >> (kPixelGlyphWidth - 1 - column) & 1) == 0)
                    continue;
                const SDL_Rect cell{x + column * kTextScale, y + row * kTextScale, kTextScale, kTextScale};
                SDL_RenderFillRect(m_Renderer, &cell);
            }
        }
        // The same step as in MeasureDialogText, which centring and tab widths rely on.
        x += (kPixelGlyphWidth + 1) * kTextScale;
    }
}

void DialogWindow::TextCentered(const DialogRect& rect, std::string_view text, unsigned char shade)
{
    // Text wider than the rectangle gets a negative offset and sticks out on both sides.
    const int width = MeasureDialogText(text, kTextScale);
    Text(rect.x + (rect.width - width) / 2, rect.y + (rect.height - kLineHeight) / 2, text, shade);
}

void DialogWindow::Label(const DialogRect& rect, std::string_view text)
{
    int y = rect.y;
    size_t start = 0;
    // Lines break at "\n" (a "\r" before it is dropped).
    while (start <= text.size())
    {
        // For "a\nb" the passes start at 0 and 2, and the next start, 4, is past the size of 3 and
        // ends the loop. Empty text still makes one pass.
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        Text(rect.x, y, line, kInk);
        y += kLineHeight + 4;
        start = end + 1;
    }
    Place(text, rect);
}

bool DialogWindow::Button(const DialogRect& rect, std::string_view text)
{
    Fill(rect, kFace);
    Frame(rect, kBorder);
    TextCentered(rect, text, kInk);
    Place(text, rect);
    return TakeClick(rect);
}

bool DialogWindow::CheckBox(const DialogRect& rect, std::string_view text, bool& checked)
{
    const DialogRect box{rect.x, rect.y + (rect.height - kLineHeight) / 2, kLineHeight, kLineHeight};
    Fill(box, kField);
    Frame(box, kBorder);
    if (checked)
        Fill({box.x + 4, box.y + 4, box.width - 8, box.height - 8}, kInk);
    Text(box.x + box.width + 8, box.y, text, kInk);
    Place(text, rect);
    if (!TakeClick(rect))
        return false;
    // The box is already drawn by now, so the new state shows in the next frame.
    checked = !checked;
    return true;
}

bool DialogWindow::DropDown(const DialogRect& rect, const std::vector<std::string>& items, int& selected)
{
    // A drop-down is known by its place in the order of calls, so the caller must keep that order
    // from frame to frame while a list is open.
    const int id = m_NextDropDown++;
    // A selection outside the items is allowed and shows as an empty field.
    const bool valid = selected >= 0 && selected < static_cast<int>(items.size());
    Fill(rect, kField);
    Frame(rect, kBorder);
    const std::string_view shown = valid ? std::string_view(items[selected]) : std::string_view();
    Text(rect.x + 6, rect.y + (rect.height - kLineHeight) / 2, shown, kInk);
    Text(rect.x + rect.width - 18, rect.y + (rect.height - kLineHeight) / 2, "v", kInk);
    Place(shown, rect);

    bool changed = false;
    if (m_OpenDropDown == id)
    {
        if (m_HasClick && !m_ClickTaken && m_LastPopupRect && m_LastPopupRect->Contains(m_ClickX, m_ClickY))
        {
            m_ClickTaken = true;
            // With rows 22 pixels high, a click 50 pixels below the list's top gives 2, the third
            // item. Picking the item already selected closes the list and reports no change.
            const int picked = (m_ClickY - m_LastPopupRect->y) / kRowHeight;
            if (picked >= 0 && picked < static_cast<int>(items.size()) && picked != selected)
            {
                selected = picked;
                changed = true;
            }
            m_OpenDropDown = -1;
        }
    }
    else if (TakeClick(rect))
    {
        m_OpenDropDown = id;
    }

    // Also reached in the frame whose click opened the list, so it appears at once.
    if (m_OpenDropDown == id)
    {
        int windowHeight = 0;
        SDL_GetWindowSize(m_Window, nullptr, &windowHeight);
        Popup popup;
        popup.items = items;
        popup.owner = id;
        const int height = static_cast<int>(items.size()) * kRowHeight;
        int top = rect.y + rect.height;
        // A list that would run past the window's bottom moves up to end there: with a window 300
        // high, a list of 110 and a field ending at 250, the top becomes 190. It does not go above
        // 0.
        if (top + height > windowHeight)
            top = std::max(0, windowHeight - height);
        popup.rect = {rect.x, top, rect.width, height};
        m_Popup = popup;
    }
    return changed;
}

bool DialogWindow::Tabs(const DialogRect& rect, const std::vector<std::string>& titles, int& selected)
{
    Frame({rect.x, rect.y + kRowHeight, rect.width, rect.height - kRowHeight}, kBorder);
    int x = rect.x;
    bool changed = false;
    for (size_t i = 0; i < titles.size(); ++i)
    {
        const DialogRect tab{x, rect.y, MeasureDialogText(titles[i], kTextScale) + 24, kRowHeight};
        const bool current = static_cast<int>(i) == selected;
        Fill(tab, current ? kBackground : kFace);
        Frame(tab, kBorder);
        TextCentered(tab, titles[i], kInk);
        Place(titles[i], tab);
        // TakeClick is tested first, so a click on the current tab is used up too, though it
        // changes nothing.
        if (TakeClick(tab) && !current)
        {
            selected = static_cast<int>(i);
            changed = true;
        }
        x += tab.width + 2;
    }
    return changed;
}

DialogWindow::Cell DialogWindow::Table(const DialogRect& rect, const std::vector<std::string>& headers,
                                       const std::vector<std::vector<std::string>>& rows, int& selectedRow)
{
    Fill(rect, kField);
    Frame(rect, kBorder);
    Cell answer;
    if (headers.empty())
        return answer;
    const int columnWidth = rect.width / static_cast<int>(headers.size());
    for (size_t column = 0; column < headers.size(); ++column)
    {
        const DialogRect header{rect.x + static_cast<int>(column) * columnWidth, rect.y, columnWidth, kRowHeight};
        Fill(header, kFace);
        Frame(header, kBorder);
        Text(header.x + 6, header.y + 4, headers[column], kInk);
        Place(headers[column], header);
    }
    const int rowCount = static_cast<int>(rows.size());
    // One row's height goes to the headers: 176 pixels with rows of 22 leave 7. For 10 rows the
    // scroll position is then held to 0 to 3, which also pulls it back after the list has shrunk.
    const int visibleRows = std::max(1, (rect.height - kRowHeight) / kRowHeight);
    // The wheel moves three rows a notch, away from the user showing earlier rows.
    m_TableScroll = std::clamp(m_TableScroll - 3 * m_Wheel, 0, std::max(0, rowCount - visibleRows));
    for (int row = m_TableScroll; row < rowCount && row < m_TableScroll + visibleRows; ++row)
    {
        const DialogRect line{rect.x, rect.y + (row - m_TableScroll + 1) * kRowHeight, rect.width, kRowHeight};
        if (row == selectedRow)
            Fill(line, kHighlight);
        // A row shorter than the headers leaves its last columns blank, and cells beyond the
        // headers are not shown.
        for (size_t column = 0; column < headers.size() && column < rows[row].size(); ++column)
        {
            const DialogRect cell{line.x + static_cast<int>(column) * columnWidth, line.y, columnWidth, kRowHeight};
            Text(cell.x + 6, cell.y + 4, rows[row][column], kInk);
            Place(rows[row][column], cell);
        }
        bool doubleClick = false;
        if (TakeClick(line, &doubleClick))
        {
            selectedRow = row;
            // A single click just selects; a double click also reports its cell. The column is
            // capped because the division drops a remainder: 3 columns in 100 pixels are 33 wide,
            // and a click at 99 would give column 3.
            if (doubleClick)
                answer = {row, std::min(static_cast<int>(headers.size()) - 1, (m_ClickX - rect.x) / columnWidth)};
        }
    }
    if (rowCount > visibleRows)
    {
        // Where the shown rows lie in the whole list.
        const int trackHeight = rect.height - kRowHeight;
        // For 14 rows with 7 visible and a track of 154 pixels, scrolling to the end puts the
        // thumb 77 down and makes it 77 high. Long lists keep a thumb of at least 4 pixels.
        const DialogRect thumb{rect.x + rect.width - 6, rect.y + kRowHeight + trackHeight * m_TableScroll / rowCount, 4,
                               std::max(4, trackHeight * visibleRows / rowCount)};
        Fill(thumb, kBorder);
    }
    return answer;
}
