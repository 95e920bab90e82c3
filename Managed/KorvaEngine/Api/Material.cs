namespace KorvaEngine
{
    public partial class Material
    {
        // A material with a new shader made from the shader text.
        public Material(string contents)
        {
            Internal_CreateWithString(this, contents);
        }

        public Material(Shader shader)
        {
            Internal_CreateWithShader(this, shader);
        }

        // A copy of the source's shader and values.
        public Material(Material source)
        {
            Internal_CreateWithMaterial(this, source);
        }

        public Color color
        {
            get { return GetColor("_Color"); }
            set { SetColor("_Color", value); }
        }

        public Texture mainTexture
        {
            get { return GetTexture("_MainTex"); }
            set { SetTexture("_MainTex", value); }
        }

        public Vector2 mainTextureOffset
        {
            get { return GetTextureOffset("_MainTex"); }
            set { SetTextureOffset("_MainTex", value); }
        }

        public Vector2 mainTextureScale
        {
            get { return GetTextureScale("_MainTex"); }
            set { SetTextureScale("_MainTex", value); }
        }

        public Vector2 GetTextureOffset(string propertyName)
        {
            Vector2 offset;
            Internal_GetTextureOffset(propertyName, out offset);
            return offset;
        }

        public Vector2 GetTextureScale(string propertyName)
        {
            Vector2 scale;
            Internal_GetTextureScale(propertyName, out scale);
            return scale;
        }

        // The default when no sub-shader has the tag: the empty string.
        public string GetTag(string tag, bool searchFallbacks)
        {
            return GetTag(tag, searchFallbacks, "");
        }
    }

    // Property values applied to one draw on top of its material's. Holds at
    // most 144 bytes of values: twelve floats, six vectors or colours, or two
    // matrices; an Add that does not fit answers false and changes nothing.
    public sealed partial class MaterialPropertyBlock
    {
        // The engine's record, made by InitBlock and freed by DestroyBlock;
        // only the engine reads and writes it.
#pragma warning disable 169
        System.IntPtr m_Ptr;
#pragma warning restore 169

        public MaterialPropertyBlock()
        {
            InitBlock();
        }

        ~MaterialPropertyBlock()
        {
            DestroyBlock();
        }

        public bool AddFloat(string name, float value)
        {
            return AddFloat(Shader.PropertyToID(name), value);
        }

        public bool AddVector(string name, Vector4 value)
        {
            return AddVector(Shader.PropertyToID(name), value);
        }

        public bool AddColor(string name, Color value)
        {
            return AddColor(Shader.PropertyToID(name), value);
        }

        public bool AddMatrix(string name, Matrix4x4 value)
        {
            return AddMatrix(Shader.PropertyToID(name), value);
        }
    }
}
