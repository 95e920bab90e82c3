using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// The engine's own Terrain script as the render loop calls it before each
// camera culls: which patches of which level it queues, how their edges
// meet, and the trees it adds. The camera's window is 128 pixels high.
namespace KorvaEngine.Tests
{
    public sealed class TerrainDrawing
    {
        // Each mesh queued for the camera since the last call, one a line:
        // corner x and z, width, height, triangles with an area, and how
        // many of them face up; for a patch then the segments of its outline
        // on its sides (x low, x high, z low, z high) and the cracks inside.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string TakeQueuedPatches(Camera camera);
        // How many of the meshes queued for the camera cast shadows.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int CountQueuedShadowCasters(Camera camera);

        // 65 x 65 samples one unit apart, 8 high: 4 x 4 patches of 16 cells,
        // 2 x 2 of 32 above them and the whole terrain at the top.
        static Terrain MakeTerrain(Vector3 position, float[,] heights)
        {
            TerrainData data = new TerrainData();
            data.heightmapResolution = 65;
            data.size = new Vector3(64, 8, 64);
            if (heights != null)
                data.SetHeights(0, 0, heights);
            GameObject holder = new GameObject("Hills");
            holder.transform.position = position;
            Terrain terrain = (Terrain)holder.AddComponent("Terrain");
            terrain.terrainData = data;
            return terrain;
        }

        static Camera MakeCamera(Vector3 position)
        {
            Camera camera = (Camera)new GameObject("Eye").AddComponent("Camera");
            camera.transform.position = position;
            Camera.SetupCurrent(camera);
            return camera;
        }

        // Culls for the current camera and takes what it queued. A shader
        // parsed on this recording device leaves an empty line in the log,
        // so the first cull, which makes the terrain's materials, is allowed
        // that much.
        static string Cull(Camera camera, int cullingMask)
        {
            Terrain.CullAllTerrains(cullingMask);
            string log = Scene.TakeLogText();
            Assert.IsTrue(log.Trim().Length == 0, "the cull logged <" + log + ">");
            return TakeQueuedPatches(camera);
        }

        static void Destroy(Terrain terrain, Camera camera)
        {
            TerrainData data = terrain.terrainData;
            Object.DestroyImmediate(terrain.gameObject);
            Object.DestroyImmediate(data);
            Camera.SetupCurrent(null);
            Object.DestroyImmediate(camera.gameObject);
        }

        // Every sample of the terrain, [y, x].
        static float[,] Heights(System.Func<int, int, float> at)
        {
            float[,] heights = new float[65, 65];
            for (int y = 0; y < 65; ++y)
                for (int x = 0; x < 65; ++x)
                    heights[y, x] = at(x, y);
            return heights;
        }

        [Test]
        void PatchesAreSplitWhereTheirErrorShowsAndFoldTheirEdgesOntoCoarserNeighbours()
        {
            // One spike between the samples of the coarser levels, inside the
            // first patch.
            Terrain terrain = MakeTerrain(Vector3.zero, Heights((x, y) => x == 7 && y == 7 ? 1 : 0));
            Camera camera = MakeCamera(new Vector3(8, 20, 8));
            terrain.pixelError = 1;
            // The spike's patch and its three siblings at the finest level,
            // then the three flat patches of the level above; a fine edge
            // beside a coarse patch loses 8 of its 16 triangles.
            string expected = "0 0 16 8 512 512 16/16/16/16 0\n16 0 16 0 504 504 16/8/16/16 0\n" +
                              "0 16 16 0 504 504 16/16/16/8 0\n16 16 16 0 496 496 16/8/16/8 0\n" +
                              "32 0 32 0 512 512 16/16/16/16 0\n0 32 32 0 512 512 16/16/16/16 0\n" +
                              "32 32 32 0 512 512 16/16/16/16 0";
            Assert.AreEqual(expected, Cull(camera, -1), "near the spike");

            // The patches queued for a camera cast the shadows of the lights
            // it draws.
            Terrain.CullAllTerrains(-1);
            Assert.AreEqual(7, CountQueuedShadowCasters(camera), "shadow casters");
            TakeQueuedPatches(camera);

            // Drawn again unchanged, the same meshes give the same picture.
            Assert.AreEqual(expected, Cull(camera, -1), "the second cull");

            // Meshes destroyed behind the terrain's back are made again.
            foreach (Object mesh in Object.FindObjectsOfTypeAll(typeof(Mesh)))
                Object.DestroyImmediate(mesh);
            Assert.AreEqual(expected, Cull(camera, -1), "after its meshes were destroyed");

            // A camera far enough away sees the spike as less than a pixel.
            camera.transform.position = new Vector3(8, 5000, 8);
            Assert.AreEqual("0 0 64 0 512 512 16/16/16/16 0", Cull(camera, -1), "from far above");

            // Bumps all over, no error allowed: every patch is of the finest
            // level.
            terrain.terrainData.SetHeights(0, 0, Heights((x, y) => (x + y) % 2 * 0.25f));
            terrain.pixelError = 0;
            string[] finest = Cull(camera, -1).Split('\n');
            Assert.AreEqual(16, finest.Length, "patches of the finest level");
            foreach (string patch in finest)
                Assert.AreEqual("16", patch.Split(' ')[2], "width of " + patch);
            BindingChecks.ExpectNothingLogged("patches");
            Destroy(terrain, camera);
        }

