using System;
using System.Collections;
using System.Runtime.CompilerServices;
using KorvaEngine;

// Script components whose engine calls the scenarios of
// MonoBehaviourTests.cpp drive; every call they receive goes into Trace.
public static class Trace
{
    static string s_Text = "";

    public static void Add(string entry)
    {
        s_Text += s_Text.Length == 0 ? entry : " " + entry;
    }

    // The trace so far, emptied.
    public static string Take()
    {
        string text = s_Text;
        s_Text = "";
        return text;
    }
}

public class LifeCycle : MonoBehaviour
{
    void Awake() { Trace.Add(GetType().Name + ".Awake"); }
    void OnEnable() { Trace.Add(GetType().Name + ".OnEnable"); }
    void Start() { Trace.Add(GetType().Name + ".Start"); }
    void Update() { Trace.Add(GetType().Name + ".Update"); }
    void LateUpdate() { Trace.Add(GetType().Name + ".LateUpdate"); }
    void OnDisable() { Trace.Add(GetType().Name + ".OnDisable"); }
    void OnLevelWasLoaded(int level) { Trace.Add(GetType().Name + ".OnLevelWasLoaded(" + level + ")"); }
}

// An Update that returns a value too wide for registers: its caller must
// say where the result goes.
public struct WideResult
{
    public long a, b, c, d;
}

public class WideUpdate : MonoBehaviour
{
    public long total;

    WideResult Update()
    {
        total += 1;
        Trace.Add(GetType().Name + ".Update(" + total + ")");
        WideResult result;
        result.a = result.b = result.c = result.d = -1;
        return result;
    }
}

// No OnEnable: Awake comes from the delayed call, not from joining.
public class AwakeAndStart : MonoBehaviour
{
    void Awake() { Trace.Add(GetType().Name + ".Awake"); }
    void Start() { Trace.Add(GetType().Name + ".Start"); }
    void FixedUpdate() { Trace.Add(GetType().Name + ".FixedUpdate"); }
}

public class ThrowingUpdate : MonoBehaviour
{
    void Update()
    {
        Trace.Add(GetType().Name + ".Update");
        throw new InvalidOperationException("update failed");
    }
}

public class YieldKinds : MonoBehaviour
{
    IEnumerator Start()
    {
        Trace.Add("start");
        yield return new WaitForFixedUpdate();
        Trace.Add("fixed");
        yield return null;
        Trace.Add("null");
        yield return new WaitForSeconds(0);
        Trace.Add("seconds0");
        yield return new WaitForFixedUpdate();
        Trace.Add("fixed again");
        yield return new WaitForEndOfFrame();
        Trace.Add("endOfFrame");
        yield return new WaitForSeconds(1.5f);
        Trace.Add("done");
    }
}

public class WaitsForAnother : MonoBehaviour
{
    IEnumerator Start()
    {
        Trace.Add("outer");
        yield return StartCoroutine(Inner());
        Trace.Add("outer resumed");
    }

    IEnumerator Inner()
    {
        Trace.Add("inner");
        yield return null;
        Trace.Add("inner ends");
    }
}

// Finishes inside StartCoroutine: no Coroutine object comes back.
public class FinishesAtOnce : MonoBehaviour
{
    void Start()
    {
        Coroutine result = StartCoroutine(Empty());
        Trace.Add(result == null ? "null" : "coroutine");
    }

    IEnumerator Empty()
    {
        Trace.Add("ran");
        yield break;
    }
}

public class StopsByName : MonoBehaviour
{
    int m_Frames;

    void Start()
    {
        StartCoroutine("Loop");
        StartCoroutine(Loop());
    }

    void Update()
    {
        if (++m_Frames == 2)
        {
            StopCoroutine("Loop");
            Trace.Add("stop");
        }
    }

    IEnumerator Loop()
    {
        for (int i = 0; ; ++i)
        {
            Trace.Add("loop" + i);
            yield return null;
        }
    }
}

public class Invokes : MonoBehaviour
{
    int m_Ticks;

    void Start()
    {
        Invoke("Once", 0.5f);
        InvokeRepeating("Tick", 0, 1);
        Trace.Add("invoking=" + IsInvoking("Once"));
    }

    void Once() { Trace.Add("once invoking=" + IsInvoking("Once")); }

    void Tick()
    {
        Trace.Add("tick" + m_Ticks);
        if (++m_Ticks == 3)
            CancelInvoke("Tick");
    }
}

// Two of these on one game object: each keeps and cancels its own requests.
public class TwinInvoker : MonoBehaviour
{
    string m_Label;
    int m_Ticks;

