using System;
using System.Text;
using KorvaEngine;

// Scripts whose fields ScriptFieldTests.cpp stores and reads back. Each
// describes its stored fields as one line, so a test compares values with
// a string.
public enum Mode
{
    Off = 0,
    On = 7,
}

public enum Tiny : byte
{
    Low = 1,
    High = 200,
}

public enum Wide : long
{
    Negative = -5,
    Positive = 9,
}

[Serializable]
public class Inner
{
    public int count = 3;
    public string label = "inner";
    public GameObject target;
    // A field of the class's own type is never stored.
    public Inner child;
    public AnimationCurve fade;

    public override string ToString()
    {
        return "{" + count + " " + label + " " + FieldText.Of(target) + (child == null ? "" : " child") +
               (fade != null && fade.length > 0 ? " fade=" + FieldText.Curve(fade) : "") + "}";
    }
}

// A cycle of serializable classes: each holds the other.
[Serializable]
public class Ring
{
    public int depth;
    public RingBack back;
}

[Serializable]
public class RingBack
{
    public Ring ring;
}

[Serializable]
public class ThrowsInConstructor
{
    public int value = 11;

    public ThrowsInConstructor()
    {
        throw new InvalidOperationException("nested constructor failed");
    }
}

public static class FieldText
{
    public static string Of(KorvaEngine.Object value)
    {
        return value == null ? "null" : value.name;
    }

    public static string List<T>(T[] values)
    {
        if (values == null)
            return "null";
        StringBuilder text = new StringBuilder("[");
        for (int i = 0; i < values.Length; ++i)
        {
            if (i > 0)
                text.Append(',');
            object value = values[i];
            if (value is KorvaEngine.Object)
                text.Append(Of((KorvaEngine.Object)value));
            else if (value is bool)
                text.Append((bool)value ? "T" : "F");
            else
                text.Append(value == null ? "null" : Format(value));
        }
        return text.Append(']').ToString();
    }

    // The keys as "time value inTangent outTangent", and the value halfway
    // through the first second.
    public static string Curve(AnimationCurve curve)
    {
        if (curve == null)
            return "null";
        StringBuilder text = new StringBuilder("[");
        Keyframe[] keys = curve.keys;
        for (int i = 0; i < keys.Length; ++i)
        {
            if (i > 0)
                text.Append(';');
            text.Append(keys[i].time + " " + keys[i].value + " " + keys[i].inTangent + " " + keys[i].outTangent);
        }
        return text.Append("] at 0.5: " + curve.Evaluate(0.5f)).ToString();
    }

    public static string Format(object value)
    {
        if (value is Vector2)
        {
            Vector2 v = (Vector2)value;
            return "(" + v.x + " " + v.y + ")";
        }
        if (value is Vector3)
        {
            Vector3 v = (Vector3)value;
            return "(" + v.x + " " + v.y + " " + v.z + ")";
        }
        if (value is Vector4)
        {
            Vector4 v = (Vector4)value;
            return "(" + v.x + " " + v.y + " " + v.z + " " + v.w + ")";
        }
        return value.ToString();
    }
}

// One field of every stored kind, and fields that are never stored.
public class EveryField : MonoBehaviour
{
    public bool flag = true;
    public byte small = 7;
    public int number = -12;
    public float ratio = 0.5f;
    public double precise = 0.125;
    public string title = "title";
    public Mode mode = Mode.On;
    public Tiny tiny = Tiny.High;
    public Wide wide = Wide.Negative;
    public Vector2 flat;
    public Vector3 point;
    public Vector4 quad;
    public Quaternion turn;
    public Rect area;
    public Color tint;
    public Matrix4x4 matrix;
    public LayerMask mask;
    public AnimationCurve curve;
    public GameObject other;
    public EveryField peer;
    public Inner inner;
    public int[] numbers = { 1, 2, 3 };
    public float[] ratios;
    public bool[] flags;
    public byte[] bytes;
    public string[] names;
    public Mode[] modes;
    public Tiny[] tinies;
    public Vector3[] points;
    public Vector4[] quads;
    public GameObject[] objects;
    public Inner[] inners;

    // Never stored.
    private int hidden = 5;
    protected int guarded = 6;
    internal int local = 7;
    [NonSerialized] public int skipped = 8;
    public static int shared = 9;
    public readonly int fixedValue = 10;
    public const int Constant = 11;
    public long longValue = 12;
    public short shortValue = 13;
    public char letter = 'x';
    public sbyte signedByte = 14;
    public uint unsignedValue = 15;
    public double[] doubles = { 1.0 };
    public Bounds box;

