using KorvaEngine;

// Scripts that shader script passes run (ScriptPassTests.cpp); every call
// they receive goes into Trace.
public class TracingPass : PassScript
{
    void Awake() { Trace.Add("TracingPass.Awake"); }

    bool OnIsSupported()
    {
        Trace.Add("TracingPass.OnIsSupported");
        return true;
    }

    bool OnApply()
    {
        Trace.Add("TracingPass.OnApply material=" + (material == null ? "none" : material.GetInstanceID().ToString()) +
                  " renderer=" + (renderer == null ? "none" : "some"));
        return true;
    }

    void OnCleanup() { Trace.Add("TracingPass.OnCleanup"); }
    void OnBecameVisible() { Trace.Add("TracingPass.OnBecameVisible"); }
    void OnBecameInvisible() { Trace.Add("TracingPass.OnBecameInvisible"); }
}

public class DeclinesSupport : PassScript
{
    bool OnIsSupported()
    {
        Trace.Add("DeclinesSupport.OnIsSupported");
        return false;
    }
}

// Supported without OnIsSupported; draws nothing without OnApply.
public class BarePass : PassScript
{
}

// Has the methods, but not the base: never made, never called.
public class NotAPassScript : ScriptableObject
{
    void Awake() { Trace.Add("NotAPassScript.Awake"); }
    bool OnApply()
    {
        Trace.Add("NotAPassScript.OnApply");
        return true;
    }
}

// Bases whose first fields cannot take the material and renderer.
public class NumberFieldsBase : ScriptableObject
{
    public int material;
    public string renderer;
}

public class SwappedFieldsBase : ScriptableObject
{
    public Renderer renderer;
    public Material material;
}

public class OneFieldBase : ScriptableObject
{
    public static Renderer shared;
    public Material material;
}
