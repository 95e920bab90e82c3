/*
 * Opens the OpenAL library, fills its function table and logs the audio devices when the library
 * can list them. One process-wide library object serves loading, unloading and the loaded query,
 * and its open state is what refuses a second load. The device listing only writes to the log and
 * does not affect the result.
 */
#include "PlatformDependent/RuntimeLibraries/LoadOpenAL.h"

#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "PlatformDependent/RuntimeLibraries/DynamicLibrary.h"
#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <string>

namespace
{
constexpr ALCenum kALCDefaultDeviceSpecifier = 0x1004;
constexpr ALCenum kALCDeviceSpecifier = 0x1005;

DynamicLibrary& GetOpenALLibrary()
{
    static DynamicLibrary library;
    return library;
}

void ReportMissingOpenALFunction(const char* name)
{
    ReportPlatformError("OpenAL function %s not found", name);
}

// Replaces null, which must not be passed to a %s format.
const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

bool LoadOpenAL(std::string_view folder)
{
    DynamicLibrary& library = GetOpenALLibrary();
    if (library.IsOpen())
    {
        ReportPlatformError("LoadOpenAL: OpenAL already loaded");
        return false;
    }
    if (!library.Open(AppendPathName(folder, "wrap_oal.dll")))
    {
        // The folder is copied because %s needs a terminated string; the temporary lives until the
        // call ends.
        ReportPlatformError("LoadOpenAL: failed to load from %s", std::string(folder).c_str());
        PrintToConsole("%s\n", library.GetError().c_str());
        return false;
    }
    // A failed bind has already emptied the slots, so only the library is left to close.
    if (!BindFunctionTable(GetOpenALFunctionTable(), library, &ReportMissingOpenALFunction))
    {
        library.Close();
        return false;
    }

    if (OpenALAPI::alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
    {
        PrintToConsole("Audio devices: %s (default: %s)\n",
                       TextOrEmpty(OpenALAPI::alcGetString(nullptr, kALCDeviceSpecifier)),
                       TextOrEmpty(OpenALAPI::alcGetString(nullptr, kALCDefaultDeviceSpecifier)));
    }
    return true;
}

void UnloadOpenAL()
{
    // Emptied first, so that no slot points into a closed library.
    ClearFunctionTable(GetOpenALFunctionTable());
    GetOpenALLibrary().Close();
}

bool IsOpenALLoaded()
{
    return GetOpenALLibrary().IsOpen();
}
