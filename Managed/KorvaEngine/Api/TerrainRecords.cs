// The engine writes these fields when it hands prototypes to scripts.
#pragma warning disable 649

using System.Runtime.InteropServices;

// The terrain's prototypes and trees as scripts hold them. The engine copies
// the prototypes field by field and tree instances byte for byte.
namespace KorvaEngine
{
    // What changed in a terrain's data, as "OnTerrainChanged" tells its
    // users; a load sets every flag.
    [System.Flags]
    public enum TerrainChangedFlags
    {
        HeightmapChanged = 1,
        PrototypesChanged = 2,
        InstancesChanged = 4,
        SplatPrototypesChanged = 8,
        AlphamapsChanged = 16,
        DelayedHeightmapChanged = 32,
        Loaded = 95,
    }

    public sealed class TreePrototype
    {
        GameObject m_Prefab;
        float m_BendFactor;

        public GameObject prefab { get { return m_Prefab; } set { m_Prefab = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
    }

    // Grass or a small object: a texture on a quad, or a prefab's mesh.
    public sealed class DetailPrototype
    {
        GameObject m_Prototype;
        Texture2D m_PrototypeTexture;
        Color m_HealthyColor = new Color(67 / 255f, 249 / 255f, 42 / 255f, 1);
        Color m_DryColor = new Color(205 / 255f, 188 / 255f, 26 / 255f, 1);
        float m_MinWidth = 1;
        float m_MaxWidth = 2;
        float m_MinHeight = 1;
        float m_MaxHeight = 2;
        float m_NoiseSpread = 10;
        float m_BendFactor = 1;
        float m_LightmapFactor = 1;
        int m_GrayscaleLighting;
        int m_RenderMode = 2;
        int m_UsePrototypeMesh;

        public GameObject prototype { get { return m_Prototype; } set { m_Prototype = value; } }
        public Texture2D prototypeTexture { get { return m_PrototypeTexture; } set { m_PrototypeTexture = value; } }
        public Color healthyColor { get { return m_HealthyColor; } set { m_HealthyColor = value; } }
        public Color dryColor { get { return m_DryColor; } set { m_DryColor = value; } }
        public float minWidth { get { return m_MinWidth; } set { m_MinWidth = value; } }
        public float maxWidth { get { return m_MaxWidth; } set { m_MaxWidth = value; } }
        public float minHeight { get { return m_MinHeight; } set { m_MinHeight = value; } }
        public float maxHeight { get { return m_MaxHeight; } set { m_MaxHeight = value; } }
        public float noiseSpread { get { return m_NoiseSpread; } set { m_NoiseSpread = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
        public float lightmapFactor { get { return m_LightmapFactor; } set { m_LightmapFactor = value; } }
        public bool grayscaleLighting { get { return m_GrayscaleLighting != 0; } set { m_GrayscaleLighting = value ? 1 : 0; } }
        public int renderMode { get { return m_RenderMode; } set { m_RenderMode = value; } }
        public bool usePrototypeMesh { get { return m_UsePrototypeMesh != 0; } set { m_UsePrototypeMesh = value ? 1 : 0; } }
    }

    public sealed class SplatPrototype
    {
        Texture2D m_Texture;
        Vector2 m_TileSize = new Vector2(15, 15);

        public Texture2D texture { get { return m_Texture; } set { m_Texture = value; } }
        public Vector2 tileSize { get { return m_TileSize; } set { m_TileSize = value; } }
    }

    // One tree: position normalised across the terrain, its scales and
    // colours, and the index of its prototype.
    [StructLayout(LayoutKind.Sequential)]
    public struct TreeInstance
    {
        public Vector3 position;
        public float widthScale;
        public float heightScale;
        public Color32 color;
        public Color32 lightmapColor;
        public int index;
        internal float temporaryDistance;
    }

    public sealed partial class TerrainData
    {
        // Writes heights (0 to 1) into the heightmap, rows along y, with the
        // block's corner at (xBase, yBase).
        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new System.NullReferenceException();
            Internal_SetHeights(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }

        // The same, leaving the patches' levels of detail to ComputeDelayedLod.
        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new System.NullReferenceException();
            Internal_SetHeightsDelayLOD(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }

        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            if (details == null)
                throw new System.NullReferenceException();
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }

        // Weights of every splat, [y, x, splat].
        public void SetAlphamaps(int x, int y, float[,,] map)
        {
            if (map == null)
                throw new System.NullReferenceException();
            if (map.GetLength(2) != alphamapLayers)
                throw new System.ArgumentException("The third dimension of the map must hold one weight per splat");
            Internal_SetAlphamaps(x, y, map.GetLength(1), map.GetLength(0), map);
        }
    }
}
