using System;
using System.Runtime.CompilerServices;
using KorvaEngine;

// Scripts that call internal calls the test program registers.
public static class EngineCalls
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    extern static int RaiseFromEngine(int kind);

    [MethodImpl(MethodImplOptions.InternalCall)]
    extern static void LogFromEngine(string message, int mode);

    [MethodImpl(MethodImplOptions.InternalCall)]
    extern static void FaultInEngine();

    // What the script saw: the exception it caught, or the value returned.
    public static string CallAndCatch(int kind)
    {
        try
        {
            return "returned " + RaiseFromEngine(kind);
        }
        catch (NullReferenceException e)
        {
            return "NullReferenceException: " + e.Message;
        }
        catch (IndexOutOfRangeException e)
        {
            return "IndexOutOfRangeException: " + e.Message;
        }
        catch (KorvaException e)
        {
            return "KorvaException: " + e.Message;
        }
    }

    public static void Log(string message, int mode)
    {
        LogFromEngine(message, mode); // log site
    }

    public static void Fault()
    {
        FaultInEngine();
    }

    class Holder
    {
        public int value = 1;
    }

    // A null access in script code itself, which the runtime turns into an
    // exception the script can catch.
    public static string ReadThroughNull()
    {
        Holder holder = null;
        try
        {
            return "read " + holder.value;
        }
        catch (NullReferenceException)
        {
            return "caught";
        }
    }
}

// Statics live per domain: a fresh domain starts with them cleared.
public static class DomainProbe
{
    static int s_Marker;

    [MethodImpl(MethodImplOptions.InternalCall)]
    extern static void NotifyUnloaded();

    public static void Mark()
    {
        s_Marker = 7;
        AppDomain.CurrentDomain.DomainUnload += delegate { NotifyUnloaded(); };
    }

    public static int ReadMarker()
    {
        return s_Marker;
    }
}

public static class Strings
{
    public static string LoneSurrogate() { return "a\uD800b"; }
    public static string Repeat(string text, int count)
    {
        return new System.Text.StringBuilder().Insert(0, text, count).ToString();
    }
}
