namespace KorvaEngine
{
    // Pixel layouts of textures. Scripts read and write pixels of Alpha8,
    // RGB24 and ARGB32 textures; the DXT formats are compressed blocks.
    public enum TextureFormat
    {
        Alpha8 = 1,
        ARGB4444 = 2,
        RGB24 = 3,
        RGBA32 = 4,
        ARGB32 = 5,
        RGB565 = 7,
        DXT1 = 10,
        DXT3 = 11,
        DXT5 = 12,
    }

    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        // Depth only, sampled as a shadow map.
        Depth = 1,
    }

    public partial class Texture
    {
        public int width { get { return Internal_GetWidth(this); } }
        public int height { get { return Internal_GetHeight(this); } }

        // The side of a mip level: never below one pixel.
        internal static int MipSize(int size, int miplevel)
        {
            if (miplevel < 0 || miplevel >= 31)
                return 1;
            return System.Math.Max(size >> miplevel, 1);
        }
    }

    public sealed partial class Texture2D
    {
        // ARGB32 with mip levels.
        public Texture2D(int width, int height)
        {
            Internal_Create(this, width, height, (int)TextureFormat.ARGB32, true);
        }

        // Raises KorvaException for sizes above 10000 or an unknown format.
        public Texture2D(int width, int height, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, width, height, (int)format, mipmap);
        }

        // A whole mip level, rows from the bottom.
        public void SetPixels(Color[] colors)
        {
            SetPixels(colors, 0);
        }

        public void SetPixels(Color[] colors, int miplevel)
        {
            SetPixels(0, 0, MipSize(width, miplevel), MipSize(height, miplevel), colors, miplevel);
        }

        public void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors)
        {
            SetPixels(x, y, blockWidth, blockHeight, colors, 0);
        }

        public Color[] GetPixels()
        {
            return GetPixels(0);
        }

        public Color[] GetPixels(int miplevel)
        {
            return GetPixels(0, 0, MipSize(width, miplevel), MipSize(height, miplevel), miplevel);
        }

        public Color[] GetPixels(int x, int y, int blockWidth, int blockHeight)
        {
            return GetPixels(x, y, blockWidth, blockHeight, 0);
        }

        // Rebuilds the mip levels and uploads.
        public void Apply()
        {
            Apply(true);
        }

        // Keeps the format and the mip-level flag.
        public bool Resize(int width, int height)
        {
            return Internal_ResizeWH(width, height);
        }

        public Rect[] PackTextures(Texture2D[] textures, int padding)
        {
            return PackTextures(textures, padding, 2048);
        }

        public void ReadPixels(Rect source, int destX, int destY)
        {
            ReadPixels(source, destX, destY, true);
        }
    }

    public sealed partial class Cubemap
    {
        // Six square faces with a power-of-two side.
        public Cubemap(int size, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, size, (int)format, mipmap);
        }

        public Color[] GetPixels(int face)
        {
            return GetPixels(face, 0);
        }

        public void SetPixels(Color[] colors, int face)
        {
            SetPixels(colors, face, 0);
        }

        public void Apply()
        {
            Apply(true);
        }
    }

    public partial class RenderTexture
    {
        // Made on the device the first time it becomes active or Create is
        // called. depth: bits of the depth buffer (0, 16 or 24).
        public RenderTexture(int width, int height, int depth)
        {
            Internal_CreateRenderTexture(this);
            this.width = width;
            this.height = height;
            this.depth = depth;
        }

        public RenderTexture(int width, int height, int depth, RenderTextureFormat format) : this(width, height, depth)
        {
            this.format = (int)format;
        }

        // Only while the texture is not created.
        public new int width
        {
            get { return Internal_GetWidth(this); }
            set { Internal_SetWidth(this, value); }
        }

        public new int height
        {
            get { return Internal_GetHeight(this); }
            set { Internal_SetHeight(this, value); }
        }

        // A pooled texture without a depth buffer, for this frame.
        public static RenderTexture GetTemporary(int width, int height)
        {
            return GetTemporary(width, height, 0, (int)RenderTextureFormat.ARGB32);
        }

        public static RenderTexture GetTemporary(int width, int height, int depthBuffer)
        {
            return GetTemporary(width, height, depthBuffer, (int)RenderTextureFormat.ARGB32);
        }

        // How far texel centres are from texel corners on this device.
        public Vector2 GetTexelOffset()
        {
            Vector2 offset;
            Internal_GetTexelOffset(out offset);
            return offset;
        }
    }
}
