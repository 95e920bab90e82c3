using KorvaEngine;

// The tentacle's script bends its skinned mesh at the joint: the tip bone
// turns to the left and back, `bend` degrees at most, once every four
// seconds, while the tentacle's clip sways the base bone. It says how far
// the tip is bent at frame 30. C cross-fades the base bone between its two
// clips over half a second; the script says the weight of the clip it fades
// to for the frames of the fade.
public class SampleTentacle : MonoBehaviour
{
    const float kFadeSeconds = 0.5f;
    static readonly string[] kClips = { "Sway", "Nod" };

    public float bend = 70;
    Transform tip;
    int playing;
    AnimationState fadingIn;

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
        CrossFadeOnKey();
    }

    void CrossFadeOnKey()
    {
        if (fadingIn != null)
        {
            Debug.Log("SampleTentacle: " + fadingIn.name + " weighs " + fadingIn.weight);
            if (fadingIn.weight >= 1.0f)
                fadingIn = null;
        }
        if (!Input.GetKeyDown(KeyCode.C) || animation == null)
            return;
        playing = 1 - playing;
        animation.CrossFade(kClips[playing], kFadeSeconds);
        fadingIn = animation[kClips[playing]];
        Debug.Log("SampleTentacle: cross-fades to " + kClips[playing] + ", which weighs " + fadingIn.weight);
    }
}
