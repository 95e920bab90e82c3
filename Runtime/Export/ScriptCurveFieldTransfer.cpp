/*
 * Moves a script's curve field through each kind of transfer by handing its native curve to that
 * transfer. Every virtual overload forwards to one template, which works on the wrapper's live
 * curve or, when there is none, on a temporary empty one.
 */
#include "Runtime/Export/ScriptCurveFieldTransfer.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Export/ScriptAnimationCurve.h"
#include "Runtime/Mono/ScriptCurveFieldHost.h"
#include "Runtime/Serialize/SerializedClass.h"

#include <memory>
#include <utility>

namespace
{
class ScriptCurveFieldTransfer final : public ScriptCurveFieldHost
{
public:
#define KORVA_OVERRIDE_CURVE_FIELD_TRANSFER(Kind, ...)                                                                 \
    void TransferCurve(MonoObject* curve, const char* name, FieldMetaFlags flags, Kind& transfer) override             \
    {                                                                                                                  \
        Transfer(curve, name, flags, transfer);                                                                        \
    }
    KORVA_FOR_EACH_TRANSFER_KIND(KORVA_OVERRIDE_CURVE_FIELD_TRANSFER)
#undef KORVA_OVERRIDE_CURVE_FIELD_TRANSFER

private:
    template <class TransferFunction>
    static void Transfer(MonoObject* curve, const char* name, FieldMetaFlags flags, TransferFunction& transfer)
    {
        {
            // The inner block ends this access before a new curve may be attached to the same
            // wrapper below.
            const ScriptCurveAccess access(curve);
            if (access.Get() != nullptr)
            {
                transfer.Transfer(*access.Get(), name, flags);
                return;
            }
        }
        // No keys of its own (its finaliser ran, or the registry was full):
        // it moves as an empty curve, and reading gives it the keys read.
        AnimationCurve<float> keys;
        transfer.Transfer(keys, name, flags);
        // Only reading attaches a curve; writing leaves a wrapper without one as it was.
        if constexpr (TransferFunction::IsReading())
        {
            // With a null wrapper the field has still been transferred under its name, but the
            // keys read are dropped.
            if (curve != nullptr)
                AttachScriptCurve(curve, std::make_unique<AnimationCurve<float>>(std::move(keys)));
        }
    }
};
} // namespace

ScriptCurveFieldHost& GetScriptCurveFieldTransfer()
{
    static ScriptCurveFieldTransfer s_Transfer;
    return s_Transfer;
}
