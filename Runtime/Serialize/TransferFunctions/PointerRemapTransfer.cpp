#include "Runtime/Serialize/TransferFunctions/PointerRemapTransfer.h"

PointerRemapTransfer::PointerRemapTransfer(uint32_t options)
    : TransferKind(options)
    , m_FlagStack(1, 0u)
{
}

void PointerRemapTransfer::EnterFieldFlags(uint32_t flags)
{
    m_FlagStack.push_back(flags | m_FlagStack.back());
    m_CurrentFlags = m_FlagStack.back();
}

void PointerRemapTransfer::LeaveFieldFlags()
{
    // The bottom entry stays: unmatched leaves must not empty the stack.
    if (m_FlagStack.size() > 1)
        m_FlagStack.pop_back();
    m_CurrentFlags = m_FlagStack.back();
}
