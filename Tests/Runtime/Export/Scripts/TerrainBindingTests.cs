using System;
using System.Reflection;
using KorvaEngine.Testing;

// Terrain data as scripts read and edit it, and the terrain collider's link
// to it, without a graphics device or a physics world.
namespace KorvaEngine.Tests
{
    public sealed class TerrainBindings
    {
        // A 33 x 33 heightmap (2 x 2 patches of 16 cells, one level above) 100 wide and
        // 10 high.
        static TerrainData SmallTerrain()
        {
            TerrainData terrain = new TerrainData();
            terrain.heightmapResolution = 33;
            terrain.size = new Vector3(100, 10, 100);
            return terrain;
        }

        // The engine's internal members, as the managed terrain code calls
        // them; the exception they raise comes out unwrapped.
        static object Call(object target, string name, params object[] arguments)
        {
            MethodInfo method = typeof(TerrainData).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Instance);
            try
            {
                return method.Invoke(target, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        static void ExpectNear(float expected, float actual, string what)
        {
            Assert.IsTrue(System.Math.Abs(expected - actual) < 0.005f, string.Format("{0}: expected {1}, got {2}", what, expected, actual));
        }

        [Test]
        void HeightBlocksReadAndWriteAsRowsAlongY()
        {
            TerrainData terrain = SmallTerrain();
            Assert.AreEqual(33, terrain.heightmapWidth, "width");
            Assert.AreEqual(33, terrain.heightmapHeight, "height");
            Assert.AreEqual(17, terrain.heightmapPatchSize, "samples per patch side");
            Assert.AreEqual(4 + 1, (int)Call(terrain, "GetTotalPatchCount"), "2 x 2 patches and the whole");

            // Row 1 (y = 1), column 2 (x = 2) of the block at (3, 4).
            float[,] block = new float[2, 3];
            block[1, 2] = 0.5f;
            terrain.SetHeights(3, 4, block);
            ExpectNear(5f, terrain.GetHeight(5, 5), "x 3 + 2, y 4 + 1, half of 10");
            ExpectNear(0f, terrain.GetHeight(6, 4), "the sample beside it");

            float[,] whole = terrain.GetHeights(0, 0, 33, 33);
            Assert.AreEqual(33, whole.GetLength(0), "rows");
            ExpectNear(0.5f, whole[5, 5], "the written sample in the whole map");

            // A block inside the map but for one column raises, with or
            // without a negative size.
            int[][] outside = { new int[] { 1, 0, 33, 33 }, new int[] { 0, 1, 33, 33 }, new int[] { -1, 0, 2, 2 },
                                new int[] { 0, 0, -1, 2 }, new int[] { 0, 0, 2, -1 } };
            foreach (int[] b in outside)
            {
                Assert.Throws<KorvaException>(() => terrain.GetHeights(b[0], b[1], b[2], b[3]),
                                              "Trying to access out-of-bounds terrain height information.",
                                              string.Format("GetHeights({0}, {1}, {2}, {3})", b[0], b[1], b[2], b[3]));
            }
            BindingChecks.ExpectNothingLogged("blocks");
            Object.DestroyImmediate(terrain);
        }

        [Test]
        void BlockWritesRefuseArraysSmallerThanTheirArgumentsAndBlocksOutside()
        {
            TerrainData terrain = SmallTerrain();
            terrain.detailResolution = 512;
            terrain.splatPrototypes = new SplatPrototype[] { new SplatPrototype(), new SplatPrototype() };
            terrain.detailPrototypes = new DetailPrototype[] { new DetailPrototype() };
            Scene.TakeLogText();
            float[,] heights = new float[2, 2];
            int[,] details = new int[2, 2];
            float[,,] weights = new float[2, 2, 2];
            Action[] shortArrays = {
                () => Call(terrain, "Internal_SetHeights", 0, 0, 3, 2, heights),
                () => Call(terrain, "Internal_SetHeightsDelayLOD", 0, 0, 2, 3, heights),
                () => Call(terrain, "Internal_SetDetailLayer", 0, 0, 3, 2, 0, details),
                () => Call(terrain, "Internal_SetAlphamaps", 0, 0, 2, 3, weights),
                () => Call(terrain, "Internal_SetAlphamaps", 0, 0, 2, 2, new float[2, 2, 1]),
            };
            for (int i = 0; i < shortArrays.Length; ++i)
                Assert.Throws<KorvaException>(shortArrays[i], null, "array shorter than its block, case " + i);
            Assert.Throws<KorvaException>(() => terrain.SetHeights(32, 0, heights),
                                          "Terrain heights (32, 0) of 2 x 2 lie outside the 33 x 33 heightmap",
                                          "a block over the edge");
            Assert.Throws<KorvaException>(() => terrain.GetDetailLayer(-1, 0, 2, 2, 0), null, "detail block outside");
            Assert.Throws<KorvaException>(() => terrain.SetDetailLayer(0, 0, 1, details),
                                          "Detail index out of bounds in DetailDatabase.SetLayers", "no prototype 1");
            Assert.Throws<KorvaException>(() => terrain.GetAlphamaps(0, 0, 513, 1), null, "alphamap block outside");
            Assert.Throws<NullReferenceException>(() => Call(terrain, "Internal_SetHeights", 0, 0, 0, 0, null), "", "null heights");
            Assert.AreEqual(0f, terrain.GetHeight(0, 0), "nothing written");
            BindingChecks.ExpectNothingLogged("refusals raise instead of logging");

            // An array larger than the block gives its first rows and columns.
            float[,] wide = new float[3, 4];
            wide[1, 1] = 1;
            wide[1, 3] = 1;
            Call(terrain, "Internal_SetHeights", 0, 0, 2, 2, wide);
            ExpectNear(10f, terrain.GetHeight(1, 1), "inside the block");
            ExpectNear(0f, terrain.GetHeight(3, 1), "outside it");

            int[,] grass = new int[1, 3];
            grass[0, 2] = 7;
            terrain.SetDetailLayer(10, 20, 0, grass);
            Assert.AreEqual(7, terrain.GetDetailLayer(10, 20, 3, 1, 0)[0, 2], "detail density at x 12");
            Assert.AreEqual("0", string.Join(",", Array.ConvertAll(terrain.GetSupportedLayers(0, 0, 512, 512), v => v.ToString())),
                            "the layer written");

            float[,,] map = new float[1, 2, 2];
            map[0, 1, 0] = 0.25f;
            map[0, 1, 1] = 0.75f;
            terrain.SetAlphamaps(5, 6, map);
            float[,,] read = terrain.GetAlphamaps(5, 6, 2, 1);
            Assert.AreEqual(2, read.GetLength(2), "one weight per splat");
            ExpectNear(0.75f, read[0, 1, 1], "second splat at x 6");
            Object.DestroyImmediate(terrain);
        }

        [Test]
        void DetailResolutionIsPatchesTimesSamples()
        {
            TerrainData terrain = SmallTerrain();
            terrain.detailResolution = 512;
            Assert.AreEqual(64, terrain.patchCount, "patches per side");
            Assert.AreEqual(512, terrain.detailResolution, "64 x 8");
            Assert.AreEqual(512, terrain.detailWidth, "width");
            Assert.IsTrue((bool)Call(terrain, "IsPatchEmpty", 63, 63), "nothing planted");
            Object.DestroyImmediate(terrain);
        }

        [Test]
        void PrototypesConvertFieldByFieldAndNullElementsChangeNothing()
        {
            TerrainData terrain = SmallTerrain();
            GameObject tree = new GameObject("Tree");
            Texture2D grassTexture = new Texture2D(4, 4);
            TreePrototype treePrototype = new TreePrototype();
            treePrototype.prefab = tree;
            treePrototype.bendFactor = 0.5f;
            terrain.treePrototypes = new TreePrototype[] { treePrototype };
            DetailPrototype grass = new DetailPrototype();
            grass.prototypeTexture = grassTexture;
            grass.maxHeight = 3;
            grass.grayscaleLighting = true;
            terrain.detailPrototypes = new DetailPrototype[] { grass };

            TreePrototype[] trees = terrain.treePrototypes;
            Assert.AreSame(tree, trees[0].prefab, "the prefab's wrapper");
            Assert.AreEqual(0.5f, trees[0].bendFactor, "bend");
            Assert.IsTrue(trees[0] != treePrototype, "a new object per read");
            DetailPrototype[] details = terrain.detailPrototypes;
            Assert.AreSame(grassTexture, details[0].prototypeTexture, "texture");
            Assert.AreEqual(3f, details[0].maxHeight, "max height");
            Assert.AreEqual(10f, details[0].noiseSpread, "a field the script left at its default");
            Assert.IsTrue(details[0].grayscaleLighting, "grayscale lighting");

            // A null element or array raises before anything is replaced.
            Assert.Throws<NullReferenceException>(() => terrain.detailPrototypes = new DetailPrototype[] { grass, null }, "",
                                                  "null detail element");
            Assert.Throws<NullReferenceException>(() => terrain.treePrototypes = new TreePrototype[] { null }, "",
                                                  "null tree element");
            Assert.Throws<NullReferenceException>(() => terrain.splatPrototypes = null, "", "null splat array");
            Assert.AreEqual(1, terrain.detailPrototypes.Length, "the detail prototypes stay");
            Assert.AreEqual(1, terrain.treePrototypes.Length, "the tree prototypes stay");

            TreeInstance instance = new TreeInstance();
            instance.position = new Vector3(0.25f, 0, 0.75f);
            instance.widthScale = 2;
            instance.heightScale = 3;
            instance.color = new Color32(10, 20, 30, 40);
            terrain.treeInstances = new TreeInstance[] { instance };
            TreeInstance back = terrain.treeInstances[0];
            Assert.AreEqual(0.75f, back.position.z, "position");
            Assert.AreEqual(3f, back.heightScale, "height scale");
            Assert.AreEqual(30, (int)back.color.b, "colour bytes");
            Assert.Throws<NullReferenceException>(() => terrain.treeInstances = null, "", "null trees");

            Call(terrain, "RemoveTreePrototype", 0);
            BindingChecks.ExpectLogged("only implemented in editor", "RemoveTreePrototype");
            Assert.AreEqual(1, terrain.treePrototypes.Length, "RemoveTreePrototype removes nothing");
            Object.DestroyImmediate(terrain);
            Object.DestroyImmediate(tree);
            Object.DestroyImmediate(grassTexture);
        }

        [Test]
        void UsersAreAddedByBothNamesAndCollidersHoldTheData()
        {
            TerrainData terrain = SmallTerrain();
            GameObject holder = new GameObject("Terrain");
            Call(terrain, "AddUser", holder);
            Call(terrain, "RemoveUser", holder);
            TerrainCollider collider = (TerrainCollider)holder.AddComponent("TerrainCollider");
            Assert.IsNull(collider.terrainData, "no data yet");
            collider.terrainData = terrain;
            Assert.AreSame(terrain, collider.terrainData, "the data's wrapper");
            collider.terrainData = null;
            Assert.IsNull(collider.terrainData, "cleared");
            BindingChecks.ExpectNothingLogged("users and collider");
            Object.DestroyImmediate(holder);
            Object.DestroyImmediate(terrain);
        }

        [Test]
        void EveryMemberRaisesWithoutItsObject()
        {
            TerrainData gone = new TerrainData();
            Object.DestroyImmediate(gone);
            GameObject other = new GameObject("Other");
            Action<TerrainData>[] calls = {
                t => { int w = t.heightmapWidth; }, t => t.size = Vector3.one, t => t.GetHeight(0, 0),
                t => t.GetHeights(0, 0, 1, 1), t => t.SetHeights(0, 0, new float[1, 1]),
                t => t.GetDetailLayer(0, 0, 1, 1, 0), t => t.SetAlphamaps(0, 0, new float[1, 1, 1]),
                t => { DetailPrototype[] p = t.detailPrototypes; }, t => t.treePrototypes = new TreePrototype[0],
                t => { TreeInstance[] i = t.treeInstances; }, t => t.treeInstances = new TreeInstance[0],
                t => t.GetSupportedLayers(0, 0, 1, 1), t => t.RefreshPrototypes(), t => t.RecalculateTreePositions(),
                t => { Texture2D l = t.lightmap; }, t => t.wavingGrassTint = Color.red,
            };
            BindingChecks.ExpectEachRaises(gone, other, calls, "TerrainData");

            GameObject holder = new GameObject("Collider");
            TerrainCollider goneCollider = (TerrainCollider)holder.AddComponent("TerrainCollider");
            Object.DestroyImmediate(goneCollider);
            Action<TerrainCollider>[] colliderCalls = { c => { TerrainData d = c.terrainData; }, c => c.terrainData = null };
            BindingChecks.ExpectEachRaises(goneCollider, other, colliderCalls, "TerrainCollider");
            Scene.TakeLogText();
            Object.DestroyImmediate(holder);
            Object.DestroyImmediate(other);
        }
    }
}
