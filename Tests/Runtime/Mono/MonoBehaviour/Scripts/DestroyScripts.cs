using System.Collections;
using KorvaEngine;

// Scripts that destroy themselves or their game object from inside an engine
// call, for DestroyFromScriptsTests.cpp. The test arms the plan once the
// level is set up; the first call named by the plan then destroys. Every
// call a script receives goes into Trace as "<game object>.<call>", the
// destroying one followed by "<game object>.x".
public static class DestroyPlan
{
    static string s_Message = "";
    static string s_Target = "";
    static string s_How = "";
    static int s_Behaviour;
    static int s_GameObject;

    // message: the call that destroys ("Awake", "Update", "Coroutine", ...);
    // target: "this" or "gameObject"; how: "Destroy", "DestroyImmediate" or
    // "Destroy+DestroyImmediate" (both, in that order), any of them followed
    // by "+throw".
    public static void Arm(string message, string target, string how)
    {
        s_Message = message;
        s_Target = target;
        s_How = how;
        s_Behaviour = 0;
        s_GameObject = 0;
    }

    public static void Disarm()
    {
        s_Message = "";
        s_Target = "";
        s_How = "";
    }

    // The ids of the script that destroyed and of its game object; 0 before
    // any did.
    public static int VictimBehaviour() { return s_Behaviour; }
    public static int VictimGameObject() { return s_GameObject; }

    public static void Reached(MonoBehaviour script, string message)
    {
        string name = script.name;
        Trace.Add(name + "." + message);
        if (message != s_Message)
            return;
        // Once only: a destroyed script may hear the same call again.
        string how = s_How;
        s_Behaviour = script.GetInstanceID();
        s_GameObject = script.gameObject.GetInstanceID();
        Object target = s_Target == "gameObject" ? (Object)script.gameObject : script;
        Disarm();
        // "...+throw": the call then ends in an exception, which the engine
        // logs after the destruction.
        bool throws = how.EndsWith("+throw");
        if (throws)
            how = how.Substring(0, how.Length - "+throw".Length);
        if (how != "DestroyImmediate")
            Object.Destroy(target);
        if (how != "Destroy")
            Object.DestroyImmediate(target);
        Trace.Add(name + ".x");
        if (throws)
            throw new System.InvalidOperationException("thrown after destroying " + name);
    }
}

public class Destroyer : MonoBehaviour
{
    void Awake() { DestroyPlan.Reached(this, "Awake"); }
    void OnEnable() { DestroyPlan.Reached(this, "OnEnable"); }
    void OnDisable() { DestroyPlan.Reached(this, "OnDisable"); }

    void Start()
    {
        DestroyPlan.Reached(this, "Start");
        StartCoroutine(Steps());
        Invoke("Invoked", 0.1f);
    }

    void Update() { DestroyPlan.Reached(this, "Update"); }
    void FixedUpdate() { DestroyPlan.Reached(this, "FixedUpdate"); }
    void LateUpdate() { DestroyPlan.Reached(this, "LateUpdate"); }

    IEnumerator Steps()
    {
        yield return null;
        DestroyPlan.Reached(this, "Coroutine");
        yield return null;
        Trace.Add("Coroutine.end");
    }

    void Invoked() { DestroyPlan.Reached(this, "Invoke"); }
    void OnMessage() { DestroyPlan.Reached(this, "SendMessage"); }
    void OnApplicationQuit() { DestroyPlan.Reached(this, "OnApplicationQuit"); }
}

// Without OnEnable, Awake waits for the first delayed-call pass after a
// level load instead of coming with the join.
public class AwakeDestroyer : MonoBehaviour
{
    void Awake() { DestroyPlan.Reached(this, "Awake"); }
    void Update() { DestroyPlan.Reached(this, "Update"); }
}
