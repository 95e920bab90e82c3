/*
 * Makes, tracks and destroys OpenGL contexts through SDL. CreateMasterGLContext starts the video
 * system and makes the hidden master; CreateWindowGLContext then makes contexts that can share the
 * master's objects. Both put their record in the set behind GetGLContexts. SDL's current context
 * and the current record are separate: MakeGLContextCurrent and ClearCurrentGLContext change only
 * SDL's, SetCurrentGLContext only the record, so a caller that switches contexts has to do both.
 */
#include "PlatformDependent/GLContext/GLContext.h"

#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "Runtime/Utilities/LogAssert.h"

#include <SDL2/SDL.h>

#include <cstdint>

namespace
{
GLContextRecord* s_MainContext = nullptr;
// A plain note of the record in use. It can differ from what SDL has current, which is why
// IsGLContextCurrent asks SDL instead.
GLContextRecord* s_CurrentContext = nullptr;
// Set only after both the subsystem and the driver have loaded, so a failed start is tried again
// by the next call.
bool s_VideoStarted = false;

constexpr int kMasterWindowSize = 32;
constexpr const char* kMasterWindowTitle = "KorvaHiddenWindow";

} // namespace

// The video subsystem and the GL driver are started once and kept until the
// process ends: loading a driver again for every master context costs time,
// and drivers leave memory behind when unloaded. SDL's own signal handlers
// and its quit on closing the last window are off: the player turns
// signals and the close button into its own close request.
bool StartVideoSystem()
{
    if (s_VideoStarted)
        return true;
    // Set before the subsystem starts, because SDL decides about signal handlers while it
    // initialises.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Focus changes are the player's to handle: full screen is left, not
    // minimised away.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    if (SDL_GL_LoadLibrary(nullptr) != 0)
    {
        // Gives back the reference taken by SDL_InitSubSystem, so a later retry does not add a
        // second one.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    s_VideoStarted = true;
    return true;
}

// RGBA 8888 with a 24-bit depth buffer, double buffered, compatibility
// profile; later contexts share objects with the one current when they are made.
bool SetWindowPixelFormat(int samples)
{
    // SDL stores these values and applies them to windows and contexts made later. With &= the
    // right side still runs after a failure, so one refused attribute does not keep the rest from
    // being set.
    bool ok = true;
    ok &= SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) == 0;
    // Both values move together: 4 samples give 1 buffer and 4 samples, while 0 or a negative
    // number gives 0 and 0.
    ok &= SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1) == 0;
    return ok;
}

bool CreateMasterGLContext()
{
    // The share attribute stays on between calls, so a context left current here would become a
    // sharing partner of the new master.
    ClearCurrentGLContext();

    if (!StartVideoSystem())
    {
        ErrorString(FormatString("GLContext: failed to register master context class: %s", SDL_GetError()));
        return false;
    }

    // Not fatal: the window is still tried with whatever attributes SDL accepted.
    if (!SetWindowPixelFormat(0))
        WarningString(FormatString("GLContext warn: failed to setup offscreen pixel format: %s", SDL_GetError()));

    SDL_Window* window = SDL_CreateWindow(kMasterWindowTitle, 0, 0, kMasterWindowSize, kMasterWindowSize,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr)
    {
        ErrorString(FormatString("GLContext: failed to create offscreen window: %s", SDL_GetError()));
        return false;
    }

    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
    {
        ErrorString(FormatString("GLContext: failed to create offsceen context: %s", SDL_GetError()));
        // The window belongs to this function until a record holds it, so a failure here has to
        // destroy it.
        SDL_DestroyWindow(window);
        return false;
    }
    // Creating a context makes it current; the caller decides what is current.
    SDL_GL_MakeCurrent(window, nullptr);

    // From here the record owns both the window and the context; DestroyMainGraphicsContext frees
    // all three.
    GLContextRecord* record = new GLContextRecord{window, context};
    SetMainGraphicsContext(record);
    GetGLContexts().insert(record);
    return true;
}

void DestroyMainGraphicsContext()
{
    GLContextRecord* record = s_MainContext;
    if (record == nullptr)
        return;
    // Taken apart in dependency order: out of the registry, no longer current, then the context,
    // and last the window it drew to.
    GetGLContexts().erase(record);
    ClearCurrentGLContext();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(record->context));
    SDL_DestroyWindow(static_cast<SDL_Window*>(record->window));
    // Keeps GetCurrentGLContext from returning a freed record when the master was the one in use.
    if (s_CurrentContext == record)
        s_CurrentContext = nullptr;
    s_MainContext = nullptr;
    delete record;
}

