#pragma once

#include <string>
#include <string_view>

// A shared library opened by path at run time. Symbols are looked up in the
// library and in the libraries it depends on. Closing happens explicitly or
// when the owner is destroyed.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Closes a library opened before. False (with GetError set) when the file
    // cannot be loaded.
    bool Open(std::string_view path);
    void Close();
    bool IsOpen() const { return m_Handle != nullptr; }
    // Null when the library is closed or does not export the name.
    void* FindSymbol(const char* name) const;
    // The loader's text for the last failed Open.
    const std::string& GetError() const { return m_Error; }

private:
    void* m_Handle = nullptr;
    std::string m_Error;
};
