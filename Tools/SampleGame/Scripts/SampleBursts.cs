using KorvaEngine;

// Sparks in bursts: the emitter on the same object emits nothing by itself;
// every `every` seconds the script emits `burst` sparks at once, in low hops
// that keep them near where they leap from.
public class SampleBursts : MonoBehaviour
{
    public int burst = 30;
    public float every = 0.5f;

    float next;
    int bursts;

    void Start()
    {
        particleEmitter.emit = false;
        particleEmitter.localVelocity = new Vector3(0, 2.5f, 0);
        particleEmitter.rndVelocity = new Vector3(0.8f, 0.5f, 0.8f);
    }

    void Update()
    {
        if (Time.time < next)
            return;
        next = Time.time + every;
        particleEmitter.Emit(burst);
        bursts = bursts + 1;
        if (bursts <= 2)
            Debug.Log("SampleBursts: burst " + bursts + ", " + particleEmitter.particleCount + " sparks in the air");
    }
}
