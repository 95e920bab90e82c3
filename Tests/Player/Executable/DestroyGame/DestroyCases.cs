using KorvaEngine;

// A small game whose scripts destroy their own component or game object from
// OnDisable and OnEnable, the way players' scripts do; each logs what it
// did, and GameEnds quits after a few frames. DestroyGameTests.cpp runs the
// player on it.

// Deactivates its game object, then destroys that object at once from the
// OnDisable this brings.
public class DeactivateThenDestroyGameObject : MonoBehaviour
{
    bool m_Leaving;

    void Update()
    {
        m_Leaving = true;
        gameObject.active = false;
        Debug.Log("DestroyCases: deactivated and destroyed " + (this == null));
    }

    void OnDisable()
    {
        if (m_Leaving)
            DestroyImmediate(gameObject);
    }
}

// Destroys itself later; when that comes, its OnDisable asks for both a
// later and an immediate destruction.
public class DestroyTwiceFromOnDisable : MonoBehaviour
{
    void Update()
    {
        Destroy(this);
        Debug.Log("DestroyCases: destroy asked");
    }

    void OnDisable()
    {
        Destroy(this);
        DestroyImmediate(this);
        Debug.Log("DestroyCases: destroyed twice from OnDisable");
    }
}

// Disables itself, then destroys itself at once from OnDisable.
public class DisableThenDestroyImmediate : MonoBehaviour
{
    void Update()
    {
        enabled = false;
        Debug.Log("DestroyCases: disabled and destroyed " + (this == null));
    }

    void OnDisable() { DestroyImmediate(this); }
}

// Disables itself, is enabled again by a delayed call, and destroys itself
// at once from the OnEnable this brings.
public class EnableThenDestroyImmediate : MonoBehaviour
{
    bool m_Again;

    void Update()
    {
        enabled = false;
        Invoke("EnableAgain", 0.01f);
    }

    void EnableAgain()
    {
        m_Again = true;
        enabled = true;
        Debug.Log("DestroyCases: enabled and destroyed " + (this == null));
    }

    void OnEnable()
    {
        if (m_Again)
            DestroyImmediate(this);
    }
}

public class GameEnds : MonoBehaviour
{
    void Update()
    {
        if (Time.frameCount < 10)
            return;
        Debug.Log("DestroyCases: survivors " + FindObjectsOfType(typeof(MonoBehaviour)).Length);
        Application.Quit();
    }
}