    // Fills every stored field with values unlike the defaults.
    public void Fill(GameObject target)
    {
        flag = false;
        small = 250;
        number = 123456;
        ratio = -2.5f;
        precise = 1e100;
        title = "stored \u00e9t\u00e9";
        mode = Mode.Off;
        tiny = Tiny.Low;
        wide = Wide.Positive;
        flat = new Vector2 { x = 1, y = 2 };
        point = new Vector3 { x = 3, y = 4, z = 5 };
        quad = new Vector4 { x = 6, y = 7, z = 8, w = 9 };
        turn = new Quaternion { x = 0.5f, y = 0.25f, z = 0.125f, w = 1 };
        area = new Rect { x = 10, y = 20, width = 30, height = 40 };
        tint = new Color { r = 0.1f, g = 0.2f, b = 0.3f, a = 0.4f };
        matrix = new Matrix4x4 { m00 = 1, m10 = 2, m01 = 3, m33 = 4 };
        mask = 0x55;
        curve = new AnimationCurve(new Keyframe(0, 0, 0, 2), new Keyframe(1, 2, 2, 0));
        curve.postWrapMode = (int)WrapMode.Loop;
        other = target;
        peer = this;
        inner = new Inner { count = 42, label = "nested", target = target };
        numbers = new int[] { -1, 0, 1, int.MaxValue };
        ratios = new float[] { 0.25f };
        flags = new bool[] { true, false, true };
        bytes = new byte[] { 1, 2, 3, 4, 5 };
        names = new string[] { "a", "", "c" };
        modes = new Mode[] { Mode.On, Mode.Off };
        tinies = new Tiny[] { Tiny.High };
        points = new Vector3[] { new Vector3 { x = 1, y = 1, z = 1 } };
        quads = new Vector4[] { new Vector4 { w = 2 } };
        objects = new GameObject[] { target, null };
        inners = new Inner[] { new Inner { count = 1, label = "first" }, new Inner { count = 2, label = "second" } };
        inners[1].fade = new AnimationCurve(new Keyframe(0, 4));
        hidden = 50;
        guarded = 60;
        local = 70;
        skipped = 80;
        longValue = 120;
        shortValue = 130;
        letter = 'y';
        signedByte = -14;
        unsignedValue = 150;
        doubles = new double[] { 2.0, 3.0 };
        box = new Bounds();
    }

    public string Describe()
    {
        return "flag=" + flag + " small=" + small + " number=" + number + " ratio=" + ratio + " precise=" + precise +
               " title=" + title + " mode=" + mode + " tiny=" + tiny + " wide=" + wide + " flat=" +
               FieldText.Format(flat) + " point=" + FieldText.Format(point) + " quad=" + FieldText.Format(quad) +
               " turn=" + turn.x + "," + turn.y + "," + turn.z + "," + turn.w + " area=" + area.x + "," + area.y + "," +
               area.width + "," + area.height + " tint=" + tint.r + "," + tint.g + "," + tint.b + "," + tint.a +
               " matrix=" + matrix.m00 + "," + matrix.m10 + "," + matrix.m01 + "," + matrix.m33 + " mask=" +
               mask.value + " curve=" + FieldText.Curve(curve) + (curve != null ? " post=" + curve.postWrapMode : "") +
               " other=" + FieldText.Of(other) + " peer=" + FieldText.Of(peer) + " inner=" +
               (inner == null ? "null" : inner.ToString()) + " numbers=" + FieldText.List(numbers) + " ratios=" +
               FieldText.List(ratios) + " flags=" + FieldText.List(flags) + " bytes=" + FieldText.List(bytes) +
               " names=" + FieldText.List(names) + " modes=" + FieldText.List(modes) + " tinies=" +
               FieldText.List(tinies) + " points=" + FieldText.List(points) + " quads=" + FieldText.List(quads) +
               " objects=" + FieldText.List(objects) + " inners=" + FieldText.List(inners) + " | hidden=" + hidden +
               " guarded=" + guarded + " local=" + local + " skipped=" + skipped + " long=" + longValue + " short=" +
               shortValue + " letter=" + letter + " signedByte=" + signedByte + " unsigned=" + unsignedValue +
               " doubles=" + FieldText.List(doubles);
    }

    void Awake() { Trace.Add("Awake " + Describe()); }
}

// Only the public field and the private field of the class that carries the
// attribute are stored; the base's private field is not.
public class PrivateBase : MonoBehaviour
{
    private int basePrivate = 1;
    public int basePublic = 2;

    public string DescribeBase() { return "basePrivate=" + basePrivate + " basePublic=" + basePublic; }
    public void FillBase() { basePrivate = 10; basePublic = 20; }
}

[SerializePrivateVariables]
public class PrivateDerived : PrivateBase
{
    private int derivedPrivate = 3;

    public void Fill() { FillBase(); derivedPrivate = 30; }
    public string Describe() { return DescribeBase() + " derivedPrivate=" + derivedPrivate; }
}

public class HoldsRing : MonoBehaviour
{
    public Ring ring;

    public string Describe()
    {
        int depth = 0;
        for (Ring current = ring; current != null && current.back != null; current = current.back.ring)
            ++depth;
        return "ring depth " + depth;
    }
}

public class HoldsThrowing : MonoBehaviour
{
    public ThrowsInConstructor nested;
    public ThrowsInConstructor[] list = new ThrowsInConstructor[1];

    public string Describe()
    {
        return "nested=" + (nested == null ? "null" : nested.value.ToString()) + " list=" +
               (list[0] == null ? "null" : list[0].value.ToString());
    }
}

// A curve beside a plain field, as Instantiate copies them.
public class CurveCopy : MonoBehaviour
{
    public int count = 1;
    public AnimationCurve curve;

    public void Fill()
    {
        count = 7;
        curve = new AnimationCurve(new Keyframe(0, 1, 0, -3), new Keyframe(2, -1, 0.5f, 0));
    }

    public void MoveFirstKey() { curve.MoveKey(0, new Keyframe(0, 9)); }

    public string Describe() { return "count=" + count + " curve=" + FieldText.Curve(curve); }
}

// Fields a clip animates: the script reads back what the curves wrote into
// its instance, wherever the collector moved it. A byte is stored like a
// bool but is no bool, so its curve binds nothing.
public class AnimatedFields : MonoBehaviour
{
    public float glow;
    public bool lit = true;
    public byte level = 7;
    public string Describe()
    {
        return "glow=" + glow.ToString("0.000", System.Globalization.CultureInfo.InvariantCulture) + " lit=" + lit +
               " level=" + level;
    }
}
