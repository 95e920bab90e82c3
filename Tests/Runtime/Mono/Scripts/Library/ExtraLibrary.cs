// A library a game ships beside its scripts; the scripting manager loads it
// before the game's own assemblies.
public static class ExtraLibrary
{
    public static string Greeting()
    {
        return "hello from the extra library";
    }
}
