using System;
using KorvaEngine;

public enum Mood
{
    Angry = -2,
    Calm = 0,
    Busy = 3,
}

[Serializable]
public class Inner
{
    public float weight = -1;
    public bool[] flags;
}

[Serializable]
public class Inventory
{
    public int count;
    public string label;
    public Inner inner;
    public Inner[] inners;
}

// Checks in its first frame that every field holds the value the level
// gives it, adds a script component by name and makes a scriptable object,
// then quits. Each failed check is logged as "FieldKinds: check failed";
// the last line says how many checks there were and how many failed.
public class FieldKinds : MonoBehaviour
{
    public int anInt;
    public bool aBool;
    public float aFloat;
    public double aDouble;
    public byte aByte;
    public Mood anEnum;
    public string aString;
    public Vector2 aVector2;
    public Vector3 aVector3;
    public Vector4 aVector4;
    public Quaternion aQuaternion;
    public Color aColor;
    public Rect aRect;
    public Matrix4x4 aMatrix;
    public LayerMask aMask;
    public GameObject anObject;
    public Transform aTransform;
    public Camera aCamera;
    public FieldKinds me;
    public Material aMaterial;
    public Mesh aMesh;
    public AnimationCurve aCurve;
    // Not in the level: a curve without keys.
    public AnimationCurve unnamedCurve;
    public Inventory inventory;
    public int[] ints;
    public bool[] bools;
    public float[] floats;
    public byte[] bytes;
    public string[] strings;
    public Mood[] enums;
    public Vector2[] vector2s;
    public Vector3[] vector3s;
    public Vector4[] vector4s;
    public Quaternion[] quaternions;
    public Color[] colors;
    public Rect[] rects;
    public Matrix4x4[] matrices;
    public LayerMask[] masks;
    public GameObject[] objects;
    public Transform[] transforms;
    public Material[] materials;
    // A prefab, kept with its script's asset in the game's prefab file.
    public GameObject aPrefab;
    public Inventory[] inventories = new Inventory[2];
    public string[] noStrings = new string[] { "x" };
    // Not in the level: keeps what the class gives it.
    public int untouched = 77;

    int checks;
    int failures;
    bool spawnedChecked;

    void Check(bool passed, string what)
    {
        ++checks;
        if (passed)
            return;
        ++failures;
        Debug.Log("FieldKinds: check failed: " + what);
    }

    static bool Same(float[] values, params float[] expected)
    {
        if (values == null || values.Length != expected.Length)
            return false;
        for (int i = 0; i < values.Length; ++i)
        {
            if (values[i] != expected[i])
                return false;
        }
        return true;
    }

    static float[] Floats(Vector2 v) { return new float[] { v.x, v.y }; }
    static float[] Floats(Vector3 v) { return new float[] { v.x, v.y, v.z }; }
    static float[] Floats(Vector4 v) { return new float[] { v.x, v.y, v.z, v.w }; }
    static float[] Floats(Quaternion q) { return new float[] { q.x, q.y, q.z, q.w }; }
    static float[] Floats(Color c) { return new float[] { c.r, c.g, c.b, c.a }; }
    static float[] Floats(Rect r) { return new float[] { r.x, r.y, r.width, r.height }; }
    // Row by row, as the level writes it.
    static float[] Floats(Matrix4x4 m)
    {
        return new float[] { m.m00, m.m01, m.m02, m.m03, m.m10, m.m11, m.m12, m.m13,
                             m.m20, m.m21, m.m22, m.m23, m.m30, m.m31, m.m32, m.m33 };
    }

    static string Name(KorvaEngine.Object o)
    {
        return o != null ? o.name : "null";
    }

