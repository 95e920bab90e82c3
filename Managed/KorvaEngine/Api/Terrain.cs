using System.Collections.Generic;

namespace KorvaEngine
{
    // Draws a terrain's data for every camera that culls: the engine calls
    // CullAllTerrains before each camera culls, and each enabled terrain
    // queues its patch meshes, trees and detail meshes for that camera alone.
    // Patches are chosen per camera from the top of the level tree down: a
    // patch is split while its largest height error would show as more than
    // pixelError pixels at its nearest point; edges that meet a coarser
    // neighbour fold their in-between vertices onto that neighbour's.
    public sealed class Terrain : MonoBehaviour
    {
        public TerrainData terrainData;
        // How many pixels a patch may be off the full-resolution heights.
        public float pixelError = 5;
        // Trees and detail meshes are drawn only this near the camera.
        public float treeDistance = 2000;
        public float detailObjectDistance = 80;

        const int kPatchCells = 16;
        const int kPatchSide = kPatchCells + 1;
        // A patch no culling has chosen for this many culls gives its mesh up.
        const int kUnusedCulls = 120;
        const string kBaseMapShader =
            "Shader \"Hidden/Terrain/BaseMap\" {\n" +
            "Properties { _MainTex (\"Base (RGB)\", 2D) = \"white\" {} }\n" +
            "SubShader { Pass {\n" +
            "\tMaterial { Diffuse (1,1,1,1) Ambient (1,1,1,1) }\n" +
            "\tLighting On\n" +
            "\tSetTexture [_MainTex] { Combine texture * primary }\n" +
            "}\n" +
            "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Fog { Mode Off } Offset 1, 1 }\n" +
            "} }\n";
        const string kDetailShader =
            "Shader \"Hidden/Terrain/Details\" {\n" +
            "Properties { _MainTex (\"Atlas\", 2D) = \"white\" {} }\n" +
            "SubShader {\n" +
            "\tLighting Off Cull Off AlphaTest Greater 0.5\n" +
            "\tBindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n" +
            "\tPass { SetTexture [_MainTex] { Combine texture * primary, texture } }\n" +
            "} }\n";

        sealed class Patch
        {
            public Mesh mesh;
            public int builtLevel = -1;
            public int stitch = -1;
            public int lastCull;
        }

        // One patch chosen for a camera.
        struct Choice
        {
            public int x;
            public int y;
            public int level;
        }

        static readonly List<Terrain> s_Terrains = new List<Terrain>();
        // Strips by their stitch code: the folding step of each edge.
        static readonly Dictionary<int, ushort[]> s_Strips = new Dictionary<int, ushort[]>();

        readonly Dictionary<int, Patch> m_Patches = new Dictionary<int, Patch>();
        readonly Dictionary<int, Mesh> m_DetailMeshes = new Dictionary<int, Mesh>();
        readonly List<Choice> m_Chosen = new List<Choice>();
        int[] m_LevelAt = new int[0];
        int m_Culls;
        Material m_BaseMapMaterial;
        Material m_DetailMaterial;
        TerrainData m_Listening;
        // Read from the data until it changes; null or -1 until then.
        TreeInstance[] m_Trees;
        Mesh[] m_TreeMeshes;
        Material[] m_TreeMaterials;
        int m_DetailPrototypeCount = -1;

        void OnEnable()
        {
            if (!s_Terrains.Contains(this))
                s_Terrains.Add(this);
        }

        void OnDisable()
        {
            s_Terrains.Remove(this);
            ReleaseMeshes();
        }

        void OnDestroy()
        {
            s_Terrains.Remove(this);
            ReleaseMeshes();
            if (m_BaseMapMaterial != null)
                DestroyImmediate(m_BaseMapMaterial);
            if (m_DetailMaterial != null)
                DestroyImmediate(m_DetailMaterial);
        }

        // The terrain data tells its users what changed; the patches, detail
        // meshes and trees are made and read again.
        void OnTerrainChanged(int flags)
        {
            ReleaseMeshes();
        }

        public static void CullAllTerrains(int cullingMask)
        {
            Camera camera = Camera.current;
            if (camera == null)
                return;
            // A terrain's drawing may disable another one.
            Terrain[] terrains = s_Terrains.ToArray();
            foreach (Terrain terrain in terrains)
            {
                if (terrain == null || terrain.terrainData == null || !terrain.enabled)
                    continue;
                if (((1 << terrain.gameObject.layer) & cullingMask) == 0)
                    continue;
                terrain.Draw(camera);
            }
        }

