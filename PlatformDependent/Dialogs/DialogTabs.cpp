/*
 * Works out where a tab page goes: first the display area left once the strip of tabs and the
 * margins are taken off the control, then the page's place inside that area.
 */
#include "PlatformDependent/Dialogs/DialogTabs.h"

DialogRect GetTabPageRect(const DialogRect& tabControl, int itemWidth, int itemHeight, TabPlacement placement)
{
    DialogRect area = tabControl;
    switch (placement)
    {
    case TabPlacement::kTop:
        area.x += 4;
        area.y += itemHeight + 6;
        area.width -= 12;
        area.height -= itemHeight + 16;
        break;
    case TabPlacement::kBottom:
        area.x += 4;
        area.y += 6;
        area.width -= 12;
        area.height -= itemHeight + 16;
        break;
    case TabPlacement::kLeft:
        area.x += itemWidth + 4;
        area.y += 6;
        area.width -= itemWidth + 12;
        area.height -= 12;
        break;
    case TabPlacement::kRight:
        area.x += 4;
        area.y += 6;
        area.width -= itemWidth + 12;
        area.height -= 12;
        break;
    }
    return area;
}

DialogRect PositionTabPage(const DialogRect& area, int pageWidth, int pageHeight)
{
    DialogRect page{area.x, area.y, pageWidth, pageHeight};
    // Each direction is handled on its own: a page 200 wide in an area 300 wide moves right by 50,
    // even if it is too tall to be centred vertically.
    if (pageWidth < area.width)
        page.x += (area.width - pageWidth) / 2;
    if (pageHeight < area.height)
        page.y += (area.height - pageHeight) / 2;
    return page;
}
