#include "Runtime/BaseClasses/TextAsset.h"

#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(TextAsset);

// The stored order is the content first, then the path, although memory
// holds them the other way round.
template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kFieldFlagHidden);
    transfer.Transfer(m_PathName, "m_PathName", kFieldFlagHidden);
}
KORVA_IMPLEMENT_TRANSFER(TextAsset);

bool TextAsset::SetScriptText(std::string_view text)
{
    m_Script = text;
    SetDirty();
    return true;
}

std::string TextAsset::GetCustomName() const
{
    return std::string();
}
