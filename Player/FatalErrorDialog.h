#pragma once

#include "PlatformDependent/PlatformErrors/PlatformErrors.h"

// The player's fatal error dialog: the message and, under "Details:", every
// platform error reported before it, in a message box when a person can see
// one. With no display, or with crash and error boxes silenced, the message
// and details go to the log and to the standard error the player started
// with alone, so a run without a person never blocks. Main thread; the
// wiring table installs it.
FatalErrorPresenter GetFatalErrorDialog(bool silent);
