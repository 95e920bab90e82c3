#include "PlatformDependent/GLContext/GLContext.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Player/PlayerLog.h"
#include "Player/PlayerMain.h"
#include "Player/PlayerWindow.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Player/Executable/PlayerProcess.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/Window/SDLTestEvents.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// A key the test pushes into SDL's queue once the given frame has ended; the
// message loop hands it to the input devices before the next frame.
struct KeyPush
{
    int afterFrame;
    uint32_t type;
    SDL_Scancode position;
    SDL_Keycode layoutKey;
};

struct KeySchedule
{
    std::vector<KeyPush> pushes;
    int framesEnded = 0;
};

// A game that never quits is closed after this many frames, so a key that
// goes astray fails the test instead of hanging it.
constexpr int kFrameLimit = 100;

void PushScheduledKeys(PlayerLoopStep step, void* userData)
{
    if (step != PlayerLoopStep::kInputEndFrame)
        return;
    KeySchedule& schedule = *static_cast<KeySchedule*>(userData);
    ++schedule.framesEnded;
    for (const KeyPush& push : schedule.pushes)
    {
        if (push.afterFrame != schedule.framesEnded)
            continue;
        SDL_Event event = SDLKeyEvent(push.type, push.position, push.layoutKey);
        SDL_PushEvent(&event);
    }
    if (schedule.framesEnded == kFrameLimit)
    {
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    }
}

// The sample game started in this process with its log in the data folder.
void StartSamplePlayer(TemporaryFolder& folder, std::string& dataFolder)
{
    dataFolder = folder.MakeFolder("Data");
    LinkSampleDataInto(dataFolder);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", folder.MakeFolder("config").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    unsetenv("KORVA_SAMPLE_FRAMES");

    PlayerCommandLine commandLine;
    commandLine.silentCrashes = true;
    ASSERT_TRUE(StartPlayer(commandLine, folder.GetPath(), dataFolder));
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The frame number a log line of the form "<text><number>" names, -1 when
// the line is not there.
int FrameNamedAfter(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + text.size());
}

// The sample game as the player runs it, in this process: keys pushed into
// SDL's queue between frames travel through the message loop, the keyboard
// device and the frame's input state to the sample script, which logs when
// its boost key goes down and up and quits on Escape.
TEST(PlayerInProcessTest, KeysPushedBetweenFramesReachTheSampleScript)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            std::string dataFolder;
            ASSERT_NO_FATAL_FAILURE(StartSamplePlayer(folder, dataFolder));
            KeySchedule schedule;
            schedule.pushes = {
                {3, SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE},
                {6, SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE},
                {8, SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
            };
            SetPlayerLoopObserver(&PushScheduledKeys, &schedule);
            const int exitCode = RunPlayer();
            SetPlayerLoopObserver(nullptr, nullptr);
            // The player's log took standard error: failures go where they did.
            dup2(GetStartupStandardError(), STDERR_FILENO);

            const std::string log = ReadFileText(dataFolder + "/output_log.txt");
            EXPECT_EQ(exitCode, 0) << log;
            const int boostOn = FrameNamedAfter(log, "SampleMover: boost on at frame ");
            const int boostOff = FrameNamedAfter(log, "SampleMover: boost off at frame ");
            ASSERT_GE(boostOn, 0) << log;
            ASSERT_GE(boostOff, 0) << log;
            // Each key counts in the frame after the one it was pushed behind.
            EXPECT_EQ(boostOff - boostOn, 3) << log;
            EXPECT_EQ(schedule.framesEnded, 9) << "Escape quits in the frame after its push\n" << log;
            const size_t quit = log.find("SampleMover: OnApplicationQuit");
            EXPECT_NE(quit, std::string::npos) << log;
            EXPECT_LT(log.find("SampleMover: boost off"), quit) << log;
        });
}

