/*
 * Logs refused arguments out of line, so the inline checks' header needs no logging include.
 */
#include "Backends/Physics/PhysicsValidation.h"

#include "Runtime/Utilities/LogAssert.h"

void ReportInvalidPhysicsParameter(const char* operation)
{
    ErrorString(FormatString("%s: Invalid parameter because it was infinity or nan.", operation));
}
