#pragma once

#include "Runtime/GameCode/Behaviour.h"

// The GUI layer, which is not built yet, for programs that test rules naming
// it (a layer requires a camera) without the camera library: its base is a
// stand-in of the render layer base as well, so a program that links the
// camera library, where the real base lives, must not link these.
namespace StandIn
{
class RenderLayer : public Behaviour
{
    KORVA_CLASS(RenderLayer, Behaviour)
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class GUILayer : public RenderLayer
{
    KORVA_CLASS(GUILayer, RenderLayer)
};
} // namespace StandIn
