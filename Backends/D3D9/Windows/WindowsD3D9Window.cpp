/*
 * Opens and destroys a plain window, sized so that the client area, not the outer frame, matches
 * the request.
 */
#include "Backends/D3D9/Windows/WindowsD3D9Window.h"

#include <windows.h>

namespace d3d9
{
HWND CreateD3D9Window(int width, int height)
{
    // The system's own static-control class: nothing to register.
    DWORD style = WS_OVERLAPPEDWINDOW;
    ::RECT frame = {0, 0, width, height};
    // The frame grows outwards and its left and top may turn negative, hence right minus left for
    // the width.
    AdjustWindowRect(&frame, style, FALSE);
    ::HWND window = CreateWindowExA(0, "STATIC", "Korva", style, 0, 0, frame.right - frame.left,
                                    frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr)
        ShowWindow(window, SW_SHOW);
    return window;
}

void DestroyD3D9Window(HWND window)
{
    if (window != nullptr)
        DestroyWindow(static_cast<::HWND>(window));
}
} // namespace d3d9