// The sample game run in this process with the observer called between
// frames; its log when it ended, which must be with exit code 0. The
// player's preferences stay in folder.
void RunObservedSample(TemporaryFolder& folder, PlayerLoopObserver observer, void* userData, std::string& outLog)
{
    std::string dataFolder;
    ASSERT_NO_FATAL_FAILURE(StartSamplePlayer(folder, dataFolder));
    SetPlayerLoopObserver(observer, userData);
    const int exitCode = RunPlayer();
    SetPlayerLoopObserver(nullptr, nullptr);
    dup2(GetStartupStandardError(), STDERR_FILENO);
    outLog = ReadFileText(dataFolder + "/output_log.txt");
    EXPECT_EQ(exitCode, 0) << outLog;
}

// Pointer events pushed between frames at points of the sample's screen
// (pixels from the left and from the top, or from the bottom), each event
// with the position it happened at, as the system reports them; Escape
// follows the last. The game time at the end of every frame is noted.
struct PointerPush
{
    int afterFrame;
    uint32_t type;
    int x;
    int y;
};

struct PointerSchedule
{
    std::vector<PointerPush> pushes;
    bool yFromBottom = false;
    int framesEnded = 0;
    std::vector<double> gameTimes;

    // The pointer moves to the point after one frame, is pressed there after
    // another (the same one when it comes with the move) and released after
    // the next.
    void AddClick(int moveFrame, int pressFrame, int x, int y)
    {
        pushes.push_back({moveFrame, SDL_MOUSEMOTION, x, y});
        pushes.push_back({pressFrame, SDL_MOUSEBUTTONDOWN, x, y});
        pushes.push_back({pressFrame + 1, SDL_MOUSEBUTTONUP, x, y});
    }
};

void PushScheduledPointerEvents(PlayerLoopStep step, void* userData)
{
    if (step != PlayerLoopStep::kInputEndFrame)
        return;
    PointerSchedule& schedule = *static_cast<PointerSchedule*>(userData);
    ++schedule.framesEnded;
    const TimeManager* time = GetTimeManager();
    schedule.gameTimes.push_back(time != nullptr ? time->GetCurTime() : -1.0);
    int width = 0, height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(GetPlayerWindow()), &width, &height);
    int lastFrame = 0;
    for (const PointerPush& push : schedule.pushes)
    {
        lastFrame = std::max(lastFrame, push.afterFrame);
        if (push.afterFrame != schedule.framesEnded)
            continue;
        const int y = schedule.yFromBottom ? height - push.y : push.y;
        SDL_Event event = push.type == SDL_MOUSEMOTION ? SDLMoveToEvent(push.x, y)
                                                       : SDLButtonEvent(push.type, SDL_BUTTON_LEFT, 1, push.x, y);
        SDL_PushEvent(&event);
    }
    SDL_Event event{};
    if (schedule.framesEnded == lastFrame + 2)
        event = SDLKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    else if (schedule.framesEnded == kFrameLimit)
        event.type = SDL_QUIT;
    else
        return;
    SDL_PushEvent(&event);
}

// Clicks pushed between frames travel as GUI events to the camera script's
// OnGUI, whose Pause button stops game time and starts it again: a release
// counts in the frame after its push. The second press comes with the move
// that brought the pointer back onto the button, as a person's quick click
// does, and lands there too.
TEST(PlayerInProcessTest, ClicksOnTheSamplesPauseButtonStopAndRestartGameTime)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            // The button spans 20 to 140 across and 88 to 128 down.
            PointerSchedule schedule;
            schedule.AddClick(3, 4, 80, 108);
            schedule.pushes.push_back({7, SDL_MOUSEMOTION, 300, 300});
            schedule.AddClick(8, 8, 30, 120);
            std::string log;
            ASSERT_NO_FATAL_FAILURE(RunObservedSample(folder, &PushScheduledPointerEvents, &schedule, log));
            const int paused = FrameNamedAfter(log, "SampleView: paused at frame ");
            const int resumed = FrameNamedAfter(log, "SampleView: resumed at frame ");
            ASSERT_GE(paused, 0) << log;
            EXPECT_EQ(resumed - paused, 4) << log;
            ASSERT_GE(schedule.gameTimes.size(), 11u) << log;
            EXPECT_LT(schedule.gameTimes[3], schedule.gameTimes[4]) << "time ran before the first click";
            EXPECT_EQ(schedule.gameTimes[6], schedule.gameTimes[8]) << "time ran on after the first click";
            EXPECT_LT(schedule.gameTimes[9], schedule.gameTimes[10]) << "time stood still after the second click";
        });
}

