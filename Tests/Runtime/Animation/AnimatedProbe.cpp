/*
 * Streams three fields by name, so a curve's attribute such as m_Glow can find its field, and
 * counts the load and transform notices it receives, so a test can tell how often the component
 * was told.
 */
#include "Tests/Runtime/Animation/AnimatedProbe.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(AnimatedProbe, &AnimatedProbe::InitClass);

template <class TransferFunction> void AnimatedProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(glow, "m_Glow");
    transfer.Transfer(lit, "m_Lit");
    // Pads after the one-byte bool so the next int starts on a four-byte boundary.
    transfer.AlignTo4();
    transfer.Transfer(count, "m_Count");
}
KORVA_IMPLEMENT_TRANSFER(AnimatedProbe);

void AnimatedProbe::InitClass()
{
    RegisterMessage<&AnimatedProbe::OnTransformChanged>(EngineMessages::kOnTransformChanged);
}

void AnimatedProbe::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    ++afterLoadCalls;
}

void AnimatedProbe::OnTransformChanged(int flags)
{
    ++transformChanges;
    lastChangeFlags = flags;
    if (onTransformChanged)
        onTransformChanged();
}
