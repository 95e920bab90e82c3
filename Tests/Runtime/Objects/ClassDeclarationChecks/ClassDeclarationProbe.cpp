// A small engine class with at most one declaration mistake, chosen by the
// macro the build check defines. Without one it builds and runs like any
// class; each mistake must stop the build (see CMakeLists.txt beside it).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"

class Probe : public Component
{
#if defined(KORVA_PROBE_WRONG_DIRECT_BASE)
    // Component derives from EditorExtension, which is named here instead.
    KORVA_CLASS(Probe, EditorExtension, 1900)
#else
    KORVA_CLASS(Probe, Component, 1900)
#endif
};

#if defined(KORVA_PROBE_TABLE_BASE_DIFFERS)
// The class table makes Camera a Behaviour.
class Camera : public Component
{
    KORVA_CLASS(Camera, Component)
};
#elif defined(KORVA_PROBE_TABLE_CLASS_GIVES_ID)
class Material : public NamedObject
{
    KORVA_CLASS(Material, NamedObject, 21)
};
#elif defined(KORVA_PROBE_TEST_CLASS_GIVES_NO_ID)
class Wobbler : public Component
{
    KORVA_CLASS(Wobbler, Component)
};
#elif defined(KORVA_PROBE_TEST_ID_IN_TABLE_RANGE)
class Wobbler : public Component
{
    KORVA_CLASS(Wobbler, Component, 10)
};
#endif

#if defined(KORVA_PROBE_CONCRETE_CLASS_IMPLEMENTED_ABSTRACT) || defined(KORVA_PROBE_ABSTRACT_CLASS_IMPLEMENTED_CONCRETE)
// The class table makes Material concrete and Renderer abstract.
class Material : public NamedObject
{
    KORVA_CLASS(Material, NamedObject)
};
class Renderer : public Component
{
    KORVA_CLASS(Renderer, Component)
};
#endif
#if defined(KORVA_PROBE_CONCRETE_CLASS_IMPLEMENTED_ABSTRACT)
KORVA_IMPLEMENT_ABSTRACT_CLASS(Material);
#elif defined(KORVA_PROBE_ABSTRACT_CLASS_IMPLEMENTED_CONCRETE)
KORVA_IMPLEMENT_CLASS(Renderer);
#endif

#if !defined(KORVA_PROBE_MISSING_IMPLEMENT_LINE)
KORVA_IMPLEMENT_CLASS(Probe);
#endif

int main()
{
    Probe probe(kCreateObjectUnregistered);
    return probe.QueryClassID() == 1900 ? 0 : 1;
}