// The click reaches the toggle inside the window through the engine's window
// pass, and the toggle turns the list of keys on once.
TEST(PlayerInProcessTest, AClickOnTheSamplesKeysToggleShowsTheKeys)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            // The toggle's row lies 72 to 92 pixels below the top of the
            // window, which starts 122 pixels above the bottom of the screen.
            PointerSchedule schedule;
            schedule.yFromBottom = true;
            schedule.AddClick(3, 4, 40, 122 - 81);
            std::string log;
            ASSERT_NO_FATAL_FAILURE(RunObservedSample(folder, &PushScheduledPointerEvents, &schedule, log));
            EXPECT_GE(FrameNamedAfter(log, "SampleView: keys shown at frame "), 0) << log;
            EXPECT_EQ(log.find("SampleView: keys hidden"), std::string::npos) << log;
        });
}

// Between frames: a typed name, a Backspace, more letters and Enter, then
// Escape.
void TypeAName(PlayerLoopStep step, void* userData)
{
    if (step != PlayerLoopStep::kInputEndFrame)
        return;
    int& framesEnded = *static_cast<int*>(userData);
    ++framesEnded;
    SDL_Event event{};
    switch (framesEnded)
    {
    case 6:
        event = SDLTextEvent("Annx");
        break;
    case 7:
        event = SDLKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
        break;
    case 8:
        event = SDLTextEvent("a K");
        break;
    case 9:
        event = SDLKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
        break;
    case 11:
        event = SDLKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        break;
    case kFrameLimit:
        event.type = SDL_QUIT;
        break;
    default:
        return;
    }
    SDL_PushEvent(&event);
}

// Keys pushed between frames reach the text field of the sample's GUILayout
// window, which holds the keyboard from the start, through the GUI events,
// and the script keeps the name in the player preferences as it is typed.
TEST(PlayerInProcessTest, ANameTypedIntoTheSamplesWindowIsStored)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            int framesEnded = 0;
            std::string log;
            ASSERT_NO_FATAL_FAILURE(RunObservedSample(folder, &TypeAName, &framesEnded, log));
            EXPECT_NE(log.find("SampleView: player name \"Anna K\" stored"), std::string::npos) << log;
            // The player let go of its preferences when it shut down: read
            // the sample's store again where it left it.
            SetPlayerPrefsLocation("Korva", "Korva Sample");
            EXPECT_EQ(PlayerPrefs::GetString("SampleView player name", "(none)"), "Anna K");
            ClearPlayerPrefsLocation();
        });
}

// A field of a script object: an object reference, or a value copied out.
MonoObject* ObjectField(MonoObject* object, const char* name)
{
    using namespace MonoAPI;
    MonoObject* value = nullptr;
    if (object == nullptr)
        return nullptr;
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name))
        mono_field_get_value(object, field, &value);
    return value;
}

template <class T> T ValueField(MonoObject* object, const char* name, T fallback)
{
    using namespace MonoAPI;
    if (object == nullptr)
        return fallback;
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name))
        mono_field_get_value(object, field, &fallback);
    return fallback;
}

// What the GUI's skin lookup found once the game ran a frame.
struct SkinProbe
{
    int framesEnded = 0;
    bool found = false;
    int boxPaddingLeft = -1;
    float windowContentOffsetY = 0;
    bool textFieldClips = false;
    int buttonHoverWidth = 0;
    bool fontSet = false;
};

