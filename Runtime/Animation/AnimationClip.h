#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <string>
#include <string_view>
#include <vector>

class AnimationState;

// The asset of one animation: rotation, position and scale curves of
// transforms named by their path below the animated game object, float
// curves of component fields, a sample rate and events sorted by time.
// The animation states that play a clip are linked into its user list and
// told through the clip-changed function whenever its curves or events
// change, after it loads and when it dies.
class AnimationClip : public NamedObject
{
    KORVA_SERIALIZED_CLASS(AnimationClip, NamedObject)
public:
    using UserList = IntrusiveList<AnimationState>;
    using MonoScriptPPtr = ClassIDPPtr<ClassIDs::kMonoScript>;

    struct QuaternionCurve
    {
        // Empty for the animated game object's own transform.
        std::string path;
        AnimationCurve<Quaternionf> curve;

        static const char* GetTypeString() { return "QuaternionCurve"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(curve, "curve");
            transfer.Transfer(path, "path");
        }
        static constexpr int kMinimumStreamSize = 16;
    };

    struct Vector3Curve
    {
        std::string path;
        AnimationCurve<Vector3f> curve;

        static const char* GetTypeString() { return "Vector3Curve"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(curve, "curve");
            transfer.Transfer(path, "path");
        }
        static constexpr int kMinimumStreamSize = 16;
    };

    // A numeric or boolean field of a component: the field path inside the
    // component of class classID (and of script, for a script component).
    struct FloatCurve
    {
        std::string path;
        std::string attribute;
        ClassID classID = kNoClassID;
        MonoScriptPPtr script;
        AnimationCurve<float> curve;

        static const char* GetTypeString() { return "FloatCurve"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(curve, "curve");
            transfer.Transfer(attribute, "attribute");
            transfer.Transfer(path, "path");
            transfer.TransferWithTypeName(classID, "classID", "int");
            transfer.Transfer(script, "script");
        }
        static constexpr int kMinimumStreamSize = 32;
    };

    // Told with the clip after it loaded or changed, and with null from its
    // destructor so every user lets go before the clip is gone. After
    // AddEvent, insertedEvent is the new event's index (the events from there
    // on moved up by one); otherwise kNoInsertedEvent.
    static constexpr int32_t kNoInsertedEvent = -1;
    using ChangedFunction = void (*)(AnimationClip* clip, UserList& users, int32_t insertedEvent);
    // Installed once by the animation states' class initialisation; null
    // (nobody told) until then.
    static void SetChangedFunction(ChangedFunction function);

    ~AnimationClip() override;
    void AfterLoad(AfterLoadMode mode) override;

    // Frames per second; the clip's frame rate and the unit of Crop.
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate);

    const std::vector<QuaternionCurve>& GetRotationCurves() const { return m_RotationCurves; }
    const std::vector<Vector3Curve>& GetPositionCurves() const { return m_PositionCurves; }
    const std::vector<Vector3Curve>& GetScaleCurves() const { return m_ScaleCurves; }
    const std::vector<FloatCurve>& GetFloatCurves() const { return m_FloatCurves; }
    const std::vector<AnimationEvent>& GetEvents() const { return m_Events; }
    UserList& GetUsers() { return m_Users; }

    // The earliest first key and the latest last key of every curve,
    // widened by the events; (+infinity, -infinity) for an empty clip.
    CurveTimeRange GetRange() const;
    // As GetRange with each curve's wrapped range.
    CurveTimeRange GetWrappedRange() const;

    // Assigns (curve given) or removes (null) the curve of one property.
    // Transform rotation, position and scale properties ("m_LocalPosition.x"
    // or "localPosition.x") go into the component their last letter names;
    // only a whole one is removed. Anything else is a float curve of
    // (path, classID, property, script). Refused requests log an error and
    // change nothing.
    void SetCurve(std::string_view path, ClassID classID, InstanceID script, std::string_view property,
                  const AnimationCurve<float>* curve);
    void ClearCurves();
    void EnsureQuaternionContinuity();
    // Inserted before the events of the same or a later time.
    void AddEvent(const AnimationEvent& event);
    // Keeps frames firstFrame .. lastFrame (either order) of every curve,
    // clamped at both ends, optionally with a key closing the loop.
    void Crop(int firstFrame, int lastFrame, bool addLoopFrame);

    void NotifyUsers(int32_t insertedEvent = kNoInsertedEvent);

private:
    // The three animated properties of a transform, in the order rotation,
    // position, scale.
    struct TransformProperty
    {
        const char* storedName;
        const char* scriptName;
        int componentCount;
        // How its removal error names the curve.
        const char* curveKind;
    };
    static constexpr TransformProperty kTransformProperties[3] = {
        {"m_LocalRotation", "localRotation", 4, "animation rotation curve"},
        {"m_LocalPosition", "localPosition", 3, "position animation curve"},
        {"m_LocalScale", "localScale", 3, "scale animation curve"},
    };

    template <class CurveList>
    bool SetTransformCurve(CurveList& curves, const TransformProperty& kind, std::string_view path,
                           std::string_view property, const AnimationCurve<float>* curve);
    bool SetFloatCurve(std::string_view path, ClassID classID, InstanceID script, std::string_view property,
                       const AnimationCurve<float>* curve);
    void Changed(int32_t insertedEvent = kNoInsertedEvent);

    UserList m_Users;
    float m_SampleRate = 60.0f;
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<AnimationEvent> m_Events;
};
