#pragma once

#include "PlatformDependent/Dialogs/DialogWindow.h"

// Where the pages of a tab control go. A page keeps its own size: it is
// centred in the tab control's display area when smaller, and sits at the
// area's top-left corner when larger.
enum class TabPlacement
{
    kTop,
    kBottom,
    kLeft,
    kRight,
};

// The display area of a tab control whose first tab item is itemWidth x
// itemHeight, in the coordinates of the control's parent.
DialogRect GetTabPageRect(const DialogRect& tabControl, int itemWidth, int itemHeight, TabPlacement placement);
// The page's rectangle in that area.
DialogRect PositionTabPage(const DialogRect& area, int pageWidth, int pageHeight);