void ProbeGameSkin(PlayerLoopStep step, void* userData)
{
    using namespace MonoAPI;
    if (step != PlayerLoopStep::kInputEndFrame)
        return;
    SkinProbe& probe = *static_cast<SkinProbe*>(userData);
    if (++probe.framesEnded == 3)
    {
        MonoClass* utility = mono_class_from_name(GetMonoManager()->GetAssemblyImage(0), "KorvaEngine", "GUIUtility");
        MonoMethod* load =
            utility != nullptr ? mono_class_get_method_from_name(utility, "Internal_LoadSkin", 1) : nullptr;
        MonoBool editorSkin = 0;
        void* arguments[] = {&editorSkin};
        MonoObject* exception = nullptr;
        MonoObject* skin = load != nullptr ? mono_runtime_invoke(load, nullptr, arguments, &exception) : nullptr;
        probe.found = skin != nullptr && exception == nullptr;
        probe.fontSet = ObjectField(skin, "font") != nullptr;
        probe.boxPaddingLeft = ValueField(ObjectField(ObjectField(skin, "box"), "padding"), "m_Left", -1);
        probe.windowContentOffsetY = ValueField(ObjectField(skin, "window"), "contentOffset", Vector2f{0, 0}).y;
        probe.textFieldClips = ValueField<MonoBool>(ObjectField(skin, "textField"), "clipping", 0) != 0;
        MonoObject* hover = ObjectField(ObjectField(ObjectField(skin, "button"), "hover"), "m_Background");
        if (auto* texture = ObjectCast<Texture2D>(ResolveManagedWrapper(hover)))
            probe.buttonHoverWidth = texture->GetDataWidth();
    }
    if (probe.framesEnded == 4)
    {
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    }
}

// The built-in resources carry the GUI's game skin: a script object of the
// engine's skin class whose stored styles and textures load with it.
TEST(PlayerInProcessTest, TheGameSkinLoadsFromTheBuiltinResources)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            SkinProbe probe;
            std::string log;
            ASSERT_NO_FATAL_FAILURE(RunObservedSample(folder, &ProbeGameSkin, &probe, log));
            EXPECT_TRUE(probe.found) << log;
            EXPECT_TRUE(probe.fontSet);
            EXPECT_EQ(probe.boxPaddingLeft, 4);
            EXPECT_EQ(probe.windowContentOffsetY, -18.0f);
            EXPECT_TRUE(probe.textFieldClips);
            EXPECT_EQ(probe.buttonHoverWidth, 8);
            EXPECT_EQ(log.find("could not be loaded"), std::string::npos) << log;
        });
}

// What the scripts' Shader.Find answered for each name once the game ran a
// frame: the name in the found shader's text, "(none)" for null.
struct ShaderLookups
{
    int framesEnded = 0;
    std::map<std::string, std::string> found;
};

void FindShadersByName(PlayerLoopStep step, void* userData)
{
    using namespace MonoAPI;
    if (step != PlayerLoopStep::kInputEndFrame)
        return;
    ShaderLookups& lookups = *static_cast<ShaderLookups*>(userData);
    if (++lookups.framesEnded == 2)
    {
        MonoClass* shaderClass = mono_class_from_name(GetMonoManager()->GetAssemblyImage(0), "KorvaEngine", "Shader");
        MonoMethod* find = shaderClass != nullptr ? mono_class_get_method_from_name(shaderClass, "Find", 1) : nullptr;
        for (const char* name : {"Diffuse", "VertexLit", "Skybox/Six Sided", "Sample/PixelLit", "No Such Shader"})
        {
            void* arguments[] = {NewManagedStringFromString(name)};
            MonoObject* exception = nullptr;
            MonoObject* shader = find != nullptr ? mono_runtime_invoke(find, nullptr, arguments, &exception) : nullptr;
            const auto* found = ObjectCast<Shader>(ResolveManagedWrapper(shader));
            lookups.found[name] = found != nullptr ? found->GetCustomName() : "(none)";
        }
    }
    if (lookups.framesEnded == 3)
    {
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    }
}

// The level builder lists every built-in shader and the level's own by the
// names in their texts, so the sample's scripts find the shaders of its
// materials and its sky by name.
TEST(PlayerInProcessTest, TheSampleFindsTheBuiltinShadersAndItsOwnByName)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            ShaderLookups lookups;
            std::string log;
            ASSERT_NO_FATAL_FAILURE(RunObservedSample(folder, &FindShadersByName, &lookups, log));
            const std::map<std::string, std::string> expected = {
                {"Diffuse", "Diffuse"},
                {"VertexLit", "VertexLit"},
                {"Skybox/Six Sided", "Skybox/Six Sided"},
                {"Sample/PixelLit", "Sample/PixelLit"},
                {"No Such Shader", "(none)"},
            };
            EXPECT_EQ(lookups.found, expected) << log;
        });
}

