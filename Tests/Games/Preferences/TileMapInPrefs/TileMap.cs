using KorvaEngine;

// Run 1 stores every tile and quits; run 2 reads every tile each frame, as
// an editor drawing the map would, and quits after ten frames.
public class TileMap : MonoBehaviour
{
    const int kSide = 64;
    const int kFrames = 10;
    int run;
    int frames;
    int wrong;

    static int Tile(int x, int y)
    {
        return (x * 13 + y * 7) % 5;
    }

    void Start()
    {
        run = PlayerPrefs.GetInt("run", 0) + 1;
        PlayerPrefs.SetInt("run", run);
        if (run != 1)
            return;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                PlayerPrefs.SetInt("tile_" + x + "_" + y, Tile(x, y));
        Application.Quit();
    }

    void Update()
    {
        if (run != 2)
            return;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (PlayerPrefs.GetInt("tile_" + x + "_" + y, -1) != Tile(x, y))
                    ++wrong;
        if (++frames < kFrames)
            return;
        Check.That("map-drawn-from-prefs", wrong == 0, wrong + " tiles read wrong over " + kFrames + " frames");
        Application.Quit();
    }
}