    void Start()
    {
        m_Label = GetComponents(typeof(TwinInvoker))[0] == this ? "first" : "second";
        InvokeRepeating("Tick", 0.5f, 0.5f);
    }

    void Tick()
    {
        ++m_Ticks;
        Trace.Add(m_Label + ".tick" + m_Ticks);
        if (m_Label == "first" && m_Ticks == 2)
        {
            CancelInvoke("Tick");
            TwinInvoker other = (TwinInvoker)GetComponents(typeof(TwinInvoker))[1];
            Trace.Add("first=" + IsInvoking("Tick") + " second=" + other.IsInvoking("Tick"));
        }
    }
}

public class RefusedRepeatRate : MonoBehaviour
{
    void Start()
    {
        foreach (float rate in new float[] { 0.00001f, -1f })
        {
            try
            {
                InvokeRepeating("Start", 1, rate);
                Trace.Add("accepted " + rate);
            }
            catch (KorvaException e)
            {
                Trace.Add(e.Message);
            }
        }
        InvokeRepeating("Tick", 1, 0.0001f);
        Trace.Add("invoking=" + IsInvoking());
        Invoke("NotACoroutine", 0);
    }

    void Tick() { }

    // Invoked, but the enumerator it returns is never stepped.
    IEnumerator NotACoroutine()
    {
        Trace.Add("NotACoroutine");
        return Steps();
    }

    IEnumerator Steps()
    {
        Trace.Add("never");
        yield return null;
    }
}

// Object operations on behalf of scripts.
public class DestroysItself : MonoBehaviour
{
    void Start()
    {
        Destroy(this);
        Trace.Add("alive=" + (this != null));
    }

    void Update() { Trace.Add("Update alive=" + (this != null)); }
}

public class DestroysImmediately : MonoBehaviour
{
    void Start()
    {
        DestroyImmediate(gameObject);
        Trace.Add("alive=" + (this != null));
    }
}

public class Findable : MonoBehaviour
{
}

public class FindableChild : Findable
{
}

public class Finder : MonoBehaviour
{
    void Start()
    {
        Trace.Add("scene=" + FindObjectsOfType(typeof(Findable)).Length);
        Trace.Add("assets=" + FindObjectsOfTypeIncludingAssets(typeof(Findable)).Length);
        Trace.Add("all=" + FindObjectsOfTypeAll(typeof(Findable)).Length);
        Trace.Add("children=" + FindObjectsOfTypeAll(typeof(FindableChild)).Length);
        Trace.Add("string=" + (FindObjectsOfType(typeof(string)) == null ? "null" : "array"));
    }
}

public class ComponentQueries : MonoBehaviour
{
    void Start()
    {
        Trace.Add("byType=" + (GetComponent(typeof(Findable)) as Findable != null));
        Trace.Add("byName=" + (gameObject.GetComponentByName("Findable") as Findable != null));
        Trace.Add("transform=" + (GetComponent(typeof(Transform)) as Transform != null));
        Trace.Add("scripts=" + GetComponents(typeof(MonoBehaviour)).Length);
        // An engine class name never finds a script, even without such a
        // component.
        Trace.Add("engineName=" + (gameObject.GetComponentByName("Camera") == null));
        Trace.Add("missing=" + (GetComponent(typeof(Finder)) == null));
    }
}

public class Receiver : MonoBehaviour
{
    void TakeInt(int value) { Trace.Add(name + ".TakeInt(" + value + ")"); }
    void Ping() { Trace.Add(name + ".Ping"); }
}

public class Sender : MonoBehaviour
{
    void Start()
    {
        SendMessage("TakeInt", 2.7f);
        SendMessage("TakeInt", -2.7f);
        SendMessage("Ping", 5);
        BroadcastMessage("Ping");
        transform.GetChild(0).SendMessageUpwards("Ping");
        SendMessage("NoSuchMethod");
    }
}

// Messages whose int value scripts declare as a struct or an enum, and the
// same as an int.
public class ValueMessages : MonoBehaviour
{
    void OnServerInitialized(NetworkPlayer player) { Trace.Add("OnServerInitialized(" + player + ")"); }
    void OnPlayerDisconnected(NetworkPlayer player) { Trace.Add("OnPlayerDisconnected(" + player + ")"); }
    void OnFailedToConnect(NetworkConnectionError error) { Trace.Add("OnFailedToConnect(" + error + ")"); }
    void OnDisconnectedFromServer(NetworkDisconnection info) { Trace.Add("OnDisconnectedFromServer(" + info + ")"); }
    void OnMasterServerEvent(MasterServerEvent e) { Trace.Add("OnMasterServerEvent(" + e + ")"); }
    void OnTerrainChanged(TerrainChangedFlags flags) { Trace.Add("OnTerrainChanged(" + flags + ")"); }
}

