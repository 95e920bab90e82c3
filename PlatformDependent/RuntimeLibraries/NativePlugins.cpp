/*
 * Resolves plug-in names to files in the plug-in folder and registers those files with the
 * runtime's library map. The mapping pass goes through the same lookup as single queries, so both
 * give the same path for a name.
 */
#include "PlatformDependent/RuntimeLibraries/NativePlugins.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <filesystem>
#include <string>

namespace
{
constexpr const char* kPluginExtension = "so";

std::string GetPluginFolder()
{
    return AppendPathName(GetApplicationFolder(), "Data/Plugins");
}
} // namespace

const char* FindPluginPath(const char* name)
{
    // Shared by all calls: each one overwrites the text returned before.
    static std::string pluginPath;
    pluginPath = AppendPathExtension(AppendPathName(GetPluginFolder(), name), kPluginExtension);
    if (IsFileCreated(pluginPath))
        return pluginPath.c_str();
    return name;
}

void MapNativePlugins()
{
    if (MonoAPI::mono_dllmap_insert == nullptr)
        return;
    std::error_code error;
    std::filesystem::directory_iterator entries(GetPluginFolder(), error);
    if (error)
        return;
    for (const std::filesystem::directory_entry& entry : entries)
    {
        const std::filesystem::path& file = entry.path();
        // extension() includes the dot, so "a.so" passes while "a.so.1", with extension ".1", is
        // skipped.
        if (file.extension() != std::string(".") + kPluginExtension || !entry.is_regular_file(error))
            continue;
        const std::string name = file.stem().string();
        // Copied into a string of its own, since the lookup returns its shared buffer.
        const std::string target = FindPluginPath(name.c_str());
        for (const std::string& importName : {name, name + ".dll"})
            MonoAPI::mono_dllmap_insert(nullptr, importName.c_str(), nullptr, target.c_str(), nullptr);
    }
}
