#pragma once

#include <string>
#include <string_view>

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object dies.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& GetPath() const { return m_Path; }
    // path relative to the folder; parent folders are created as needed.
    std::string WriteFile(std::string_view relativePath, std::string_view contents) const;
    std::string MakeFolder(std::string_view relativePath) const;

private:
    std::string m_Path;
};