public class IntMessages : MonoBehaviour
{
    void OnServerInitialized(int player) { Trace.Add("OnServerInitialized(int " + player + ")"); }
}

public class Settings : ScriptableObject
{
    public int value = 5;

    void OnEnable() { Trace.Add("Settings.OnEnable(" + value + ")"); }
    void Awake() { Trace.Add("Settings.Awake"); }
}

// A change the test program arms, made from inside a script's call.
public static class ArmedChange
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Make();
}

// Makes the armed change in its second Update, when the update walk already
// holds every member's call.
public class ChangeInSecondUpdate : MonoBehaviour
{
    int updates;

    void Update()
    {
        Trace.Add(GetType().Name + ".Update");
        if (++updates == 2)
            ArmedChange.Make();
    }
}

// The engine object's changed marks, as the test program reads them.
public static class ChangeMarks
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsMarked(KorvaEngine.Object target);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void Clear(KorvaEngine.Object target);
}

// A scriptable object's whole life: made, then destroyed at once or later.
public class Tracked : ScriptableObject
{
    void OnEnable() { Trace.Add(name + ".OnEnable"); }
    void Awake() { Trace.Add(name + ".Awake"); }
    void OnDisable() { Trace.Add(name + ".OnDisable"); }
    void OnDestroy() { Trace.Add(name + ".OnDestroy"); }
}

public class EndsScriptableObjects : MonoBehaviour
{
    void Start()
    {
        ScriptableObject now = ScriptableObject.CreateInstance("Tracked");
        now.name = "now";
        DestroyImmediate(now);
        Trace.Add("now=" + (now == null));
        ScriptableObject later = ScriptableObject.CreateInstance("Tracked");
        later.name = "later";
        Destroy(later);
        Trace.Add("later=" + (later == null));
    }
}

public class MakesScriptableObjects : MonoBehaviour
{
    void Start()
    {
        ScriptableObject made = ScriptableObject.CreateInstance("Settings");
        Trace.Add("made=" + (made is Settings) + "," + ((Settings)made).value);
        Settings built = new Settings();
        Trace.Add("built=" + (built != null));
        // Constructing the same object again makes nothing more.
        typeof(ScriptableObject).GetConstructor(Type.EmptyTypes).Invoke(built, null);
        Trace.Add("count=" + FindObjectsOfType(typeof(Settings)).Length);
        Trace.Add("missing=" + (ScriptableObject.CreateInstance("NoSuchScript") == null));
        Trace.Add("behaviour=" + (ScriptableObject.CreateInstance("LifeCycle") == null));

        ChangeMarks.Clear(made);
        Trace.Add("marked=" + ChangeMarks.IsMarked(made));
        made.SetDirty();
        Trace.Add("marked=" + ChangeMarks.IsMarked(made));
        DestroyImmediate(made);
        try
        {
            made.SetDirty();
        }
        catch (NullReferenceException)
        {
            Trace.Add("destroyed=refused");
        }
    }
}

// A stored field and a count that lives only in the instance: a component
// read again from its file gets the stored value back and a new count.
public class StoredCounter : MonoBehaviour
{
    public int stored = 1;
    int updates;

    void Awake() { Trace.Add(GetType().Name + ".Awake(" + stored + ")"); }
    void Update()
    {
        updates += 1;
        stored += 10;
        Trace.Add(GetType().Name + ".Update(" + stored + "," + updates + ")");
    }
}

public static class Downloads
{
    // A WWW over a request the scenario finishes by hand.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern WWW Make();
}

public class AwaitsDownload : MonoBehaviour
{
    IEnumerator Start()
    {
        WWW www = Downloads.Make();
        Trace.Add("asked");
        yield return www;
        Trace.Add("downloaded=" + www.isDone);
    }
}

public class StopsAwaitingDownload : MonoBehaviour
{
    bool stopped;

    IEnumerator Start()
    {
        WWW www = Downloads.Make();
        yield return www;
        Trace.Add("downloaded");
    }

    void Update()
    {
        if (stopped)
            return;
        stopped = true;
        StopAllCoroutines();
        Trace.Add("stopped");
    }
}

public class YieldsDisposedDownload : MonoBehaviour
{
    IEnumerator Start()
    {
        WWW www = Downloads.Make();
        www.Dispose();
        yield return www;
        Trace.Add("resumed");
    }
}
