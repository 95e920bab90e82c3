using System;
using KorvaEngine;

// Methods the engine calls with one argument; each records what reached it.
public class CallTarget
{
    public string received = "";

    public void TakeInt(int value) { received = "int " + value; }
    // A boxed float needs the managed conversion to reach a double.
    public void TakeDouble(double value) { received = "double " + value; }
    public void TakeVector(Vector3 value) { received = "vector " + value.x + " " + value.z; }
    public void TakeTexture(Texture value) { received = "texture " + value.GetInstanceID(); }
    public void TakeString(string value) { received = "string " + value; }
    public void TakeObject(object value) { received = "object " + value; }
    public void TakeTwo(int first, int second) { received = "two"; }
    public void TakeNothing() { received = "nothing"; }

    public void Throw()
    {
        throw new InvalidOperationException("thrown by a script"); // throw site
    }

    public static string StaticNothing() { return "static nothing"; }
}

public class TestTexture : Texture
{
}

public class WithConstructor
{
    public int value;
    public WithConstructor() { value = 5; }
}

// Only a constructor with a parameter: a default construction runs nothing.
public class WithoutDefaultConstructor
{
    public int value = 9;
    public WithoutDefaultConstructor(int value) { this.value = value; }
}

public class ThrowingConstructor
{
    public ThrowingConstructor() { throw new ArgumentException("constructor failed"); }
}

public class BaseFinder
{
    public void Shared() { }
    public static void StaticShared() { }
    public void OnlyInBase() { }
    public void WithArgument(int value) { }
}

public class DerivedFinder : BaseFinder
{
    public void WithArgument() { }
}