GLContextRecord* GetMainGraphicsContext()
{
    return s_MainContext;
}

// Only the pointer changes: a record stored earlier is neither freed nor taken out of the
// registry.
void SetMainGraphicsContext(GLContextRecord* record)
{
    s_MainContext = record;
}

GLContextRecord* GetCurrentGLContext()
{
    return s_CurrentContext;
}

void SetCurrentGLContext(GLContextRecord* record)
{
    s_CurrentContext = record;
}

std::set<GLContextRecord*>& GetGLContexts()
{
    // Built on first use, so it exists whenever a caller asks, whatever the start-up order of
    // other statics.
    static std::set<GLContextRecord*> s_Contexts;
    return s_Contexts;
}

// Unlike DestroyMainGraphicsContext, this touches neither the registry nor s_CurrentContext; a
// pointer left in either would refer to freed memory.
void DeleteGLContextRecord(GLContextRecord* record)
{
    if (record == nullptr)
        return;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(record->context));
    delete record;
}

bool MakeGLContextCurrent(const GLContextRecord& record)
{
    if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(record.window), static_cast<SDL_GLContext>(record.context)) != 0)
    {
        ErrorString(FormatString("GLContext: failed to activate %lx: %s",
                                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(record.context)),
                                 SDL_GetError()));
        return false;
    }
    return true;
}

void ClearCurrentGLContext()
{
    // Before the video system has started there is no context to release, and SDL is not asked.
    if (s_VideoStarted && SDL_GL_GetCurrentContext() != nullptr)
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
}

void SwapGLContextBuffers(const GLContextRecord& record)
{
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(record.window));
}

// The name alone proves little: some drivers return a non-null address for functions they do not
// support, so check the extension or version as well.
void* GetGLProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

const char* GetGLContextExtensionsString()
{
    return "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_multisample WGL_EXT_swap_control";
}

GLContextRecord* CreateWindowGLContext(void* window, const WindowGLContextOptions& options, int& actualSamples)
{
    // Holds on every failure path, and also when the GL entry points below are not found.
    actualSamples = 0;
    SDL_Window* sdlWindow = static_cast<SDL_Window*>(window);
    const uintptr_t windowNumber = reinterpret_cast<uintptr_t>(window);

    // A new context shares with the one current while it is made.
    if (options.shareWithMaster && s_MainContext != nullptr)
        MakeGLContextCurrent(*s_MainContext);
    else
        ClearCurrentGLContext();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, options.shareWithMaster ? 1 : 0);
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    // The attribute outlives this call, so it goes back to the value SetWindowPixelFormat chose.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    if (context == nullptr)
    {
        ReportPlatformError("GLContext: failed to create context for %lx: %s", static_cast<unsigned long>(windowNumber),
                            SDL_GetError());
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(sdlWindow, context) != 0)
    {
        ReportPlatformError("GLContext: failed to activate context %lx: %s",
                            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(context)), SDL_GetError());
        // Only the context is undone; the window came from the caller and stays theirs.
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(options.syncToVBL ? 1 : 0);

    // The sample count was fixed when the window was made; the driver says
    // what it gave.
    using EnableFunction = void (*)(unsigned);
    using GetIntegerFunction = void (*)(unsigned, int*);
    auto enable = reinterpret_cast<EnableFunction>(SDL_GL_GetProcAddress("glEnable"));
    auto getInteger = reinterpret_cast<GetIntegerFunction>(SDL_GL_GetProcAddress("glGetIntegerv"));
    constexpr unsigned kMultisample = 0x809D;
    constexpr unsigned kSamples = 0x80A9;
    if (enable != nullptr && getInteger != nullptr)
    {
        enable(kMultisample);
        getInteger(kSamples, &actualSamples);
    }

    // The record is made only after the last step that can fail, so the error returns above have
    // nothing to unregister.
    GLContextRecord* record = new GLContextRecord{window, context};
    GetGLContexts().insert(record);
    SetCurrentGLContext(record);
    return record;
}

bool IsGLContextCurrent(const GLContextRecord& record)
{
    // Without the null test, a record with no context would count as current whenever SDL has none
    // current, since both sides would be null.
    return record.context != nullptr && SDL_GL_GetCurrentContext() == record.context;
}
