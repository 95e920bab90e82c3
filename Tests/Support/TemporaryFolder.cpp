/*
 * Makes a uniquely named folder, fills it on request and deletes the whole tree at the end.
 */
#include "Tests/Support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern then holds the real path; on failure
    // m_Path stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr)
        m_Path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // Receives a removal error that would otherwise be thrown out of the destructor.
    std::error_code ignored;
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path, ignored);
}

std::string TemporaryFolder::MakeFolder(std::string_view relativePath) const
{
    const std::filesystem::path path = std::filesystem::path(m_Path) / relativePath;
    std::filesystem::create_directories(path);
    return path.string();
}

std::string TemporaryFolder::WriteFile(std::string_view relativePath, std::string_view contents) const
{
    const std::filesystem::path path = std::filesystem::path(m_Path) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes exactly as given.
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return path.string();
}
