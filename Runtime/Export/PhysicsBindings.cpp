#include "Runtime/Export/PhysicsBindings.h"

#include "Runtime/Utilities/LogAssert.h"

PhysicsForceMode ForceModeFromScript(int mode)
{
    if (mode < 0 || mode > static_cast<int>(PhysicsForceMode::Acceleration))
    {
        ErrorString(FormatString("Unknown force mode %d; a plain force is applied.", mode));
        return PhysicsForceMode::Force;
    }
    return static_cast<PhysicsForceMode>(mode);
}
