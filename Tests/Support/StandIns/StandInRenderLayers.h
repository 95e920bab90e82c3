#pragma once

#include "Runtime/GameCode/Behaviour.h"

// The GUI layer for programs that test rules naming it (a layer requires a
// camera) without the camera library, where the real one lives: its base is
// a stand-in of the render layer base as well, so a program that links the
// camera library must not link these.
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
