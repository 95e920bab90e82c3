#pragma once

#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

// Preferences of the game "Acme"/"Game" in a store folder of the test's own,
// which does not exist until something is written.
class PlayerPrefsTest : public testing::Test
{
protected:
    void SetUp() override { SetPlayerPrefsLocation("Acme", "Game", GetStoreFolder()); }
    void TearDown() override { ClearPlayerPrefsLocation(); }

    std::string GetStoreFolder() const { return m_Root.GetPath() + "/config/prefs"; }

    TemporaryFolder m_Root;
};