        // The engine calls this with the light before it collects the
        // casters of the light's shadow map for the camera. The patches and
        // trees this camera's cull queued are among the camera's one-frame
        // renderers, which cast shadows already: nothing more to queue.
        public static void CullAllTerrainsShadowCaster(Light light)
        {
        }

        void Draw(Camera camera)
        {
            TerrainData data = terrainData;
            if (data.heightmapWidth < kPatchSide)
                return;
            if (m_Listening != data)
            {
                ReleaseMeshes();
                data.AddUser(gameObject);
                m_Listening = data;
            }
            ++m_Culls;
            Vector3 origin = transform.position;
            Vector3 eye = camera.transform.position - origin;
            ChoosePatches(data, camera, eye);
            DrawPatches(data, camera, origin);
            DrawTrees(data, camera, origin, eye);
            DrawDetails(data, camera, origin, eye);
            DropUnusedPatches();
        }

        // How many pixels one world unit of height error covers at this
        // distance from the camera.
        static float PixelsPerUnit(Camera camera, float distance)
        {
            float pixels = camera.pixelHeight;
            if (camera.orthographic)
                return pixels / (2 * System.Math.Max(camera.orthographicSize, 1e-6f));
            double halfAngle = camera.fieldOfView * 0.5 * System.Math.PI / 180;
            double tan = System.Math.Max(System.Math.Tan(halfAngle), 1e-6);
            return (float)(pixels / (2 * tan * System.Math.Max(distance, 1e-6f)));
        }

        void ChoosePatches(TerrainData data, Camera camera, Vector3 eye)
        {
            m_Chosen.Clear();
            int top = data.mipLevels;
            int finest = (data.heightmapWidth - 1) / kPatchCells;
            if (m_LevelAt.Length != finest * finest)
                m_LevelAt = new int[finest * finest];
            Choose(data, camera, eye, 0, 0, top);
            foreach (Choice c in m_Chosen)
            {
                int span = 1 << c.level;
                for (int y = c.y * span; y < (c.y + 1) * span && y < finest; ++y)
                    for (int x = c.x * span; x < (c.x + 1) * span && x < finest; ++x)
                        m_LevelAt[y * finest + x] = c.level;
            }
        }

        void Choose(TerrainData data, Camera camera, Vector3 eye, int x, int y, int level)
        {
            if (level > 0)
            {
                Bounds bounds = data.GetBounds(x, y, level);
                float distance = (float)System.Math.Sqrt(bounds.SqrDistance(eye));
                float error = data.GetMaximumHeightError(x, y, level) * PixelsPerUnit(camera, distance);
                if (error > pixelError)
                {
                    Choose(data, camera, eye, 2 * x, 2 * y, level - 1);
                    Choose(data, camera, eye, 2 * x + 1, 2 * y, level - 1);
                    Choose(data, camera, eye, 2 * x, 2 * y + 1, level - 1);
                    Choose(data, camera, eye, 2 * x + 1, 2 * y + 1, level - 1);
                    return;
                }
            }
            Choice choice;
            choice.x = x;
            choice.y = y;
            choice.level = level;
            m_Chosen.Add(choice);
        }

        // The level of the patch beside this one across an edge; -1 outside
        // the terrain.
        int NeighbourLevel(int finest, int cellX, int cellY)
        {
            if (cellX < 0 || cellY < 0 || cellX >= finest || cellY >= finest)
                return -1;
            return m_LevelAt[cellY * finest + cellX];
        }

        // How many of its own vertices each edge folds into one: 1 where the
        // neighbour is as fine or finer, 2^difference where it is coarser.
        // Packed 4 bits an edge: x low, x high, y low, y high.
        int StitchCode(int finest, Choice c)
        {
            int span = 1 << c.level;
            int x0 = c.x * span;
            int y0 = c.y * span;
            int[] beside = {
                NeighbourLevel(finest, x0 - 1, y0), NeighbourLevel(finest, x0 + span, y0),
                NeighbourLevel(finest, x0, y0 - 1), NeighbourLevel(finest, x0, y0 + span),
            };
            int code = 0;
            for (int edge = 0; edge < 4; ++edge)
            {
                int difference = System.Math.Max(beside[edge] - c.level, 0);
                code |= System.Math.Min(difference, 4) << (4 * edge);
            }
            return code;
        }

