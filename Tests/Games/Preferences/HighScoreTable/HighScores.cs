using KorvaEngine;

// Ten places of names and scores, "place0" the best. The first run clears
// the table and enters 25 scores, one a frame, each pushing the lower places
// down; the last frame clears it again and enters three. The second run finds
// those three, best first, and nothing below them.
public class HighScores : MonoBehaviour
{
    const int kPlaces = 10;
    int run;
    int frame;

    static int Score(int i)
    {
        return (i * 37) % 101;
    }

    void Enter(string name, int score)
    {
        int place = 0;
        while (place < kPlaces && PlayerPrefs.HasKey("place" + place) &&
               PlayerPrefs.GetInt("place" + place + "score", 0) >= score)
            ++place;
        if (place == kPlaces)
            return;
        for (int below = kPlaces - 1; below > place; --below)
        {
            if (!PlayerPrefs.HasKey("place" + (below - 1)))
                continue;
            PlayerPrefs.SetString("place" + below, PlayerPrefs.GetString("place" + (below - 1)));
            PlayerPrefs.SetInt("place" + below + "score", PlayerPrefs.GetInt("place" + (below - 1) + "score"));
        }
        PlayerPrefs.SetString("place" + place, name);
        PlayerPrefs.SetInt("place" + place + "score", score);
    }

    string Table()
    {
        string text = "";
        for (int place = 0; place < kPlaces && PlayerPrefs.HasKey("place" + place); ++place)
            text += PlayerPrefs.GetString("place" + place) + ":" + PlayerPrefs.GetInt("place" + place + "score") + " ";
        return text;
    }

    void Start()
    {
        run = PlayerPrefs.GetInt("run", 0) + 1;
        PlayerPrefs.SetInt("run", run);
        if (run == 1)
            return;
        Check.That("table-kept", Table() == "c:90 a:50 b:10 ", "the table reads " + Table());
        Application.Quit();
    }

    void Update()
    {
        if (run != 1)
            return;
        ++frame;
        if (frame <= 25)
        {
            Enter("p" + frame, Score(frame));
            return;
        }
        bool sorted = true;
        for (int place = 1; place < kPlaces; ++place)
            sorted &= PlayerPrefs.GetInt("place" + (place - 1) + "score") >= PlayerPrefs.GetInt("place" + place + "score");
        Check.That("table-sorted", sorted && PlayerPrefs.HasKey("place9") && !PlayerPrefs.HasKey("place10"),
                   "the table reads " + Table());
        PlayerPrefs.DeleteAll();
        PlayerPrefs.SetInt("run", run);
        Enter("a", 50);
        Enter("b", 10);
        Enter("c", 90);
        Check.That("refilled-in-one-frame", Table() == "c:90 a:50 b:10 ", "the table reads " + Table());
        Application.Quit();
    }
}
