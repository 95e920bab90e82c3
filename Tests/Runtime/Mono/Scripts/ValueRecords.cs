// Records whose layouts differ from the engine's, for the layout check.
public struct PaddedVector3
{
    public float x;
    public int padding;
    public float y, z;
}

public struct SwappedVector2
{
    public float y, x;
}