// The number a log line of the form "<text><number>" names, NaN when the
// line is not there.
float NumberNamedAfter(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    return at == std::string::npos ? std::nanf("") : std::strtof(log.c_str() + at + text.size(), nullptr);
}

// The sample game run in this process for the given number of frames
// (KORVA_SAMPLE_FRAMES, which the scripts read when the first frame starts
// them) with the keys pushed between frames; its log when it ended, which
// must be with exit code 0.
void RunSampleWithKeys(TemporaryFolder& folder, const char* frames, std::vector<KeyPush> pushes, std::string& outLog)
{
    std::string dataFolder;
    ASSERT_NO_FATAL_FAILURE(StartSamplePlayer(folder, dataFolder));
    setenv("KORVA_SAMPLE_FRAMES", frames, 1);
    KeySchedule schedule;
    schedule.pushes = std::move(pushes);
    SetPlayerLoopObserver(&PushScheduledKeys, &schedule);
    const int exitCode = RunPlayer();
    SetPlayerLoopObserver(nullptr, nullptr);
    dup2(GetStartupStandardError(), STDERR_FILENO);
    outLog = ReadFileText(dataFolder + "/output_log.txt");
    EXPECT_EQ(exitCode, 0) << outLog;
}

// The right arrow held for 18 frames walks the sample's walker, a character
// controller, up its ramp's mesh collider. Game time runs at 30 frames a
// second here (the sample's frame count is set), so the walk has a known
// length, and the game quits by itself after its frames.
TEST(PlayerInProcessTest, TheRightArrowWalksTheSampleWalkerUpItsRamp)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            std::string log;
            ASSERT_NO_FATAL_FAILURE(RunSampleWithKeys(folder, "40",
                                                      {
                                                          {12, SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT},
                                                          {30, SDL_KEYUP, SDL_SCANCODE_RIGHT, SDLK_RIGHT},
                                                      },
                                                      log));
            const size_t stands = log.find("SampleWalker: stands at ");
            ASSERT_NE(stands, std::string::npos) << log;
            const std::string end = log.substr(stands);
            const float startX = NumberNamedAfter(log, "SampleWalker: starts at x ");
            const float endX = NumberNamedAfter(end, "stands at x ");
            const float endY = NumberNamedAfter(end, " y ");
            // 18 frames of a 30th of a second at 1.5 metres a second.
            EXPECT_NEAR(endX - startX, 0.9f, 0.15f) << log;
            // On the ramp's top face, which rises 15 degrees to the right: the
            // capsule's centre stands 0.6 above it, and a little more for the
            // controller's skin.
            const float tilt = 15.0f / 180.0f * 3.1415927f;
            const float rampTop = 0.2f + (endX - 4.5f) * std::tan(tilt) + 0.05f / std::cos(tilt);
            EXPECT_NEAR(endY - rampTop, 0.65f, 0.1f) << log;
            EXPECT_NE(end.find(", grounded True"), std::string::npos) << log;
        });
}

// Space makes the sample's ball jump only when a ray finds ground just below
// it: pushed once the ball rests, it jumps; pushed again while the ball is in
// the air, nothing happens. M turns on the motor of the sign's hinge, which
// then turns the sign.
TEST(PlayerInProcessTest, TheSampleBallJumpsOnlyFromTheGroundAndMTurnsTheSignsMotor)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            std::string log;
            ASSERT_NO_FATAL_FAILURE(RunSampleWithKeys(folder, "70",
                                                      {
                                                          {40, SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE},
                                                          {41, SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE},
                                                          {44, SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE},
                                                          {45, SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE},
                                                          {46, SDL_KEYDOWN, SDL_SCANCODE_M, SDLK_m},
                                                          {47, SDL_KEYUP, SDL_SCANCODE_M, SDLK_m},
                                                      },
                                                      log));
            const size_t jump = log.find("SampleBall: jumps off ");
            ASSERT_NE(jump, std::string::npos) << log;
            EXPECT_EQ(log.find("SampleBall: jumps off ", jump + 1), std::string::npos) << "one jump\n" << log;
            const size_t refused = log.find("SampleBall: no ground below, no jump");
            EXPECT_NE(refused, std::string::npos) << log;
            EXPECT_LT(jump, refused) << log;
            const float turning = NumberNamedAfter(log, "SampleSign: motor on, turning at ");
            EXPECT_GT(std::fabs(turning), 10.0f) << log;
        });
}

