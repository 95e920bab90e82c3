#pragma once

// What the generated bodies of the BaseClass bindings reach: the engine
// headers of the classes they forward to and a few helpers of their own.

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/InputDevices/InputDevices.h"
#include "PlatformDependent/OpenURL/OpenURL.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "PlatformDependent/SystemInfo/SystemInfo.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Primitives.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenshotRequest.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/UnusedAssets.h"
#include "Runtime/Misc/VersionNumber.h"
#include "Runtime/Misc/WebPlayerThrottle.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <string_view>

// What Application.platform answers in this player.
constexpr int kStandalonePlatform = 2;

// The component's game object; raises KorvaException "The component is not
// attached to any game object!" and gives null when it has none.
GameObject* GetComponentGameObjectChecked(Component& component);
// The first component of the class on the component's game object (raising
// as above when it has none).
Component* GetOwnerComponentOfClass(Component& component, ClassID classID);
// Application.Quit and CancelQuit: the quit request the player loop acts on.
void SetScriptQuitRequest(bool quit);
// A level of the build settings by name, else a loaded stream of that name.
bool CanStreamedLevelByNameBeLoaded(std::string_view name);
// Stores the flag and marks the player settings changed.
void SetRunInBackgroundFromScript(bool runInBackground);
