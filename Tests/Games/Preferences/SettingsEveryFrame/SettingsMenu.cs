using KorvaEngine;

// The first run stores a hundred settings every frame for 30 frames, reading
// each back at once, and a note as it quits. The second run finds the values
// of the first run's last frame and the note.
public class SettingsMenu : MonoBehaviour
{
    const int kFrames = 30;
    const int kSettings = 100;
    int run;
    int frame;
    bool readBack = true;

    void Start()
    {
        run = PlayerPrefs.GetInt("runs", 0) + 1;
        PlayerPrefs.SetInt("runs", run);
        if (run == 1)
            return;
        Check.That("runs-counted", run == 2, "run " + run);
        bool kept = true;
        string detail = "";
        for (int i = 0; i < kSettings; ++i)
        {
            int value = PlayerPrefs.GetInt("setting" + i, -1);
            if (value != kFrames * 1000 + i)
            {
                kept = false;
                detail = "setting" + i + " is " + value;
            }
        }
        Check.That("last-frame-kept", kept, detail);
        Check.Near("volume-kept", PlayerPrefs.GetFloat("volume", -1), kFrames / 100f, 0f);
        Check.That("name-kept", PlayerPrefs.GetString("name", "") == "Pilot " + kFrames,
                   "name is " + PlayerPrefs.GetString("name", ""));
        Check.That("quit-note-kept", PlayerPrefs.GetString("note", "") == "bye",
                   "note is \"" + PlayerPrefs.GetString("note", "") + "\"");
        Application.Quit();
    }

    void Update()
    {
        if (run != 1)
            return;
        ++frame;
        for (int i = 0; i < kSettings; ++i)
        {
            PlayerPrefs.SetInt("setting" + i, frame * 1000 + i);
            if (PlayerPrefs.GetInt("setting" + i, -1) != frame * 1000 + i)
                readBack = false;
        }
        PlayerPrefs.SetFloat("volume", frame / 100f);
        PlayerPrefs.SetString("name", "Pilot " + frame);
        if (frame < kFrames)
            return;
        Check.That("read-back-at-once", readBack, "a setting read back other than it was set");
        Application.Quit();
    }

    void OnApplicationQuit()
    {
        if (run == 1)
            PlayerPrefs.SetString("note", "bye");
    }
}
