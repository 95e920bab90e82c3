#include "Tests/Support/StandIns/StandInRenderLayers.h"

namespace StandIn
{
KORVA_IMPLEMENT_ABSTRACT_CLASS(RenderLayer);
KORVA_IMPLEMENT_CLASS(GUILayer);
} // namespace StandIn
