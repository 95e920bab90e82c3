using KorvaEngine;

// The tentacle's script bends its skinned mesh at the joint: the tip bone
// turns to the left and back, `bend` degrees at most, once every four
// seconds, while the tentacle's clip sways the base bone. It says how far
// the tip is bent at frame 30.
public class SampleTentacle : MonoBehaviour
{
    public float bend = 70;
    Transform tip;

    void Start()
    {
        tip = transform.Find("Base/Tip");
    }

    void Update()
    {
        float degrees = bend * (float)System.Math.Sin(Time.time * System.Math.PI / 2);
        double half = degrees * System.Math.PI / 360;
        tip.localRotation = new Quaternion(0, 0, (float)System.Math.Sin(half), (float)System.Math.Cos(half));
        if (Time.frameCount == 30)
            Debug.Log("SampleTentacle: frame 30, tip bent " + (int)degrees + " degrees");
    }
}
