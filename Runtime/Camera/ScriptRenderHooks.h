#pragma once

#include "Runtime/Mono/ScriptRenderAttachment.h"

#include <memory>

// What lets a script component draw at render queues and filter a camera's
// image: the render attachment the script component makes when it wakes.
std::unique_ptr<ScriptRenderAttachment> CreateScriptRenderHooks(MonoBehaviour& behaviour);
