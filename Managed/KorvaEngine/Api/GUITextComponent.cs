namespace KorvaEngine
{
    // The screen-space text component: its members that are more than one
    // engine call.
    public partial class GUIText
    {
        // Pixels the text is moved by from its place on the screen; a text
        // that is not pixel correct ignores it.
        public Vector2 pixelOffset
        {
            get
            {
                Vector2 offset;
                Internal_GetPixelOffset(out offset);
                return offset;
            }
            set { Internal_SetPixelOffset(value.x, value.y); }
        }
    }
}
