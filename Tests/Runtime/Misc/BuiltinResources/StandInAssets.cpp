/*
 * Expands the class implementation macro for Font under its StandIn alias.
 */
#include "Tests/Runtime/Misc/BuiltinResources/StandInAssets.h"

namespace StandIn
{
KORVA_IMPLEMENT_CLASS(Font);
} // namespace StandIn
