using KorvaEngine;

// The camera's script: it counts the game's starts in the player
// preferences, greets with a text of the game's resources and names the
// machine; Q steps to the next quality level (after the last
// comes the first again) and says which one is in use; after each render of
// the camera it draws a magenta sight with immediate drawing, centred at a
// point given as fractions of the camera's picture. Its GUI shows a box on
// the left, under the hit counter, with a button that pauses the game (game
// time stops) and resumes it.
public class SampleView : MonoBehaviour
{
    public float sightX = 0.25f;
    public float sightY = 0.75f;
    public float armLength = 16;
    public float halfThickness = 2;

    static readonly string[] kLevelNames = { "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" };
    const int kLastLevel = 5;
    const string kStartsKey = "SampleView starts";

    Material m_Sight;
    bool m_Paused;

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
    }
}
