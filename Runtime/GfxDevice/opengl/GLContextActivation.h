#pragma once

struct GLContextRecord;

enum GLContextActivationFlags
{
    // Switch contexts only: leave the device's bindings and caches alone.
    kGLActivateContextOnly = 1,
};

// The one way to switch OpenGL contexts while the device exists: the device
// releases what it has bound in the old context, the record's context is made
// current (a failure is logged and leaves the previous one current), and the
// device's caches are reset, since they described the old context.
void ActivateGraphicsContext(const GLContextRecord& record, int flags = 0);

// Activates the master context; logs when there is none.
void ActivateMainGraphicsContext();
// Activates the current context record, when there is one.
void ActivateCurrentGLContext();

// When a context other than the master is current: finishes its work, makes
// the master current and destroys the former current context. The master is
// the current record afterwards. Used before the player window is recreated.
void RestoreMainGraphicsContext();

// Destroys a window or render-texture context and nulls the reference. The
// master is refused with a logged message; when the record is current the
// master becomes current.
void DestroyGLContext(GLContextRecord*& record);
