#pragma once

#include <set>

// OpenGL contexts of the player: a master context in a hidden window, made
// before the graphics device and kept for the whole run so textures and
// programs survive when the player window is recreated, and window contexts
// that share their objects with it. Contexts come from SDL2: a real window
// under X11, or SDL's offscreen driver (EGL) when there is no display.
// Main thread only.

// A context and the window it draws to; both are the platform's objects,
// opaque to engine code.
struct GLContextRecord
{
    void* window = nullptr;
    void* context = nullptr;
};

// Starts SDL's video subsystem and loads the GL driver, once per process;
// false when there is no display and no offscreen driver.
bool StartVideoSystem();

// The pixel format of the next window made: RGBA 8888, 24-bit depth, double
// buffered, with this many samples per pixel (0: no multisampling). A
// window's format is fixed when it is made.
bool SetWindowPixelFormat(int samples);

// Creates the master context in a 32 x 32 hidden window titled
// "KorvaHiddenWindow", stores it as the main context and registers it. False,
// with a logged message, when the window or context cannot be made.
bool CreateMasterGLContext();

// Removes the master from the registry, makes no context current, destroys
// the context and its hidden window and clears the main record.
void DestroyMainGraphicsContext();

GLContextRecord* GetMainGraphicsContext();
void SetMainGraphicsContext(GLContextRecord* record);
// The record whose context is current: the player window's while it exists,
// else the master.
GLContextRecord* GetCurrentGLContext();
void SetCurrentGLContext(GLContextRecord* record);
// Every live context record.
std::set<GLContextRecord*>& GetGLContexts();

struct WindowGLContextOptions
{
    // Share textures, buffers and programs with the master context.
    bool shareWithMaster = true;
    // Wait for the vertical blank when presenting.
    bool syncToVBL = false;
};

// Creates the context of a window made with SetWindowPixelFormat, makes it
// current, registers it and makes it the current record. actualSamples is
// the driver's sample count of the window's format (multisampling is
// enabled). Null, with a reported platform error, when the context cannot
// be made or activated.
GLContextRecord* CreateWindowGLContext(void* window, const WindowGLContextOptions& options, int& actualSamples);

// Deletes the record's context and frees the record; the window stays with
// whoever made it. The caller has removed it from every registry and made
// another context current.
void DeleteGLContextRecord(GLContextRecord* record);

// Makes the record's context current on its window. On failure logs
// "GLContext: failed to activate %x: %s" and leaves the previous context
// current.
bool MakeGLContextCurrent(const GLContextRecord& record);
// Makes no context current.
void ClearCurrentGLContext();

// Shows the back buffer of the record's window.
void SwapGLContextBuffers(const GLContextRecord& record);

// The entry point of that name for the current context, or null.
void* GetGLProcAddress(const char* name);

// The window-system services this layer offers, listed under the extension
// names the capability code asks for (pixel formats with multisampling,
// swap control); space-separated.
const char* GetGLContextExtensionsString();

// True while the record's context is the one current on this thread.
bool IsGLContextCurrent(const GLContextRecord& record);
