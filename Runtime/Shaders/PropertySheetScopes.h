#pragma once

#include "Runtime/GfxDevice/ShaderPropertyScopes.h"

// The property sheets as the device reads them while it sets a pass up: the
// current sheet, then the global scopes. The wiring table installs it with
// SetShaderPropertyScopes; until then the device finds no property.
const ShaderPropertyScopes& GetPropertySheetScopes();
