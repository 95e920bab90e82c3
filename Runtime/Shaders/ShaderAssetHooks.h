#pragma once

#include "Runtime/Objects/PersistentObjectSource.h"

#include <cstdint>
#include <string_view>

class Object;

// What the shader and material assets ask of the parts of the engine built
// on top of them (cameras, the level's scene, the build settings). The
// engine start-up installs them; a member left null does nothing (answers
// false, or "version unknown"). Main thread only.
struct ShaderAssetHooks
{
    // A material took a shader that reads the screen behind it: cameras
    // with image filters end their frame with a copy it can read.
    void (*requestImageFilterCopy)() = nullptr;
    // Whether a renderer of the loaded level draws with the material.
    bool (*isMaterialUsedInScene)(InstanceID material) = nullptr;
    // Every camera drops its set of visible renderers.
    void (*flushAllCullers)() = nullptr;
    // The built-in resource of class Material with that name, or null.
    Object* (*getBuiltinMaterial)(std::string_view name) = nullptr;
    // The packed engine version of the data's build settings; -1 unknown.
    int32_t (*getDataVersion)() = nullptr;
};

void SetShaderAssetHooks(const ShaderAssetHooks& hooks);
const ShaderAssetHooks& GetShaderAssetHooks();
