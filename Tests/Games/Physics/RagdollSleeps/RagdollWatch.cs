using KorvaEngine;

// Pushes the pelvis forward at the start; at ten seconds says whether every
// part sleeps.
public class RagdollWatch : MonoBehaviour
{
    static readonly string[] kParts = { "Pelvis", "Chest", "Head", "LeftLeg", "RightLeg", "LeftArm", "RightArm" };

    int frames;

    void Start()
    {
        rigidbody.velocity = new Vector3(0, 0, 2);
    }

    void Update()
    {
        if (++frames != 600)
            return;
        string awake = "";
        foreach (string part in kParts)
        {
            Rigidbody body = (Rigidbody)GameObject.Find(part).GetComponent(typeof(Rigidbody));
            if (!body.IsSleeping())
                awake += " " + part + " at " + body.velocity.magnitude + " m/s, " + body.angularVelocity.magnitude + " rad/s;";
        }
        Check.That("ragdoll-sleeps", awake == "", "awake:" + awake);
        Application.Quit();
    }
}