    void CheckSingleFields()
    {
        Check(anInt == -123456, "int " + anInt);
        Check(aBool, "bool");
        Check(aFloat == -2.75f, "float " + aFloat);
        Check(aDouble == 0.1, "double " + aDouble);
        Check(aByte == 200, "byte " + aByte);
        Check(anEnum == Mood.Angry, "enum " + anEnum);
        Check(aString == "two words, \"quoted\" and a\ttab", "string " + aString);
        Check(Same(Floats(aVector2), 1.5f, -2), "Vector2");
        Check(Same(Floats(aVector3), 1, 2, 3), "Vector3");
        Check(Same(Floats(aVector4), 4, 5, 6, 7), "Vector4");
        Check(Same(Floats(aQuaternion), 0, 0.5f, 0, 0.75f), "Quaternion");
        Check(Same(Floats(aColor), 1, 0.5f, 0.25f, 0.125f), "Color");
        Check(Same(Floats(aRect), 10, 20, 300, 400), "Rect");
        Check(Same(Floats(aMatrix), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), "Matrix4x4");
        Check(aMask.value == -1, "LayerMask " + aMask.value);
        Check(anObject != null && anObject.name == "Crate", "game object " + Name(anObject));
        Check(aTransform != null && aTransform.gameObject.name == "Main Camera", "transform " + Name(aTransform));
        Check(aCamera != null && aCamera.gameObject.name == "Main Camera", "camera " + Name(aCamera));
        Check(me == this, "script component " + Name(me));
        Check(aMaterial != null && aMaterial.name == "Crate Material", "material " + Name(aMaterial));
        Check(aMesh != null, "built-in mesh");
        Check(untouched == 77, "a field the level does not name " + untouched);
        CheckCurves();
    }

    void CheckCurves()
    {
        Keyframe[] keys = aCurve != null ? aCurve.keys : new Keyframe[0];
        Check(keys.Length == 2, "AnimationCurve keys " + keys.Length);
        if (keys.Length == 2)
        {
            Check(Same(new float[] { keys[0].time, keys[0].value, keys[0].inTangent, keys[0].outTangent }, 0, 1, 0, -3),
                  "AnimationCurve first key");
            Check(Same(new float[] { keys[1].time, keys[1].value, keys[1].inTangent, keys[1].outTangent }, 2, -1, 0.5f, 0),
                  "AnimationCurve second key");
            float middle = aCurve.Evaluate(0.5f);
            Check(Math.Abs(middle + 0.203125f) < 1e-5f, "AnimationCurve at 0.5: " + middle);
        }
        Check(unnamedCurve != null && unnamedCurve.length == 0, "an AnimationCurve the level does not name");
    }

    void CheckNestedObjects()
    {
        Check(inventory != null && inventory.count == 3 && inventory.label == "bag", "nested object");
        if (inventory == null)
            return;
        Inner inner = inventory.inner;
        Check(inner != null && inner.weight == 0.5f && inner.flags != null && inner.flags.Length == 3 &&
                  inner.flags[0] && !inner.flags[1] && inner.flags[2],
              "object nested twice");
        Inner[] inners = inventory.inners;
        Check(inners != null && inners.Length == 2, "array of nested objects");
        if (inners == null || inners.Length != 2)
            return;
        Check(inners[0].weight == 1 && inners[0].flags != null && inners[0].flags.Length == 0, "first nested element");
        Check(inners[1].weight == 2 && inners[1].flags.Length == 1 && !inners[1].flags[0], "second nested element");
    }

