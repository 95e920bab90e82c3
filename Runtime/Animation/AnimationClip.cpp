/*
 * Keeps the curves and events of one animation and tells the animation states linked to it when
 * they change. SetCurve sorts a request into one of four curve lists, and each edit of curves or
 * events that takes effect ends in Changed, which calls a function shared by all clips and then
 * marks the clip dirty. Loading notifies without dirtying, and the destructor notifies with null
 * in place of the clip. Events are sorted on reading and stay sorted through AddEvent, which the
 * range queries rely on.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

KORVA_IMPLEMENT_CLASS(AnimationClip);

namespace
{
// One pointer serves every clip. While it is null, edits and destruction go ahead without telling
// anybody.
AnimationClip::ChangedFunction g_ChangedFunction = nullptr;

// Times that are not a number sort last, so the order stays a strict one
// whatever a file holds.
float SortableTime(float time)
{
    return std::isnan(time) ? std::numeric_limits<float>::infinity() : time;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of text, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// 0 .. 3 for a property ending in x, y, z or w; -1 otherwise.
int ComponentOfProperty(std::string_view property)
{
    // back() may not be called on an empty view.
    if (property.empty())
        return -1;
    switch (property.back())
    {
    case 'x':
        return 0;
    case 'y':
        return 1;
    case 'z':
        return 2;
    case 'w':
        return 3;
    default:
        return -1;
    }
}

// Stretches the running range over one more curve. An empty curve reports (+infinity, -infinity),
// which std::min and std::max pass over, so it needs no test here.
template <class Curve> void WidenRange(CurveTimeRange& range, const Curve& curve, bool wrapped)
{
    const CurveTimeRange own = wrapped ? curve.GetWrappedRange() : curve.GetRange();
    range.start = std::min(range.start, own.start);
    range.end = std::max(range.end, own.end);
}

CurveTimeRange RangeOf(const AnimationClip& clip, bool wrapped)
{
    // Starts inside out so that the first real times replace both ends: keys at 1 and 3 give
    // min(+infinity, 1) = 1 and max(-infinity, 3) = 3.
    CurveTimeRange range{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const AnimationClip::QuaternionCurve& entry : clip.GetRotationCurves())
        WidenRange(range, entry.curve, wrapped);
    for (const AnimationClip::Vector3Curve& entry : clip.GetPositionCurves())
        WidenRange(range, entry.curve, wrapped);
    for (const AnimationClip::Vector3Curve& entry : clip.GetScaleCurves())
        WidenRange(range, entry.curve, wrapped);
    for (const AnimationClip::FloatCurve& entry : clip.GetFloatCurves())
        WidenRange(range, entry.curve, wrapped);
    const std::vector<AnimationEvent>& events = clip.GetEvents();
    if (!events.empty())
    {
        // The events are in time order, so the two ends of the list are enough.
        range.start = std::min(range.start, events.front().time);
        range.end = std::max(range.end, events.back().time);
    }
    return range;
}

template <class Curve> void CropCurve(Curve& curve, int firstFrame, int lastFrame, float rate)
{
    curve.Crop(firstFrame, lastFrame, rate);
    // With the old modes a repeating or mirrored curve would go on cycling outside the cut. The
    // modes are set even when Crop leaves the keys alone because the rate is unusable.
    curve.SetPreInfinity(kCurveInfinityClamp);
    curve.SetPostInfinity(kCurveInfinityClamp);
}
} // namespace

// The curve lists come before the sample rate in the stored order.
template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    // These calls fix the order and the names of the stored fields, so moving or renaming one
    // changes the format.
    transfer.Transfer(m_RotationCurves, "m_RotationCurves", kFieldFlagHidden);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kFieldFlagHidden);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kFieldFlagHidden);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kFieldFlagHidden);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_Events, "m_Events", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReading())
    {
        // Playback walks the events in time order; a file may hold them in
        // any order, and equal times keep the stored one.
        std::stable_sort(m_Events.begin(), m_Events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b)
                         { return SortableTime(a.time) < SortableTime(b.time); });
    }
}
KORVA_IMPLEMENT_TRANSFER(AnimationClip);

void AnimationClip::SetChangedFunction(ChangedFunction function)
{
    g_ChangedFunction = function;
}

AnimationClip::~AnimationClip()
{
    // The users are told while they are still linked, because the list is how the function reaches
    // them. Clearing it first would leave them holding a clip that is gone.
    if (g_ChangedFunction != nullptr)
        g_ChangedFunction(nullptr, m_Users, kNoInsertedEvent);
    m_Users.Clear();
}

void AnimationClip::AfterLoad(AfterLoadMode mode)
{
    // The base class finishes loading before any user looks at the clip. NotifyUsers is used
    // instead of Changed because reading a clip is not an edit.
    Super::AfterLoad(mode);
    NotifyUsers();
}

void AnimationClip::NotifyUsers(int32_t insertedEvent)
{
    if (g_ChangedFunction != nullptr)
        g_ChangedFunction(this, m_Users, insertedEvent);
}

void AnimationClip::Changed(int32_t insertedEvent)
{
    NotifyUsers(insertedEvent);
    SetDirty();
}

void AnimationClip::SetSampleRate(float rate)
{
    // Users are not told about a new rate; the clip is only marked dirty.
    m_SampleRate = rate;
    SetDirty();
}

CurveTimeRange AnimationClip::GetRange() const
{
    return RangeOf(*this, false);
}

CurveTimeRange AnimationClip::GetWrappedRange() const
{
    return RangeOf(*this, true);
}

void AnimationClip::SetCurve(std::string_view path, ClassID classID, InstanceID script, std::string_view property,
                             const AnimationCurve<float>* curve)
{
    int transformProperty = -1;
    if (classID == ClassIDs::kTransform)
    {
        // A prefix test, so "m_LocalPosition.x" and plain "m_LocalPosition" both pick entry 1. The
        // index is used by the switch below, whose cases must keep the order of
        // kTransformProperties.
        for (int i = 0; i < 3; ++i)
        {
            if (StartsWith(property, kTransformProperties[i].storedName) ||
                StartsWith(property, kTransformProperties[i].scriptName))
                transformProperty = i;
        }
    }
    bool changed;
    switch (transformProperty)
    {
    case 0:
        changed = SetTransformCurve(m_RotationCurves, kTransformProperties[0], path, property, curve);
        break;
    case 1:
        changed = SetTransformCurve(m_PositionCurves, kTransformProperties[1], path, property, curve);
        break;
    case 2:
        changed = SetTransformCurve(m_ScaleCurves, kTransformProperties[2], path, property, curve);
        break;
    // Takes the properties of every other class, and also transform properties that match none of
    // the three names.
    default:
        changed = SetFloatCurve(path, classID, script, property, curve);
        break;
    }
    if (changed)
        Changed();
}

template <class CurveList>
bool AnimationClip::SetTransformCurve(CurveList& curves, const TransformProperty& kind, std::string_view path,
                                      std::string_view property, const AnimationCurve<float>* curve)
{
    // One entry per path holds all components of the property, so x, y and z of a position end up
    // in the same curve.
    auto found = std::find_if(curves.begin(), curves.end(), [&](const auto& entry) { return entry.path == path; });
    if (curve == nullptr)
    {
        // The components share their keys, so a single one cannot be taken out; the name must be
        // the bare property, such as "m_LocalPosition".
        if (property != kind.storedName && property != kind.scriptName)
        {
            ErrorString(std::string("Can't remove individual ") + kind.curveKind + " " + std::string(property) +
                        " you must remove the entire animation curve with " + kind.storedName + ".");
            return false;
        }
        if (found == curves.end())
            return false;
        curves.erase(found);
        return true;
    }

    const int component = ComponentOfProperty(property);
    // "m_LocalPosition.w" gives component 3, which a position with 3 components refuses but a
    // rotation with 4 accepts. A bare name such as "m_LocalScale" ends in no component letter,
    // gives -1 and is refused too.
    if (component < 0 || component >= kind.componentCount)
    {
        ErrorString("Can't assign curve because " + std::string(property) + " is not a valid Transform property.");
        return false;
    }
    if (found == curves.end())
    {
        curves.emplace_back();
        // Growing the vector may move its storage, so the iterator is taken again.
        found = curves.end() - 1;
        found->path = path;
        // Only a new entry takes over the infinity modes; a later component merged into it leaves
        // them as they are.
        found->curve.SetPreInfinity(curve->GetPreInfinity());
        found->curve.SetPostInfinity(curve->GetPostInfinity());
    }
    found->curve.SetComponentCurve(*curve, component);
    return true;
}

bool AnimationClip::SetFloatCurve(std::string_view path, ClassID classID, InstanceID script, std::string_view property,
                                  const AnimationCurve<float>* curve)
{
    // A float curve is identified by all four values together: the same attribute on another path,
    // class or script is a separate curve.
    auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(),
                              [&](const FloatCurve& entry)
                              {
                                  return entry.classID == classID && entry.path == path &&
                                         entry.attribute == property && entry.script.GetInstanceID() == script;
                              });
    if (curve == nullptr)
    {
        if (found == m_FloatCurves.end())
            return false;
        m_FloatCurves.erase(found);
        return true;
    }
    if (found == m_FloatCurves.end())
    {
        m_FloatCurves.emplace_back();
        found = m_FloatCurves.end() - 1;
        found->path = path;
        found->attribute = property;
        found->classID = classID;
        found->script.SetInstanceID(script);
    }
    // The curve is replaced as a whole, unlike a transform curve, where one component is merged
    // into the others.
    found->curve = *curve;
    return true;
}

void AnimationClip::ClearCurves()
{
    // Only the curves go; events and sample rate stay.
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    Changed();
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& entry : m_RotationCurves)
        entry.curve.MakeQuaternionKeysContinuous();
    Changed();
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // Finds the first event that is not earlier. With events at 1, 2 and 2, a new one at 2 goes to
    // index 1, ahead of its equals.
    const auto position = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
                                           [](const AnimationEvent& stored, float time)
                                           { return SortableTime(stored.time) < SortableTime(time); });
    AnimationEvent copy = event;
    // The stored copy must not carry a link to whatever state the caller's event was firing from.
    copy.firingState = nullptr;
    const auto inserted = m_Events.insert(position, copy);
    // The index comes from the iterator insert returned, since position may be invalid after the
    // insertion.
    Changed(static_cast<int32_t>(inserted - m_Events.begin()));
}

void AnimationClip::Crop(int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (lastFrame < firstFrame)
        std::swap(firstFrame, lastFrame);
    // Counts both end frames: 10 .. 20 gives 11. The subtraction is done in 64 bits because two
    // far apart int frames would overflow an int.
    const int frameCount =
        static_cast<int>(std::min<int64_t>(int64_t(lastFrame) - firstFrame + 1, std::numeric_limits<int>::max()));
    for (QuaternionCurve& entry : m_RotationCurves)
    {
        CropCurve(entry.curve, firstFrame, lastFrame, m_SampleRate);
        if (addLoopFrame)
        {
            // Crop has moved the cut to time zero, so the loop key belongs at frameCount: for
            // frames 10 .. 20 the last kept frame is now 10 and the loop closes at 11.
            entry.curve.AddLoopKey(frameCount, m_SampleRate);
            // Must follow AddLoopKey, as it works on whichever key is last.
            entry.curve.MatchLastQuaternionKey();
        }
    }
    auto cropWithLoop = [&](auto& curve)
    {
        CropCurve(curve, firstFrame, lastFrame, m_SampleRate);
        if (addLoopFrame)
            curve.AddLoopKey(frameCount, m_SampleRate);
    };
    for (Vector3Curve& entry : m_PositionCurves)
        cropWithLoop(entry.curve);
    for (Vector3Curve& entry : m_ScaleCurves)
        cropWithLoop(entry.curve);
    for (FloatCurve& entry : m_FloatCurves)
        cropWithLoop(entry.curve);
    Changed();
}