        [Test]
        void PatchesStandAtTheTerrainAndFollowItsHeights()
        {
            Terrain terrain = MakeTerrain(new Vector3(100, 0, 200), null);
            Camera camera = MakeCamera(new Vector3(132, 30, 150));
            Assert.AreEqual("100 200 64 0 512 512 16/16/16/16 0", Cull(camera, -1), "flat: the whole terrain in one patch");

            terrain.terrainData.SetHeights(0, 0, Heights((x, y) => 0.5f));
            Assert.AreEqual("100 200 64 4 512 512 16/16/16/16 0", Cull(camera, -1), "made again at half height");
            BindingChecks.ExpectNothingLogged("placement");
            Destroy(terrain, camera);
        }

        [Test]
        void OnlyEnabledTerrainsOfTheCulledLayersWithDataDrawForTheCurrentCamera()
        {
            Terrain terrain = MakeTerrain(Vector3.zero, null);
            Camera camera = MakeCamera(new Vector3(32, 30, -20));
            terrain.gameObject.layer = 4;
            System.Action[] silent = {
                () => Terrain.CullAllTerrains(~(1 << 4)),
                () => { terrain.enabled = false; Terrain.CullAllTerrains(-1); terrain.enabled = true; },
                () => { TerrainData data = terrain.terrainData; terrain.terrainData = null;
                        Terrain.CullAllTerrains(-1); terrain.terrainData = data; },
                () => { Camera.SetupCurrent(null); Terrain.CullAllTerrains(-1); Camera.SetupCurrent(camera); },
            };
            string[] names = { "another layer", "disabled", "no data", "no current camera" };
            for (int i = 0; i < silent.Length; ++i)
            {
                silent[i]();
                Assert.AreEqual("", TakeQueuedPatches(camera), names[i]);
            }
            Assert.AreEqual("0 0 64 0 512 512 16/16/16/16 0", Cull(camera, 1 << 4), "its own layer");
            BindingChecks.ExpectNothingLogged("culling");
            Destroy(terrain, camera);
        }

        [Test]
        void TreesDrawTheirPrefabsMeshWhereTheyStandWithinTheTreeDistance()
        {
            Terrain terrain = MakeTerrain(new Vector3(100, 0, 200), null);
            Camera camera = MakeCamera(new Vector3(132, 30, 150));
            GameObject prefab = new GameObject("Tree");
            Mesh trunk = new Mesh();
            trunk.vertices = new Vector3[] { Vector3.zero, new Vector3(0, 1, 0), new Vector3(1, 0, 0) };
            trunk.triangles = new int[] { 0, 1, 2 };
            ((MeshFilter)prefab.AddComponent("MeshFilter")).sharedMesh = trunk;
            Material bark = new Material("Shader \"Bark\" { SubShader { Pass { } } }");
            Scene.TakeLogText();
            ((Renderer)prefab.AddComponent("MeshRenderer")).sharedMaterial = bark;
            TreePrototype prototype = new TreePrototype();
            prototype.prefab = prefab;
            terrain.terrainData.treePrototypes = new TreePrototype[] { prototype, new TreePrototype() };

            TreeInstance near = new TreeInstance();
            near.position = new Vector3(0.25f, 0, 0.5f);
            near.widthScale = 2;
            near.heightScale = 3;
            TreeInstance noPrefab = near;
            noPrefab.index = 1;
            TreeInstance far = near;
            far.position = new Vector3(1, 0, 1);
            terrain.terrainData.treeInstances = new TreeInstance[] { near, noPrefab, far };
            terrain.treeDistance = 100;
            // The patch, then the one tree near enough that has a mesh.
            Assert.AreEqual("100 200 64 0 512 512 16/16/16/16 0\n116 232 1 1 1 0", Cull(camera, -1), "trees");
            // Trees planted anew are drawn where they now stand.
            near.position = new Vector3(0.5f, 0, 0.25f);
            terrain.terrainData.treeInstances = new TreeInstance[] { near };
            Assert.AreEqual("100 200 64 0 512 512 16/16/16/16 0\n132 216 1 1 1 0", Cull(camera, -1), "moved");
            BindingChecks.ExpectNothingLogged("trees");
            Object.DestroyImmediate(prefab);
            Object.DestroyImmediate(bark);
            Object.DestroyImmediate(trunk);
            Destroy(terrain, camera);
        }

        [Test]
        void DetailPatchesNearTheCameraDrawTheirMeshesWithThePlantAtlas()
        {
            Terrain terrain = MakeTerrain(Vector3.zero, null);
            Camera camera = MakeCamera(new Vector3(4, 10, 4));
            TerrainData data = terrain.terrainData;
            data.detailResolution = 64;
            DetailPrototype grass = new DetailPrototype();
            grass.prototypeTexture = new Texture2D(4, 4);
            data.detailPrototypes = new DetailPrototype[] { grass };
            int[,] tuft = new int[1, 1];
            tuft[0, 0] = 3;
            // Three tufts by the camera, three in the far corner.
            data.SetDetailLayer(0, 0, 0, tuft);
            data.SetDetailLayer(63, 63, 0, tuft);
            terrain.detailObjectDistance = 30;
            string[] queued = Cull(camera, -1).Split('\n');
            Assert.AreEqual(2, queued.Length, "the patch and one detail mesh: " + string.Join(" | ", queued));
            string[] detail = queued[1].Split(' ');
            Assert.AreEqual("0 0 6", detail[0] + " " + detail[1] + " " + detail[4],
                            "at the terrain's corner, two triangles a tuft: " + queued[1]);
            BindingChecks.ExpectNothingLogged("details");
            Object.DestroyImmediate(grass.prototypeTexture);
            Destroy(terrain, camera);
        }
    }
}