        void DrawPatches(TerrainData data, Camera camera, Vector3 origin)
        {
            Material material = BaseMapMaterial(data);
            int finest = (data.heightmapWidth - 1) / kPatchCells;
            Vector3 scale = data.heightmapScale;
            foreach (Choice c in m_Chosen)
            {
                int key = (c.level << 24) | (c.y << 12) | c.x;
                Patch patch;
                // A mesh someone else destroyed is made again.
                if (!m_Patches.TryGetValue(key, out patch) || patch.mesh == null)
                {
                    patch = new Patch();
                    patch.mesh = new Mesh();
                    patch.mesh.subMeshCount = 1;
                    m_Patches[key] = patch;
                }
                patch.lastCull = m_Culls;
                int stitch = StitchCode(finest, c);
                if (patch.builtLevel != c.level)
                {
                    data.UpdatePatchMesh(patch.mesh, c.x, c.y, c.level, 1, null);
                    patch.mesh.RecalculateBounds();
                    patch.builtLevel = c.level;
                    patch.stitch = -1;
                }
                if (patch.stitch != stitch)
                {
                    data.UpdatePatchIndicesFast(patch.mesh, Strip(stitch));
                    patch.stitch = stitch;
                }
                float cells = kPatchCells << c.level;
                Vector3 corner = origin + new Vector3(cells * c.x * scale.x, 0, cells * c.y * scale.z);
                Graphics.DrawMesh(patch.mesh, corner, Quaternion.identity, material, gameObject.layer, camera, 0,
                                  null);
            }
        }

        // The 17 x 17 grid (vertex i x 17 + j at column i along x, row j
        // along z) as one strip, row pair after row pair joined by repeated
        // vertices, every triangle turning clockwise seen from above.
        static ushort[] Strip(int stitch)
        {
            ushort[] strip;
            if (s_Strips.TryGetValue(stitch, out strip))
                return strip;
            List<ushort> indices = new List<ushort>();
            for (int j = 0; j < kPatchCells; ++j)
            {
                if (j > 0)
                {
                    indices.Add(indices[indices.Count - 1]);
                    indices.Add(Fold(stitch, 0, j));
                }
                for (int i = 0; i < kPatchSide; ++i)
                {
                    indices.Add(Fold(stitch, i, j));
                    indices.Add(Fold(stitch, i, j + 1));
                }
            }
            strip = indices.ToArray();
            s_Strips[stitch] = strip;
            return strip;
        }

        // The vertex (i, j) stands for, its edge folded onto the coarser
        // neighbour's vertices: down on the low edges, up on the high ones,
        // so that at every corner the two folds meet in one vertex.
        static ushort Fold(int stitch, int i, int j)
        {
            int xLow = 1 << (stitch & 15);
            int xHigh = 1 << ((stitch >> 4) & 15);
            int yLow = 1 << ((stitch >> 8) & 15);
            int yHigh = 1 << ((stitch >> 12) & 15);
            if (i == 0)
                j -= j % xLow;
            else if (i == kPatchCells)
                j += (xHigh - j % xHigh) % xHigh;
            else if (j == 0)
                i -= i % yLow;
            else if (j == kPatchCells)
                i += (yHigh - i % yHigh) % yHigh;
            return (ushort)(i * kPatchSide + j);
        }

        Material BaseMapMaterial(TerrainData data)
        {
            if (m_BaseMapMaterial == null)
                m_BaseMapMaterial = new Material(kBaseMapShader);
            data.RecalculateBaseMapIfDirty();
            m_BaseMapMaterial.SetTexture("_MainTex", data.GetBaseMap());
            return m_BaseMapMaterial;
        }

        // Each tree draws its prototype prefab's mesh with the prefab's
        // material, scaled by the tree's width and height. The trees and
        // what their prototypes draw are read once until the data changes.
        void DrawTrees(TerrainData data, Camera camera, Vector3 origin, Vector3 eye)
        {
            if (m_Trees == null)
                ReadTrees(data);
            if (m_Trees.Length == 0)
                return;
            Vector3 size = data.size;
            float farthest = treeDistance * treeDistance;
            foreach (TreeInstance tree in m_Trees)
            {
                if (tree.index < 0 || tree.index >= m_TreeMeshes.Length || m_TreeMeshes[tree.index] == null)
                    continue;
                Vector3 local = new Vector3(tree.position.x * size.x, tree.position.y * size.y, tree.position.z * size.z);
                Vector3 toEye = local - eye;
                if (toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z > farthest)
                    continue;
                Matrix4x4 matrix = Matrix4x4.identity;
                matrix.m00 = tree.widthScale;
                matrix.m11 = tree.heightScale;
                matrix.m22 = tree.widthScale;
                matrix.m03 = origin.x + local.x;
                matrix.m13 = origin.y + local.y;
                matrix.m23 = origin.z + local.z;
                Graphics.DrawMesh(m_TreeMeshes[tree.index], matrix, m_TreeMaterials[tree.index], gameObject.layer,
                                  camera, 0, null);
            }
        }

