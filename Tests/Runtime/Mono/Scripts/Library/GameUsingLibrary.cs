// A game assembly whose script calls into the extra library.
public static class GameUsingLibrary
{
    public static string Greet()
    {
        return ExtraLibrary.Greeting();
    }
}
