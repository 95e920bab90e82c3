/*
 * Copies particles, colour keys and UV rectangles between managed arrays and the native emitter,
 * animator and renderer, and passes scripts' emit calls on. A getter needs both its component and
 * the managed class of the elements, and answers null if either is missing. What it returns is
 * built from the native data, so a script's edits reach the component only when the array is
 * assigned back. A setter checks the array's length first, then hands the component a pointer
 * straight into the managed data.
 */
#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptExceptions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <limits>
#include <vector>

// The particle components' bindings that copy arrays: the managed Particle,
// Color and Rect records have the engine's layout, so the arrays are read
// and written in place.

namespace
{
// Takes a pointer to member so that one null check on the script manager serves the particle,
// color and rect classes alike.
MonoClass* CommonClass(MonoClass* CommonScriptingClasses::*member)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().*member : nullptr;
}
} // namespace

namespace ScriptBindings
{
MonoArray* ParticleEmitter_get_particles(MonoObject* self)
{
    ParticleEmitter* emitter = GetWrappedObjectChecked<ParticleEmitter>(self);
    MonoClass* particleClass = CommonClass(&CommonScriptingClasses::particle);
    if (emitter == nullptr || particleClass == nullptr)
        return nullptr;
    // The buffer has to hold as many records as GetParticles is told to copy, so both take their
    // size from GetParticleCount, and nothing in between changes the emitter.
    std::vector<ScriptParticle> particles(static_cast<size_t>(emitter->GetParticleCount()));
    emitter->GetParticles(particles.data(), 0, emitter->GetParticleCount());
    return NewManagedArrayFromData(particles.empty() ? nullptr : particles.data(), particles.size(), particleClass);
}

void ParticleEmitter_set_particles(MonoObject* self, MonoArray* value)
{
    ParticleEmitter* emitter = GetWrappedObjectChecked<ParticleEmitter>(self);
    if (emitter == nullptr)
        return;
    // The length stays a size_t until it has been compared with the limit, since a cast to int
    // first could wrap. An array over the limit is passed on as kMaxParticleCount + 1, which is
    // just enough for the emitter to see that it is too long.
    const size_t count = GetManagedArrayLength(value);
    // Longer arrays are cut to the limit, with its error, by the emitter.
    const int clamped = count > size_t{kMaxParticleCount} ? kMaxParticleCount + 1 : static_cast<int>(count);
    emitter->SetParticles(count != 0 ? GetManagedArrayData<ScriptParticle>(value) : nullptr, clamped);
}

void ParticleEmitter_Emit2(MonoObject* self, int count)
{
    ParticleEmitter* emitter = GetWrappedObjectChecked<ParticleEmitter>(self);
    if (emitter == nullptr)
        return;
    // A slip like Emit(n - k) must not turn into the largest burst there is.
    if (count < 0)
    {
        ErrorStringObject(FormatString("ParticleEmitter.Emit(%d): a negative count emits nothing", count), emitter);
        return;
    }
    emitter->ResetEmitterPosition();
    // The count is zero or more here, so the cast keeps its value; without the check above, -2
    // would become 4294967294.
    emitter->Emit(static_cast<uint32_t>(count));
}

void ParticleEmitter_Emit3(MonoObject* self, Vector3f pos, Vector3f velocity, float size, float energy, ColorRGBA color)
{
    // The script's float colour is packed into a ColorRGBA32 here, so the emitter receives the
    // reduced form.
    if (ParticleEmitter* emitter = GetWrappedObjectChecked<ParticleEmitter>(self))
        emitter->EmitOne(pos, velocity, size, energy, ColorRGBA32::FromColorRGBA(color));
}

MonoArray* ParticleAnimator_get_colorAnimation(MonoObject* self)
{
    ParticleAnimator* animator = GetWrappedObjectChecked<ParticleAnimator>(self);
    MonoClass* colorClass = CommonClass(&CommonScriptingClasses::color);
    if (animator == nullptr || colorClass == nullptr)
        return nullptr;
    ColorRGBA colors[ParticleAnimator::kColorKeyCount];
    animator->GetColorAnimation(colors);
    return NewManagedArrayFromData(colors, ParticleAnimator::kColorKeyCount, colorClass);
}

void ParticleAnimator_set_colorAnimation(MonoObject* self, MonoArray* value)
{
    // The array is judged before the animator is looked for.
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    // SetColorAnimation gets a pointer and no count, so the length must be exactly kColorKeyCount
    // before the array's data may be handed over. The message spells the number out and has to
    // change along with the constant.
    if (GetManagedArrayLength(value) != ParticleAnimator::kColorKeyCount)
    {
        RaiseKorvaException(" Array needs to contain exactly 5 Colors for colorAnimation.");
        return;
    }
    if (ParticleAnimator* animator = GetWrappedObjectChecked<ParticleAnimator>(self))
        animator->SetColorAnimation(GetManagedArrayData<ColorRGBA>(value));
}

MonoArray* ParticleRenderer_get_uvTiles(MonoObject* self)
{
    ParticleRenderer* renderer = GetWrappedObjectChecked<ParticleRenderer>(self);
    MonoClass* rectClass = CommonClass(&CommonScriptingClasses::rect);
    if (renderer == nullptr || rectClass == nullptr)
        return nullptr;
    const std::vector<Rectf>& tiles = renderer->GetUVTiles();
    return NewManagedArrayFromData(tiles.data(), tiles.size(), rectClass);
}

// Unlike the colorAnimation setter, this one looks for the renderer first, so a null array raises
// its exception only when the renderer was found. An empty array is valid and is passed on as null
// with a count of 0.
void ParticleRenderer_set_uvTiles(MonoObject* self, MonoArray* value)
{
    ParticleRenderer* renderer = GetWrappedObjectChecked<ParticleRenderer>(self);
    if (renderer == nullptr)
        return;
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    // SetUVTiles counts in int, so the length is capped at the largest int before the cast below.
    const size_t count = std::min(GetManagedArrayLength(value), size_t{std::numeric_limits<int>::max()});
    renderer->SetUVTiles(count != 0 ? GetManagedArrayData<Rectf>(value) : nullptr, int(count));
}
} // namespace ScriptBindings
