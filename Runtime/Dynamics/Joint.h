#pragma once

#include "Backends/Physics/PhysicsJointTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/JointRecords.h"
#include "Runtime/Objects/PPtr.h"

#include <limits>

class Rigidbody;
class Transform;

// The base of the joint components: ties the Rigidbody of its game object to
// a connected Rigidbody, or to the world when there is none, through one
// joint of the rigid-body layer in the main scene. It holds the anchor and
// axis in the local space of its transform, the break limits, and the two
// joint frames the layer needs; each kind of joint fills the rest of the
// descriptor. A live joint is updated in place while it is simulating and
// both bodies keep their actors, else released and made again with fresh
// frames. The layer's joint exists while the game object is active and the
// layer accepted the descriptor. Main thread only, never during a step.
class Joint : public Component
{
    KORVA_SERIALIZED_CLASS(Joint, Component)
public:
    // Parts of the frames ComputeLocalFrames writes.
    enum FrameParts
    {
        kFrameAxes = 1,
        kFrameAnchors = 2,
        kFrameAll = 3,
    };

    ~Joint() override;

    void AfterLoad(AfterLoadMode mode) override;
    void ResetToDefaults() override;
    void Activate(ActivationMode mode) override;
    void Deactivate(ActivationMode mode) override;

    // Each kind's creation: the descriptor of its kind, the common part,
    // then an update of the live joint or a new one.
    virtual void Create() = 0;

    PhysicsJointHandle GetLiveJoint() const { return m_Joint; }
    // The layer released the joint when it broke.
    void ForgetBrokenJoint() { m_Joint = {}; }

    InstanceID GetConnectedBody() const { return m_ConnectedBody.GetInstanceID(); }
    // 0 for none: the world. Creation runs again whenever the game object is
    // active, even for the same body.
    void SetConnectedBody(InstanceID body);
    const Vector3f& GetAnchor() const { return m_Anchor; }
    virtual void SetAnchor(const Vector3f& anchor);
    const Vector3f& GetAxis() const { return m_Axis; }
    virtual void SetAxis(const Vector3f& axis);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);

    // The joint point and the two directions of the frame in world space.
    virtual void GetWorldFrame(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal);
    // Index 0 of the descriptor's frames is this body's, index 1 the
    // connected body's (world directions and the world anchor without one).
    void ComputeLocalFrames(PhysicsJointDesc& desc, int parts);

protected:
    // Stored pieces each kind places in its own order.
    template <class TransferFunction> void TransferAnchor(TransferFunction& transfer)
    {
        transfer.Transfer(m_Anchor, "m_Anchor", kFieldFlagSetting);
    }
    template <class TransferFunction> void TransferAxis(TransferFunction& transfer)
    {
        transfer.Transfer(m_Axis, "m_Axis", kFieldFlagSetting);
    }
    template <class TransferFunction> void TransferBreakLimits(TransferFunction& transfer)
    {
        transfer.Transfer(m_BreakForce, "m_BreakForce");
        transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    }

    // True for a record that is finite; a record that is not is refused
    // with an error, and the setter keeps what it had.
    template <class Record> bool AcceptRecord(const Record& record)
    {
        if (IsFiniteRecord(record))
            return true;
        ReportNonFiniteSetting();
        return false;
    }

    // A layer to create in and a transform to take the frames from.
    bool IsReadyToCreate() const;
    bool HasSimulatingJoint() const;
    // The live joint's descriptor while it simulates, else the layer's
    // defaults for the kind.
    PhysicsJointDesc StartDescriptor(PhysicsJointKind kind) const;
    // The common part: break limits, this component as user data, both
    // bodies in the main scene at their transforms' poses, a release of a
    // live joint whose bodies changed, fresh frames for a new joint.
    void Create(PhysicsJointDesc& desc, bool actorsSwapped);
    // Hands the finished descriptor to the live joint, or makes one.
    void FinishCreation(const PhysicsJointDesc& desc);
    void ReleaseJoint();
    // The frames of a live joint after the anchor or the axis changed.
    virtual void UpdateLiveFrames(int parts);
    // True when the connected body is the descriptor's first actor: frames
    // computed for this joint then go to the other index.
    virtual bool SwapsActors() const { return false; }
    Rigidbody* FindConnectedBody() const;
    // The axis, or (1, 0, 0) in place of one too short to give a direction.
    Vector3f GetUsableAxis() const;
    Transform* GetTransform() const;

private:
    void ReportNonFiniteSetting();
    // Both limits to a live joint, as the layer takes them.
    void ApplyBreakLimits();

    PhysicsJointHandle m_Joint;
    Vector3f m_Anchor{0.0f, 0.0f, 0.0f};
    Vector3f m_Axis{1.0f, 0.0f, 0.0f};
    bool m_FramesComputed = false;
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
    PPtr<Rigidbody> m_ConnectedBody;
};