// C cross-fades the sample's tentacle from its sway to its nod: the nod's
// weight, 0 when the fade starts, rises frame by frame. The ball dropping
// onto the pedestal at the start raises the pedestal's hum above pitch 1.
TEST(PlayerInProcessTest, CCrossFadesTheSampleTentacleAndTheBallRaisesTheHum)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            std::string log;
            ASSERT_NO_FATAL_FAILURE(RunSampleWithKeys(folder, "30",
                                                      {
                                                          {10, SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c},
                                                          {11, SDL_KEYUP, SDL_SCANCODE_C, SDLK_c},
                                                      },
                                                      log));
            const size_t fade = log.find("SampleTentacle: cross-fades to Nod, which weighs ");
            ASSERT_NE(fade, std::string::npos) << log;
            const std::string after = log.substr(fade);
            EXPECT_FLOAT_EQ(NumberNamedAfter(after, "which weighs "), 0.0f) << log;
            // Every frame's weight, in order: never falling, and rising over
            // the frames the test ran.
            std::vector<float> weights;
            const std::string line = "SampleTentacle: Nod weighs ";
            for (size_t at = after.find(line); at != std::string::npos; at = after.find(line, at + 1))
                weights.push_back(NumberNamedAfter(after.substr(at), line));
            ASSERT_GE(weights.size(), 3u) << log;
            for (size_t i = 1; i < weights.size(); ++i)
                EXPECT_GE(weights[i], weights[i - 1]) << "frame " << i << "\n" << log;
            EXPECT_GT(weights.back(), weights.front() + 0.2f) << log;
            EXPECT_GT(NumberNamedAfter(log, "SampleBall: the hum rose to pitch "), 1.1f) << log;
        });
}

// What the device holds for a texture: the width of its first level and its
// anisotropy.
struct DeviceTextureState
{
    int width = 0;
    float anisotropy = 0.0f;
};

DeviceTextureState ReadDeviceTexture(const Texture2D& texture)
{
    const auto getLevelParameter =
        reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLint*)>(GetGLProcAddress("glGetTexLevelParameteriv"));
    const auto getParameter =
        reinterpret_cast<void (*)(GLenum, GLenum, GLfloat*)>(GetGLProcAddress("glGetTexParameterfv"));
    GetGfxDevice().SetTexture(0, TextureID{texture.GetInstanceID()}, kTexDim2D, false);
    DeviceTextureState state;
    GLint width = 0;
    getLevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    state.width = width;
    if (GetGraphicsCaps().hasAnisoFilter)
        getParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &state.anisotropy);
    return state;
}

// Choosing a quality level in the running player reloads and re-applies the
// loaded textures: the level's texture limit drops mip levels on the device
// and its anisotropic mode bounds each texture's own anisotropy.
TEST(PlayerInProcessTest, AQualityLevelReachesTheTexturesOnTheDevice)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            std::string dataFolder;
            ASSERT_NO_FATAL_FAILURE(StartSamplePlayer(folder, dataFolder));
            QualitySettings* quality = GetQualitySettings();
            ASSERT_NE(quality, nullptr);
            Texture2D* texture = CreateObject<Texture2D>();
            ASSERT_NE(texture, nullptr);
            ASSERT_TRUE(texture->Resize(64, 64, kTexFormatARGB32, true));
            texture->SetFilterMode(kTexFilterTrilinear);
            texture->SetAnisoLevel(4);
            texture->Apply();

            const float maxAnisotropy = float(GetGraphicsCaps().maxAnisoLevel);
            // The default levels: Fastest skips one mip level with
            // anisotropy off, Simple and Good leave each texture its own,
            // Beautiful and Fantastic force at least 9.
            const struct
            {
                int32_t level;
                int width;
                float anisotropy;
            } rows[] = {
                {QualitySettings::kFastest, 32, 1.0f},
                {QualitySettings::kFantastic, 64, std::min(9.0f, maxAnisotropy)},
                {QualitySettings::kSimple, 64, std::min(4.0f, maxAnisotropy)},
                {QualitySettings::kFastest, 32, 1.0f},
            };
            for (const auto& row : rows)
            {
                SCOPED_TRACE(row.level);
                quality->SetCurrentQuality(row.level);
                const DeviceTextureState state = ReadDeviceTexture(*texture);
                EXPECT_EQ(state.width, row.width);
                if (GetGraphicsCaps().hasAnisoFilter)
                {
                    EXPECT_EQ(state.anisotropy, row.anisotropy);
                }
            }
            DestroyObject(texture);
            SDL_Event close{};
            close.type = SDL_QUIT;
            SDL_PushEvent(&close);
            EXPECT_EQ(RunPlayer(), 0);
            dup2(GetStartupStandardError(), STDERR_FILENO);
        });
}

