using System.Runtime.CompilerServices;

// What suites use to drive the running game of the native test program
// (Tests/Runtime/Export/ScriptScene.h).
namespace KorvaEngine.Tests
{
    public static class Scene
    {
        // Moves real time on, then runs one frame of the player loop.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AdvanceFrame(float realSeconds);
        // A key report as the input devices make it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void InjectKey(int key, bool down);
        // Everything the engine logged since the last call.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string TakeLogText();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string TakeScreenshotRequest();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsQuitRequested();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RegisterTag(int tag, string name);
        // An object of the engine class named, as if read from the built-in
        // resources file under that local id and name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PlaceBuiltinResource(int localID, string name, string className);
        // A script asset for a class of the test scripts (of no namespace, as
        // games' scripts are), so that scripts add it by name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RegisterScript(string className);
    }
}
