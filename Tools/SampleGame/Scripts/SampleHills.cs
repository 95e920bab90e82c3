using KorvaEngine;

// Low green hills before the pedestal: the script makes their terrain data
// when the level starts (33 x 33 heights, two rounded hills, one grass
// splat of the given colour) and hands it to the engine's Terrain script on
// the same object, which draws it, and to its terrain collider, off which
// sparks bounce.
public class SampleHills : MonoBehaviour
{
    public Vector3 size = new Vector3(3.5f, 0.9f, 3);
    public Color grass = new Color(0.3f, 0.65f, 0.2f, 1);

    const int kResolution = 33;

    // Height over the plain, 0 to 1, at a point given in fractions of the
    // terrain's width and length.
    static float HillsAt(float u, float v)
    {
        float first = (u - 0.33f) * (u - 0.33f) + (v - 0.45f) * (v - 0.45f);
        float second = (u - 0.72f) * (u - 0.72f) + (v - 0.6f) * (v - 0.6f);
        return 0.9f * (float)System.Math.Exp(-first / 0.04f) + 0.6f * (float)System.Math.Exp(-second / 0.03f);
    }

    void Awake()
    {
        TerrainData data = new TerrainData();
        data.heightmapResolution = kResolution;
        data.size = size;
        float[,] heights = new float[kResolution, kResolution];
        for (int y = 0; y < kResolution; ++y)
            for (int x = 0; x < kResolution; ++x)
                heights[y, x] = HillsAt(x / (kResolution - 1f), y / (kResolution - 1f));
        data.SetHeights(0, 0, heights);

        Texture2D texture = new Texture2D(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture.SetPixel(x, y, grass);
        texture.Apply();
        SplatPrototype splat = new SplatPrototype();
        splat.texture = texture;
        splat.tileSize = new Vector2(size.x, size.z);
        data.splatPrototypes = new SplatPrototype[] { splat };

        Terrain terrain = (Terrain)GetComponent(typeof(Terrain));
        terrain.terrainData = data;
        ((TerrainCollider)GetComponent(typeof(TerrainCollider))).terrainData = data;
        Debug.Log("SampleHills: " + data.heightmapWidth + " x " + data.heightmapHeight + " heights, " +
                  data.mipLevels + " levels above the finest");
    }
}
