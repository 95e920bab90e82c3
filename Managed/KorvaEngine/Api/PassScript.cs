namespace KorvaEngine
{
    // Base of the scripts that a shader's ScriptPass runs. Before each call
    // the engine fills the material being drawn and the renderer being drawn
    // (null when the object drawn is no renderer component). A pass script
    // adds any of these parameterless methods: bool OnIsSupported() (without
    // it the pass counts as supported), bool OnApply() (true: draw the
    // object's geometry now; without it nothing is drawn), void OnCleanup()
    // (after the object was drawn), void OnBecameVisible() and
    // void OnBecameInvisible().
    public class PassScript : ScriptableObject
    {
        // The engine fills these two, in this order, before anything else
        // this class declares.
        public Material material;
        public Renderer renderer;
    }
}
