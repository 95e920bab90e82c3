/*
 * Logs reported errors and keeps one shared flag that stays set until ClearMirolexError resets it,
 * however many reports follow.
 */
#include "Runtime/GfxDevice/MirolexErrors.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool s_MirolexError = false;
} // namespace

void ReportMirolexError(const std::string& message, int /*line*/, int /*mode*/)
{
    ErrorString("Mirolex error: " + message);
    s_MirolexError = true;
}

bool HasMirolexError()
{
    return s_MirolexError;
}

void ClearMirolexError()
{
    s_MirolexError = false;
}
