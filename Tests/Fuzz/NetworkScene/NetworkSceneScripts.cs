using System;
using System.Collections;
using KorvaEngine;

// The scripts of the network scene fuzzer (NetworkSceneFuzzer.cpp): every
// method touches what it is given, so a value that arrives broken shows.

// On each of the scene's views: calls of every parameter kind.
public class CallTarget : MonoBehaviour
{
    public int seen;

    [RPC]
    void Flag(bool value) { seen += value ? 1 : 2; }

    [RPC]
    void Count(int value) { seen += value; }

    [RPC]
    void Speed(float value) { seen += (int)(value * 0.0f); }

    [RPC]
    void Label(string value) { seen += value == null ? -1 : value.Length; }

    [RPC]
    void Player(NetworkPlayer value) { seen += value.index; }

    [RPC]
    void View(NetworkViewID value) { seen += value.b + (value.isMine ? 1 : 0); }

    [RPC]
    void Place(Vector3 value) { seen += value.x > 0 ? 1 : 0; }

    [RPC]
    void Turn(Quaternion value) { seen += value.w > 0 ? 1 : 0; }

    [RPC]
    void Bytes(byte[] value) { seen += value.Length > 0 ? value[value.Length - 1] : 0; }

    [RPC]
    void Every(bool a, int b, float c, string d, NetworkPlayer e, NetworkViewID f, Vector3 g, Quaternion h, byte[] i,
               NetworkMessageInfo info)
    {
        seen += (a ? 1 : 0) + b + (int)(c * 0.0f) + d.Length + e.index + f.c + (g.y > 0 ? 1 : 0) + (h.z > 0 ? 1 : 0) +
                i.Length + info.sender.index + (int)info.timestamp;
        NetworkView from = info.networkView;
        seen += from == null ? 0 : 1;
    }

    [RPC]
    void Info(NetworkMessageInfo info) { seen += info.sender.index; }

    // Calls out while a call is being received.
    [RPC]
    void Echo(int value)
    {
        networkView.RPC("Count", RPCMode.Others, value);
    }

    [RPC]
    IEnumerator Later(int value)
    {
        seen += value;
        yield return null;
        seen -= value;
    }

    [RPC]
    void Throw() { throw new InvalidOperationException("thrown by a received call"); }

    // Destroys the view and everything on it in the middle of the call.
    [RPC]
    void Vanish() { KorvaEngine.Object.DestroyImmediate(gameObject); }

    // No stream form: never called.
    [RPC]
    void Wide(double value) { }

    void Unmarked(int value) { seen += value; }

    // Not a call: the fuzzer has the script send with a mode and a text of
    // a length.
    public void SendEvery(int mode, int textLength)
    {
        networkView.RPC("Every", (RPCMode)mode, true, textLength, 0.5f, "sent", Network.player, networkView.viewID,
                        Vector3.one, Quaternion.identity, new byte[] { 1, 2, 3 });
        networkView.RPC("Label", (RPCMode)mode, new string('x', textLength));
    }
}

// Beside CallTarget on some views: one method of the same name and kind, one
// of the same name and another kind.
public class SecondTarget : MonoBehaviour
{
    public int seen;

    [RPC]
    void Count(int value) { seen -= value; }

    [RPC]
    void Label(int value) { seen += value; }
}

// Observed by a view of the scene and by the prefab's: its whole state goes
// through the stream, and how much of it depends on what was read first.
public class StateScript : MonoBehaviour
{
    public bool flag;
    public char letter;
    public short small;
    public int count;
    public float speed;
    public Vector3 place;
    public Quaternion turn = Quaternion.identity;
    public NetworkViewID target;
    public string label = "";

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref flag);
        stream.Serialize(ref count);
        if (flag)
        {
            stream.Serialize(ref letter);
            stream.Serialize(ref small);
            stream.Serialize(ref label);
        }
        stream.Serialize(ref speed);
        stream.Serialize(ref place);
        stream.Serialize(ref turn, 0.01f);
        stream.Serialize(ref target);
        // A count that asks for it takes the view's game object down, as the
        // state is read or, once a call set it, as it is written.
        if (count == 0x5EEDDEAD)
            KorvaEngine.Object.DestroyImmediate(gameObject);
        // Another throws once the values went through.
        if (count == 0x7405)
            throw new InvalidOperationException("thrown by a state");
    }

    // A third script with a "Count" on the views that observe this one.
    [RPC]
    void Count(int value) { count = value; }
}

// On the root of a listed prefab: told of every copy made.
public class SpawnScript : MonoBehaviour
{
    public double madeAt;

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        madeAt = info.timestamp;
        // A copy far along x removes itself as it is told.
        if (transform.position.x >= 128.0f)
            KorvaEngine.Object.DestroyImmediate(gameObject);
    }
}

// On a child of that prefab: an "OnNetworkInstantiate" with parameters it is
// never given.
public class WrongSpawnScript : MonoBehaviour
{
    void OnNetworkInstantiate(int value) { }
}
