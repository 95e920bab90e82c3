using KorvaEngine;

// The camera's script: it counts the game's starts in the player
// preferences, greets with a text of the game's resources and names the
// machine; Q steps to the next quality level (after the last
// comes the first again) and says which one is in use; after each render of
// the camera it draws a magenta sight with immediate drawing, centred at a
// point given as fractions of the camera's picture. Its GUI shows a box on
// the left, under the hit counter, with a button that pauses the game (game
// time stops) and resumes it, and a window at the bottom left with a field
// for the player's name, which holds the keyboard from the start and which
// the player preferences keep.
public class SampleView : MonoBehaviour
{
    public float sightX = 0.25f;
    public float sightY = 0.75f;
    public float armLength = 16;
    public float halfThickness = 2;

    static readonly string[] kLevelNames = { "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" };
    const int kLastLevel = 5;
    const string kStartsKey = "SampleView starts";
    const string kNameKey = "SampleView player name";

    Material m_Sight;
    bool m_Paused;
    string m_PlayerName = "";
    // Placed 122 pixels above the bottom of the screen when the game starts,
    // wide enough for the longest line of the keys beside their scrollbar.
    Rect m_NameWindow = new Rect { x = 10, width = 290, height = 106 };
    // The window grows upwards by a list of the keys while its toggle is on.
    bool m_ShowKeys;
    Vector2 m_KeysScroll;
    const float kKeysHeight = 52;
    static readonly string[] kKeys = { "Arrows: walk", "Space: jump and boost", "M: the sign's motor",
                                       "Q: next quality level", "Escape: quit" };

    static string DescribeLevel()
    {
        int level = QualitySettings.currentLevel;
        return kLevelNames[level] + " (" + level + ")";
    }

    void Start()
    {
        m_Sight = new Material("Shader \"Sample/Sight\" { SubShader { Pass { ZTest Always ZWrite Off Cull Off " +
                               "Lighting Off Color (1,0,1,1) } } }");
        Debug.Log("SampleView: quality " + DescribeLevel());

        int starts = PlayerPrefs.GetInt(kStartsKey, 0) + 1;
        PlayerPrefs.SetInt(kStartsKey, starts);
        m_PlayerName = PlayerPrefs.GetString(kNameKey, "");
        m_NameWindow.y = Screen.height - 122;
        // The name field holds the keyboard from the start.
        GUI.FocusControl("player name");
        TextAsset greeting = (TextAsset)Resources.Load("greetings/hello", typeof(TextAsset));
        Debug.Log("SampleView: start " + starts + ", greeting \"" + (greeting != null ? greeting.text : "(none)") + "\"");
        Debug.Log("SampleView: " + SystemInfo.operatingSystem + ", " + SystemInfo.processorCount + " processors, " +
                  SystemInfo.graphicsDeviceName);
    }

    void Update()
    {
        if (!Input.GetKeyDown(KeyCode.Q))
            return;
        if (QualitySettings.currentLevel == kLastLevel)
            QualitySettings.currentLevel = 0;
        else
            QualitySettings.IncreaseLevel();
        Debug.Log("SampleView: quality " + DescribeLevel() + " at frame " + Time.frameCount);
    }

    static void Bar(float left, float bottom, float right, float top)
    {
        GL.Vertex3(left, bottom, 0);
        GL.Vertex3(right, bottom, 0);
        GL.Vertex3(right, top, 0);
        GL.Vertex3(left, top, 0);
    }

    void OnPostRender()
    {
        Rect pixels = camera.pixelRect;
        float x = pixels.x + pixels.width * sightX;
        float y = pixels.y + pixels.height * sightY;
        GL.PushMatrix();
        GL.LoadPixelMatrix();
        m_Sight.SetPass(0);
        GL.Begin(GL.QUADS);
        Bar(x - armLength, y - halfThickness, x + armLength, y + halfThickness);
        Bar(x - halfThickness, y - armLength, x + halfThickness, y + armLength);
        GL.End();
        GL.PopMatrix();
    }

    void OnGUI()
    {
        GUI.Box(new Rect { x = 10, y = 60, width = 140, height = 80 }, "Sample");
        if (GUI.Button(new Rect { x = 20, y = 88, width = 120, height = 40 }, m_Paused ? "Resume" : "Pause"))
        {
            m_Paused = !m_Paused;
            Time.timeScale = m_Paused ? 0 : 1;
            Debug.Log("SampleView: " + (m_Paused ? "paused" : "resumed") + " at frame " + Time.frameCount);
        }
        m_NameWindow = GUILayout.Window(1, m_NameWindow, NameWindow, "Player");
    }

    // The name is stored as it is typed; Enter says so in the log.
    void NameWindow(int id)
    {
        GUILayout.Label("Your name:");
        GUI.SetNextControlName("player name");
        string typed = GUILayout.TextField(m_PlayerName, 20);
        if (typed != m_PlayerName)
        {
            m_PlayerName = typed;
            PlayerPrefs.SetString(kNameKey, m_PlayerName);
        }
        bool showKeys = GUILayout.Toggle(m_ShowKeys, "Keys");
        if (showKeys != m_ShowKeys)
        {
            m_ShowKeys = showKeys;
            Debug.Log("SampleView: keys " + (showKeys ? "shown" : "hidden") + " at frame " + Time.frameCount);
            float grow = (showKeys ? 1 : -1) * (kKeysHeight + 4);
            m_NameWindow.y -= grow;
            m_NameWindow.height += grow;
        }
        if (m_ShowKeys)
        {
            m_KeysScroll = GUILayout.BeginScrollView(m_KeysScroll, GUILayout.Height(kKeysHeight));
            foreach (string line in kKeys)
                GUILayout.Label(line);
            GUILayout.EndScrollView();
        }
        Event evt = Event.current;
        if (evt.type == EventType.KeyDown && evt.keyCode == KeyCode.Return)
            Debug.Log("SampleView: player name \"" + m_PlayerName + "\" stored");
        GUI.DragWindow(new Rect { x = 0, y = 0, width = 10000, height = 20 });
    }
}
