#pragma once

#include "Runtime/Objects/TransferKinds.h"
#include "Runtime/Serialize/TransferFlags.h"

struct MonoObject;

// The keys behind a script's AnimationCurve field. A managed AnimationCurve
// owns a float curve of the animation system, which builds on the scripting
// host, so the script-field transfer hands each curve field to this host.
//
// TransferCurve moves the keys that curve (a managed AnimationCurve) owns as
// the field name, a node of type "AnimationCurve" with flags. A null curve,
// or one whose keys are gone, moves as an empty curve, and a reader gives
// such an object new keys. Main thread only.
class ScriptCurveFieldHost
{
public:
    virtual ~ScriptCurveFieldHost() = default;

#define KORVA_DECLARE_CURVE_FIELD_TRANSFER(Kind, ...)                                                                  \
    virtual void TransferCurve(MonoObject* curve, const char* name, FieldMetaFlags flags, Kind& transfer) = 0;
    KORVA_FOR_EACH_TRANSFER_KIND(KORVA_DECLARE_CURVE_FIELD_TRANSFER)
#undef KORVA_DECLARE_CURVE_FIELD_TRANSFER
};

// The engine's wiring installs the animation side's. Without it a curve
// field still gets its object, but its keys are neither stored nor read.
ScriptCurveFieldHost* GetScriptCurveFieldHost();
void SetScriptCurveFieldHost(ScriptCurveFieldHost* host);