        void ReadTrees(TerrainData data)
        {
            m_Trees = data.treeInstances;
            TreePrototype[] prototypes = data.treePrototypes;
            m_TreeMeshes = new Mesh[prototypes.Length];
            m_TreeMaterials = new Material[prototypes.Length];
            for (int p = 0; p < prototypes.Length; ++p)
            {
                GameObject prefab = prototypes[p].prefab;
                if (prefab == null)
                    continue;
                MeshFilter filter = (MeshFilter)prefab.GetComponent(typeof(MeshFilter));
                Renderer renderer = (Renderer)prefab.GetComponent(typeof(Renderer));
                m_TreeMeshes[p] = filter != null ? filter.sharedMesh : null;
                m_TreeMaterials[p] = renderer != null ? renderer.sharedMaterial : null;
            }
        }

        // Detail patches near the camera, each render mode its own mesh,
        // made once and kept until the data changes.
        void DrawDetails(TerrainData data, Camera camera, Vector3 origin, Vector3 eye)
        {
            if (m_DetailPrototypeCount < 0)
                m_DetailPrototypeCount = data.detailPrototypes.Length;
            int count = data.patchCount;
            if (count == 0 || m_DetailPrototypeCount == 0)
                return;
            data.UpdateDetailPrototypesIfDirty();
            if (m_DetailMaterial == null)
                m_DetailMaterial = new Material(kDetailShader);
            m_DetailMaterial.SetTexture("_MainTex", data.plantAtlasTexture);
            Vector3 size = data.size;
            float patchX = size.x / count;
            float patchZ = size.z / count;
            float farthest = detailObjectDistance * detailObjectDistance;
            for (int y = 0; y < count; ++y)
            {
                for (int x = 0; x < count; ++x)
                {
                    Bounds near = new Bounds(new Vector3((x + 0.5f) * patchX, size.y * 0.5f, (y + 0.5f) * patchZ),
                                             new Vector3(patchX, size.y, patchZ));
                    if (data.IsPatchEmpty(x, y) || near.SqrDistance(eye) > farthest)
                        continue;
                    for (int mode = 0; mode < 3; ++mode)
                    {
                        int key = (mode << 24) | (y << 12) | x;
                        Mesh mesh;
                        if (!m_DetailMeshes.TryGetValue(key, out mesh))
                        {
                            mesh = data.GenerateDetailMesh(x, y, size, mode);
                            m_DetailMeshes[key] = mesh;
                        }
                        if (mesh != null && mesh.vertexCount > 0)
                            Graphics.DrawMesh(mesh, origin, Quaternion.identity, m_DetailMaterial, gameObject.layer,
                                              camera, 0, null);
                    }
                }
            }
        }

        void DropUnusedPatches()
        {
            List<int> unused = null;
            foreach (KeyValuePair<int, Patch> entry in m_Patches)
            {
                if (m_Culls - entry.Value.lastCull > kUnusedCulls)
                {
                    if (unused == null)
                        unused = new List<int>();
                    unused.Add(entry.Key);
                }
            }
            if (unused == null)
                return;
            foreach (int key in unused)
            {
                DestroyImmediate(m_Patches[key].mesh);
                m_Patches.Remove(key);
            }
        }

        // Everything made or read from the data, made or read again when next
        // drawn.
        void ReleaseMeshes()
        {
            m_Trees = null;
            m_TreeMeshes = null;
            m_TreeMaterials = null;
            m_DetailPrototypeCount = -1;
            foreach (Patch patch in m_Patches.Values)
            {
                if (patch.mesh != null)
                    DestroyImmediate(patch.mesh);
            }
            m_Patches.Clear();
            foreach (Mesh mesh in m_DetailMeshes.Values)
            {
                if (mesh != null)
                    DestroyImmediate(mesh);
            }
            m_DetailMeshes.Clear();
        }
    }
}
