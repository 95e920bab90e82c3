#include "Tests/Runtime/Misc/BuiltinResources/StandInAssets.h"

namespace StandIn
{
KORVA_IMPLEMENT_CLASS(Texture2D);
KORVA_IMPLEMENT_CLASS(Font);
} // namespace StandIn
