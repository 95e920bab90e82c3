#pragma once

// Script components that lost their managed instance while assets were
// unloaded are released, deleted and loaded again from their files (a
// component with no file gets a new instance of the same script); one whose
// wrapper changed remembers the new one. Main thread only.
void ReloadIncorrectlyUnloadedBehaviours();
