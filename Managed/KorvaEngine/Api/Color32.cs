using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // A colour of four bytes, as the engine stores vertex and tree colours.
    [StructLayout(LayoutKind.Sequential)]
    public struct Color32
    {
        public byte r, g, b, a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public static implicit operator Color(Color32 c)
        {
            return new Color(c.r / 255f, c.g / 255f, c.b / 255f, c.a / 255f);
        }

        public static implicit operator Color32(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }

        static byte ToByte(float channel)
        {
            float clamped = channel < 0 ? 0 : (channel > 1 ? 1 : channel);
            return (byte)(clamped * 255f + 0.5f);
        }

        public override string ToString()
        {
            return string.Format("RGBA({0}, {1}, {2}, {3})", r, g, b, a);
        }
    }
}
