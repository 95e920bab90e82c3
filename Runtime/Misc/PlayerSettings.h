#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>
#include <string>
#include <string_view>

// The game's identity and start-up defaults (manager slot 0, the first
// object of "mainData"): company and product names (window title and where
// the player preferences live), default resolution and full-screen mode,
// when the start-up dialog shows, and whether the game keeps running without
// focus. Values marked "kept" are stored and written back unchanged; the
// player does not act on them. Main thread only.
class PlayerSettings : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(PlayerSettings, GlobalGameManager)
public:
    explicit PlayerSettings(ObjectCreationMode mode);

    // Applies the name rules (an empty company becomes "YourCompanyName"; an
    // empty product or "KorvaPlayer" becomes the base folder's last path
    // component) and points the player preferences at this game.
    void AfterLoad(AfterLoadMode mode) override;

    // When the start-up configuration dialog shows.
    enum ResolutionDialog : int32_t
    {
        kResolutionDialogNever = 0,
        kResolutionDialogAlways = 1,
        kResolutionDialogWithModifierKey = 2,
    };

    const std::string& GetCompanyName() const { return m_CompanyName; }
    void SetCompanyName(std::string_view name) { m_CompanyName = name; }
    const std::string& GetProductName() const { return m_ProductName; }
    void SetProductName(std::string_view name) { m_ProductName = name; }
    int32_t GetDefaultScreenWidth() const { return m_DefaultScreenWidth; }
    int32_t GetDefaultScreenHeight() const { return m_DefaultScreenHeight; }
    bool GetDefaultIsFullScreen() const { return m_DefaultIsFullScreen; }
    int32_t GetDisplayResolutionDialog() const { return m_DisplayResolutionDialog; }
    void SetDisplayResolutionDialog(int32_t mode) { m_DisplayResolutionDialog = mode; }
    bool GetRunInBackground() const { return m_RunInBackground; }
    void SetRunInBackground(bool run) { m_RunInBackground = run; }

private:
    std::string m_CompanyName;
    std::string m_ProductName;
    int32_t m_DefaultScreenWidth = 1024;
    int32_t m_DefaultScreenHeight = 768;
    int32_t m_DefaultWebScreenWidth = 600;  // kept
    int32_t m_DefaultWebScreenHeight = 450; // kept
    int32_t m_DisplayResolutionDialog = kResolutionDialogAlways;
    bool m_DefaultIsFullScreen = false;
    bool m_UseAlphaInDashboard = false; // kept
    bool m_RunInBackground = false;
    bool m_CaptureSingleScreen = false;            // kept
    uint8_t m_ReservedByte = 0;                    // kept
    int32_t m_FirstStreamedLevelWithResources = 0; // kept
    int32_t m_RebuildLibraryVersion = 0;           // kept
    int32_t m_ForwardCompatibleVersion = 21;       // kept
    int32_t m_StandardAssetsVersion = 0;           // kept
};

// The loaded player settings; null before "mainData" provides them.
PlayerSettings* GetPlayerSettings();
// The player pauses while its window has no focus unless the game runs in
// the background; true without player settings.
bool IsPausedInBackground();
