#pragma once

#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdlib>
#include <optional>
#include <string>

// Points the default preference store into a temporary folder while it
// lives, so tests never touch the user's own preferences; the game location
// is cleared on the way out.
class PreferenceSandbox
{
public:
    PreferenceSandbox()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_OldConfigHome = old;
        setenv("XDG_CONFIG_HOME", m_Folder.GetPath().c_str(), 1);
    }
    ~PreferenceSandbox()
    {
        ClearPlayerPrefsLocation();
        if (m_OldConfigHome)
            setenv("XDG_CONFIG_HOME", m_OldConfigHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    PreferenceSandbox(const PreferenceSandbox&) = delete;
    PreferenceSandbox& operator=(const PreferenceSandbox&) = delete;

    const TemporaryFolder& GetFolder() const { return m_Folder; }

private:
    TemporaryFolder m_Folder;
    std::optional<std::string> m_OldConfigHome;
};
