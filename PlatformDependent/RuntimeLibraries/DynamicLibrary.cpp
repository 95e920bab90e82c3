#include "PlatformDependent/RuntimeLibraries/DynamicLibrary.h"

#include <dlfcn.h>

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

bool DynamicLibrary::Open(std::string_view path)
{
    Close();
    // Local binding: the library's names must not replace the engine's own,
    // nor be found by libraries loaded later. The code stays mapped after
    // Close: runtime libraries start threads and install handlers of their
    // own that may outlive the unload.
    m_Handle = dlopen(std::string(path).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (m_Handle == nullptr)
    {
        const char* error = dlerror();
        m_Error = error != nullptr ? error : "unknown error";
        return false;
    }
    m_Error.clear();
    return true;
}

void DynamicLibrary::Close()
{
    if (m_Handle == nullptr)
        return;
    dlclose(m_Handle);
    m_Handle = nullptr;
}

void* DynamicLibrary::FindSymbol(const char* name) const
{
    if (m_Handle == nullptr)
        return nullptr;
    return dlsym(m_Handle, name);
}
