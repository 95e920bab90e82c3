using KorvaEngine;

// A scriptable object made by its class's name and with new.
public class GameSettings : ScriptableObject
{
    public int lives = 3;
}
