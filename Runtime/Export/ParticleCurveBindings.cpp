#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Export/ScriptAnimationCurve.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"

// The particle renderer's size and rotation curves as scripts see them: a
// read hands out a new curve object holding a copy; an assignment copies the
// script's curve in, and null leaves an empty curve.

namespace
{
using CurveGetter = const AnimationCurve<float>& (ParticleRenderer::*)() const;
using CurveSetter = void (ParticleRenderer::*)(const AnimationCurve<float>&);

MonoObject* GetCurve(MonoObject* self, CurveGetter getter)
{
    ParticleRenderer* renderer = GetWrappedObjectChecked<ParticleRenderer>(self);
    return renderer != nullptr ? CurveToScriptAnimationCurve((renderer->*getter)()) : nullptr;
}

void SetCurve(MonoObject* self, MonoObject* value, CurveSetter setter)
{
    // The script's curve is read before the renderer is looked for.
    if (value == nullptr)
    {
        const AnimationCurve<float> empty;
        if (ParticleRenderer* renderer = GetWrappedObjectChecked<ParticleRenderer>(self))
            (renderer->*setter)(empty);
        return;
    }
    const ScriptCurveAccess curve(value);
    if (curve.Get() == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    if (ParticleRenderer* renderer = GetWrappedObjectChecked<ParticleRenderer>(self))
        (renderer->*setter)(*curve.Get());
}
} // namespace

namespace ScriptBindings
{
MonoObject* ParticleRenderer_get_widthCurve(MonoObject* self)
{
    return GetCurve(self, &ParticleRenderer::GetWidthCurve);
}

void ParticleRenderer_set_widthCurve(MonoObject* self, MonoObject* value)
{
    SetCurve(self, value, &ParticleRenderer::SetWidthCurve);
}

MonoObject* ParticleRenderer_get_heightCurve(MonoObject* self)
{
    return GetCurve(self, &ParticleRenderer::GetHeightCurve);
}

void ParticleRenderer_set_heightCurve(MonoObject* self, MonoObject* value)
{
    SetCurve(self, value, &ParticleRenderer::SetHeightCurve);
}

MonoObject* ParticleRenderer_get_rotationCurve(MonoObject* self)
{
    return GetCurve(self, &ParticleRenderer::GetRotationCurve);
}

void ParticleRenderer_set_rotationCurve(MonoObject* self, MonoObject* value)
{
    SetCurve(self, value, &ParticleRenderer::SetRotationCurve);
}
} // namespace ScriptBindings