// The sample's sight as the camera's script drew it after the cameras of a
// frame rendered, read from the window before it is shown.
struct SightProbe
{
    KeySchedule keys;
    int framesRendered = 0;
    int readAtFrame = 0;
    ColorRGBA32 onSight{};
    ColorRGBA32 beside{};
};

void PushKeysAndReadTheSight(PlayerLoopStep step, void* userData)
{
    SightProbe& probe = *static_cast<SightProbe*>(userData);
    PushScheduledKeys(step, &probe.keys);
    if (step != PlayerLoopStep::kGUIRepaintEvent || ++probe.framesRendered != probe.readAtFrame)
        return;
    // Where the script centres it: a quarter of the width from the left, a
    // quarter of the height from the top.
    const Rectf window = GetRenderManager()->GetWindowRect();
    const int x = static_cast<int>(window.width * 0.25f);
    const int y = static_cast<int>(window.height * 0.75f);
    GetGfxDevice().ReadPixels(x, y, 1, 1, &probe.onSight);
    GetGfxDevice().ReadPixels(x + 10, y + 10, 1, 1, &probe.beside);
}

// The sample's camera script steps through the quality levels on Q, from the
// last back to the first, and draws its magenta sight after every render.
TEST(PlayerInProcessTest, QStepsTheSampleThroughTheQualityLevelsUnderItsSight)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            std::string dataFolder;
            ASSERT_NO_FATAL_FAILURE(StartSamplePlayer(folder, dataFolder));
            SightProbe probe;
            probe.readAtFrame = 4;
            for (int press = 0; press < 3; ++press)
            {
                probe.keys.pushes.push_back({2 + 2 * press, SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q});
                probe.keys.pushes.push_back({3 + 2 * press, SDL_KEYUP, SDL_SCANCODE_Q, SDLK_q});
            }
            probe.keys.pushes.push_back({9, SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE});
            SetPlayerLoopObserver(&PushKeysAndReadTheSight, &probe);
            const int exitCode = RunPlayer();
            SetPlayerLoopObserver(nullptr, nullptr);
            dup2(GetStartupStandardError(), STDERR_FILENO);

            const std::string log = ReadFileText(dataFolder + "/output_log.txt");
            EXPECT_EQ(exitCode, 0) << log;
            // The game starts at its stored level, Good.
            const size_t start = log.find("SampleView: quality Good (3)");
            const int beautiful = FrameNamedAfter(log, "SampleView: quality Beautiful (4) at frame ");
            const int fantastic = FrameNamedAfter(log, "SampleView: quality Fantastic (5) at frame ");
            const int fastest = FrameNamedAfter(log, "SampleView: quality Fastest (0) at frame ");
            ASSERT_NE(start, std::string::npos) << log;
            ASSERT_GE(beautiful, 0) << log;
            EXPECT_EQ(fantastic - beautiful, 2) << log;
            EXPECT_EQ(fastest - fantastic, 2) << "after the last level the first\n" << log;

            EXPECT_TRUE(probe.onSight.r > 200 && probe.onSight.g < 60 && probe.onSight.b > 200)
                << "the sight is " << int(probe.onSight.r) << "," << int(probe.onSight.g) << ","
                << int(probe.onSight.b);
            EXPECT_FALSE(probe.beside.r > 200 && probe.beside.g < 60 && probe.beside.b > 200)
                << "beside the sight's arms the picture shows";
        });
}
} // namespace
