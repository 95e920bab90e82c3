// Native pointers in these classes are written and read by the engine only.
#pragma warning disable 169, 414, 649

using System;
using System.Runtime.InteropServices;

// Classes the engine creates or fills for scripts: physics and network
// records, GUI state and animation data.
// Their members grow with the script bindings.
namespace KorvaEngine
{
    // Base of native objects shared by reference count (not engine objects).
    public partial class RefCounted
    {
        IntPtr m_Ptr;

        // Gives back the reference the engine handed this wrapper.
        ~RefCounted()
        {
            Internal_ReleaseRefCounted();
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct RaycastHit
    {
        public Vector3 m_Point;
        public Vector3 m_Normal;
        public int m_FaceID;
        public float m_Distance;
        public Vector2 m_UV;
        public Collider m_Collider;
    }



    public class ControllerColliderHit
    {
        public Collider m_Controller;
        public Collider m_Collider;
        public Vector3 m_Point;
        public Vector3 m_Normal;
        public Vector3 m_MoveDirection;
        public float m_MoveLength;
        public bool m_Push;

        public Collider collider { get { return m_Collider; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 moveDirection { get { return m_MoveDirection; } }
        public float moveLength { get { return m_MoveLength; } }
        // Set by a handler to have the controller push the body it met.
        public bool push { get { return m_Push; } set { m_Push = value; } }
    }

    public class ControllerControllerHit
    {
        public Collider m_Controller;
        public Collider m_Other;
    }

    public sealed partial class AnimationState : RefCounted
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationEvent
    {
        IntPtr m_Ptr;
        // 1 for an event a script constructed, 0 for one handed to a callback.
        int m_Source;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkPlayer
    {
        public int index;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkViewID
    {
        public int a, b, c;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkMessageInfo
    {
        public double m_TimeStamp;
        public NetworkPlayer m_Sender;
        public NetworkViewID m_ViewID;
    }

    public sealed class HostData
    {
        public int m_Nat;
        public string m_GameType;
        public string m_GameName;
        public int m_ConnectedPlayers;
        public int m_PlayerLimit;
        public string[] m_IP;
        public int m_Port;
        public int m_PasswordProtected;
        public string m_Comment;

        public bool useNat { get { return m_Nat != 0; } set { m_Nat = value ? 1 : 0; } }
        public string gameType { get { return m_GameType; } set { m_GameType = value; } }
        public string gameName { get { return m_GameName; } set { m_GameName = value; } }
        public int connectedPlayers { get { return m_ConnectedPlayers; } set { m_ConnectedPlayers = value; } }
        public int playerLimit { get { return m_PlayerLimit; } set { m_PlayerLimit = value; } }
        public string[] ip { get { return m_IP; } set { m_IP = value; } }
        public int port { get { return m_Port; } set { m_Port = value; } }
        public bool passwordProtected { get { return m_PasswordProtected != 0; } set { m_PasswordProtected = value ? 1 : 0; } }
        public string comment { get { return m_Comment; } set { m_Comment = value; } }
    }

    public sealed partial class BitStream
    {
        IntPtr m_Ptr;
    }

    // The GUI's list of keyboard-control ids, which lives in the engine.
    public sealed class IDList
    {
        IntPtr m_Ptr;

        public IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
        }

        internal IntPtr pointer { get { return m_Ptr; } }

        // The layout records of the script that last began a GUI pass with
        // this list, so its next pass need not look them up by its id.
        internal object layoutCache;
        internal int layoutCacheOwner;
    }

    // The render queues before which the engine calls the "OnRenderObject"
    // it marks, one call per queue.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class RenderBeforeQueues : Attribute
    {
        public int[] m_Queues;

        public RenderBeforeQueues(params int[] queues)
        {
            m_Queues = queues;
        }
    }

    // Joint and wheel records, copied field for field to and from the engine.

    [StructLayout(LayoutKind.Sequential)]
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointLimits
    {
        public float min;
        public float minBounce;
        public float minHardness;
        public float max;
        public float maxBounce;
        public float maxHardness;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct SoftJointLimit
    {
        public float limit;
        public float bouncyness;
        public float spring;
        public float damper;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointDrive
    {
        public int mode;
        public float positionSpring;
        public float positionDamper;
        public float maximumForce;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct WheelFrictionCurve
    {
        public float extremumSlip;
        public float extremumValue;
        public float asymptoteSlip;
        public float asymptoteValue;
        public float stiffnessFactor;
    }


    // One lightmap of the level as scripts hand it over.
    public sealed partial class LightmapPack
    {
        Texture2D m_Lightmap;

        public Texture2D lightmap { get { return m_Lightmap; } set { m_Lightmap = value; } }
    }
}
