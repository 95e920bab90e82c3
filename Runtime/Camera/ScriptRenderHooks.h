#pragma once

// Lets script components draw at render queues and filter a camera's image:
// installs the factory of their render attachments. Run when the camera
// classes are registered.
void InstallScriptRenderHooks();