    void CheckArrays()
    {
        Check(ints != null && ints.Length == 3 && ints[0] == 1 && ints[1] == -2 && ints[2] == 3, "int[]");
        Check(bools != null && bools.Length == 2 && !bools[0] && bools[1], "bool[]");
        Check(Same(floats, 0.25f, -8), "float[]");
        Check(bytes != null && bytes.Length == 3 && bytes[0] == 0 && bytes[1] == 255 && bytes[2] == 7, "byte[]");
        Check(strings != null && strings.Length == 3 && strings[0] == "a" && strings[1] == "" && strings[2] == "c d",
              "string[]");
        Check(enums != null && enums.Length == 2 && enums[0] == Mood.Busy && enums[1] == Mood.Calm, "enum[]");
        Check(vector2s != null && vector2s.Length == 2 && Same(Floats(vector2s[1]), 3, 4), "Vector2[]");
        Check(vector3s != null && vector3s.Length == 2 && Same(Floats(vector3s[1]), 4, 5, 6), "Vector3[]");
        Check(vector4s != null && vector4s.Length == 1 && Same(Floats(vector4s[0]), 1, 2, 3, 4), "Vector4[]");
        Check(quaternions != null && quaternions.Length == 2 && Same(Floats(quaternions[1]), 1, 0, 0, 0),
              "Quaternion[]");
        Check(colors != null && colors.Length == 2 && Same(Floats(colors[1]), 1, 1, 1, 0), "Color[]");
        Check(rects != null && rects.Length == 1 && Same(Floats(rects[0]), 1, 2, 3, 4), "Rect[]");
        Check(matrices != null && matrices.Length == 1 && matrices[0].m03 == 0 && matrices[0].m30 == 5 &&
                  matrices[0].m32 == 7,
              "Matrix4x4[]");
        Check(masks != null && masks.Length == 2 && masks[0].value == 1 && masks[1].value == 256, "LayerMask[]");
        Check(objects != null && objects.Length == 2 && Name(objects[0]) == "Crate" && objects[1] == gameObject,
              "object[]");
        Check(transforms != null && transforms.Length == 2 && transforms[0].gameObject.name == "Crate" &&
                  transforms[1] == transform,
              "component[]");
        Check(materials != null && materials.Length == 1 && Name(materials[0]) == "Crate Material", "asset[]");
        Check(inventories != null && inventories.Length == 0, "empty array of nested objects");
        Check(noStrings != null && noStrings.Length == 0, "empty string[]");
    }

    // Scripts that no object starts with, found by their class's name.
    void CheckScriptsByName()
    {
        Component added = gameObject.AddComponent("Spawned");
        Check(added is Spawned, "AddComponent by name");
        Check(gameObject.GetComponentByName("Spawned") == added, "GetComponentByName");
        ScriptableObject created = ScriptableObject.CreateInstance("GameSettings");
        GameSettings settings = created as GameSettings;
        Check(settings != null && settings.lives == 3, "ScriptableObject.CreateInstance by name");
        GameSettings made = new GameSettings();
        Check(made.GetInstanceID() != 0 && made.lives == 3, "a scriptable object made with new");
    }

    // A copy of the prefab starts its scripts, the prefab itself none.
    void CheckPrefab()
    {
        Check(aPrefab != null && aPrefab.name == "Seed", "prefab " + Name(aPrefab));
        GameObject copy = (GameObject)Instantiate(aPrefab);
        Check(copy.GetComponentByName("Sprout") is Sprout, "the prefab's script");
        Check(copy.networkView != null, "the prefab's network view");
        Check(copy.renderer.sharedMaterial != null && copy.renderer.sharedMaterial.color.g == 0.8f,
              "the prefab's material");
        Check(copy.transform.childCount == 1 && copy.transform.GetChild(0).name == "Leaf", "the prefab's child");
    }

    void Start()
    {
        try
        {
            CheckSingleFields();
            CheckNestedObjects();
            CheckArrays();
            CheckScriptsByName();
            CheckPrefab();
        }
        catch (Exception exception)
        {
            Check(false, "an exception: " + exception);
        }
    }

    void Update()
    {
        // The added component has started by the next frame.
        if (!spawnedChecked)
        {
            spawnedChecked = true;
            return;
        }
        Check(Spawned.started == 1, "the added component started " + Spawned.started + " times");
        Check(Sprout.started == 2, "the prefab's copy started " + Sprout.started + " scripts");
        Debug.Log("FieldKinds: " + checks + " checks, " + failures + " failed");
        Application.Quit();
        enabled = false;
    }
}
