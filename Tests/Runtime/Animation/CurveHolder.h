#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"

// A test-only asset with one curve of each value type, to carry curves
// through the transfer kinds and serialized files.
class CurveHolder : public NamedObject
{
    KORVA_SERIALIZED_CLASS(CurveHolder, NamedObject, 1970)
public:
    AnimationCurve<float> floatCurve;
    AnimationCurve<Vector3f> vectorCurve;
    AnimationCurve<Quaternionf> rotationCurve;
};

// A test-only component holding the curves of a particle renderer under
// their stored names and order.
class ParticleCurveHolder : public NamedObject
{
    KORVA_SERIALIZED_CLASS(ParticleCurveHolder, NamedObject, 1971)
public:
    AnimationCurve<float> heightCurve;
    AnimationCurve<float> widthCurve;
    AnimationCurve<float> rotationCurve;
};
