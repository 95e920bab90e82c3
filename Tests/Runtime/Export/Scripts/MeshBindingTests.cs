using System;
using System.Reflection;
using System.Runtime.Serialization;
using KorvaEngine.Testing;

// Meshes as scripts build and edit them, the filters that hold them, and
// property blocks, without a graphics device.
namespace KorvaEngine.Tests
{
    // What every suite here needs: the log, and wrappers that point at nothing
    // or at an object of another class.
    static class BindingChecks
    {
        public static void ExpectLogged(string text, string what)
        {
            string log = Scene.TakeLogText();
            Assert.IsTrue(log.Contains(text), what + ": expected the log to say <" + text + ">, it said <" + log + ">");
        }

        public static void ExpectNothingLogged(string what)
        {
            Assert.AreEqual("", Scene.TakeLogText(), what);
        }

        // A wrapper of class T standing for another engine object, as a
        // stale or mistaken reference would.
        public static T Impostor<T>(Object other) where T : Object
        {
            T wrapper = (T)FormatterServices.GetUninitializedObject(typeof(T));
            FieldInfo id = typeof(Object).GetField("m_InstanceID", BindingFlags.NonPublic | BindingFlags.Instance);
            id.SetValue(wrapper, other.GetInstanceID());
            return wrapper;
        }

        // Every call raises NullReferenceException on a wrapper of nothing, of
        // a destroyed object and of an object of another class.
        public static void ExpectEachRaises<T>(T destroyed, Object otherClass, Action<T>[] calls, string what)
            where T : Object
        {
            T[] targets = { null, destroyed, Impostor<T>(otherClass) };
            string[] names = { "null", "destroyed", "another class" };
            for (int i = 0; i < calls.Length; ++i)
            {
                for (int t = 0; t < targets.Length; ++t)
                {
                    T target = targets[t];
                    Action<T> call = calls[i];
                    Assert.Throws<NullReferenceException>(() => call(target), null,
                                                          string.Format("{0} call {1} on {2}", what, i, names[t]));
                }
            }
        }
    }

    public sealed class MeshBindings
    {
        static Vector3[] Triangle()
        {
            return new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
        }

        static string Join(int[] values)
        {
            return string.Join(",", Array.ConvertAll(values, v => v.ToString()));
        }

        [Test]
        void ChannelsCopyOutAndInAndEmptyOnesReadEmpty()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = Triangle();
            Assert.AreEqual(3, mesh.vertexCount, "vertex count");
            Assert.AreEqual(0, mesh.uv.Length, "no texture coordinates: an empty array, not three zeros");
            Assert.AreEqual(0, mesh.normals.Length, "no normals");
            Assert.AreEqual(0, mesh.colors.Length, "no colours");
            Assert.AreEqual(0, mesh.boneWeights.Length, "no bone weights");

            Vector3[] copy = mesh.vertices;
            copy[0] = new Vector3(9, 9, 9);
            Assert.AreEqual("(0.0, 0.0, 0.0)", mesh.vertices[0].ToString(), "the getter copies");

            // Normals and tangents share one record per vertex.
            mesh.normals = new Vector3[] { Vector3.up, Vector3.right, Vector3.forward };
            mesh.tangents = new Vector4[] { new Vector4(1, 0, 0, -1), new Vector4(0, 1, 0, 1), new Vector4(0, 0, 1, 1) };
            Assert.AreEqual("(1.0, 0.0, 0.0)", mesh.normals[1].ToString(), "normal kept beside its tangent");
            Assert.AreEqual("(1.0, 0.0, 0.0, -1.0)", mesh.tangents[0].ToString(), "tangent with its handedness");
            mesh.normals = new Vector3[0];
            Assert.AreEqual(0, mesh.normals.Length, "normals cleared");
            Assert.AreEqual(0, mesh.tangents.Length, "clearing the normals clears the tangents");

            // Colours are stored as bytes and read back divided by 255.
            mesh.colors = new Color[] { new Color(1, 128 / 255f, 0, 1), new Color(2, -1, 0.2f, 0), Color.white };
            Color[] colors = mesh.colors;
            Assert.AreEqual(new Color(1, 128 / 255f, 0, 1).ToString(), colors[0].ToString(), "(255, 128, 0, 255)");
            Assert.AreEqual(new Color(1, 0, 51 / 255f, 0).ToString(), colors[1].ToString(), "clamped and rounded");

            BoneWeight weight = new BoneWeight();
            weight.weight0 = 0.75f;
            weight.weight1 = 0.25f;
            weight.boneIndex1 = 3;
            mesh.boneWeights = new BoneWeight[] { weight, weight, weight };
            Assert.AreEqual(3, mesh.boneWeights[2].boneIndex1, "bone weights keep their layout");
            mesh.bindposes = new Matrix4x4[] { Matrix4x4.identity, Matrix4x4.identity };
            Assert.AreEqual(2, mesh.bindposes.Length, "one bind pose per bone, not per vertex");
            BindingChecks.ExpectNothingLogged("main paths");
        }

        [Test]
        void NullArraysRaiseForPositionsAndTangentsAndClearTheRest()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = Triangle();
            Vector2[] uv = { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1) };
            mesh.uv = uv;
            mesh.uv2 = uv;
            mesh.colors = new Color[] { Color.red, Color.red, Color.red };
            mesh.normals = new Vector3[] { Vector3.up, Vector3.up, Vector3.up };

            Assert.Throws<NullReferenceException>(() => mesh.vertices = null, "", "positions");
            Assert.Throws<NullReferenceException>(() => mesh.tangents = null, "", "tangents");
            Assert.AreEqual(3, mesh.vertexCount, "positions kept");

            Action[] clears = { () => mesh.uv = null, () => mesh.uv2 = null, () => mesh.colors = null,
                                () => mesh.normals = null, () => mesh.boneWeights = null,
                                () => mesh.bindposes = null };
            foreach (Action clear in clears)
                clear();
            Assert.AreEqual(0, mesh.uv.Length, "uv cleared");
            Assert.AreEqual(0, mesh.uv2.Length, "uv2 cleared");
            Assert.AreEqual(0, mesh.colors.Length, "colours cleared");
            Assert.AreEqual(0, mesh.normals.Length, "normals cleared");
            Assert.AreEqual(3, mesh.vertexCount, "positions stay");
            BindingChecks.ExpectNothingLogged("clearing");

            mesh.uv = new Vector2[2];
            BindingChecks.ExpectLogged("Mesh.uv is out of bounds.", "a channel of another length");
            Assert.AreEqual(0, mesh.uv.Length, "refused");
        }

        [Test]
        void PositionsAboveTheLimitAreRefused()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[65000];
            Assert.AreEqual(65000, mesh.vertexCount, "the largest mesh");
            BindingChecks.ExpectNothingLogged("at the limit");
            mesh.vertices = new Vector3[65001];
            BindingChecks.ExpectLogged("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
                                       "one more");
            Assert.AreEqual(65000, mesh.vertexCount, "unchanged");
        }

        [Test]
        void TrianglesGoToTheirSubMeshAsListsOrStrips()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { Vector3.zero, Vector3.right, Vector3.up, Vector3.one };
            mesh.triangles = new int[] { 0, 1, 2, 2, 1, 3 };
            Assert.AreEqual(1, mesh.subMeshCount, "one sub-mesh");
            Assert.AreEqual("0,1,2,2,1,3", Join(mesh.triangles), "the list");

            mesh.subMeshCount = 2;
            mesh.SetTriangleStrip(new int[] { 0, 1, 2, 3 }, 1);
            Assert.AreEqual("0,1,2,3", Join(mesh.GetTriangleStrip(1)), "a strip of four indices");
            Assert.AreEqual("0,1,2,2,1,3", Join(mesh.GetTriangles(1)), "the strip as a list");
            Assert.AreEqual("0,1,2,2,1,3,0,1,2,2,1,3", Join(mesh.triangles), "every sub-mesh");
            BindingChecks.ExpectNothingLogged("main paths");

            string[] refusals = {
                "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                "Failed setting triangles. Submesh index is out of bounds.",
                "Failed setting triangles. Some indices are referencing out of bounds vertices.",
                "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
            };
            Action[] refused = { () => mesh.SetTriangles(new int[] { 0, 1, 2, 3 }, 0),
                                 () => mesh.SetTriangles(new int[] { 0, 1, 2 }, 2),
                                 () => mesh.SetTriangles(new int[] { 0, 1, 4 }, 0),
                                 () => mesh.triangles = new int[] { 0, 1, 2, 3 } };
            for (int i = 0; i < refused.Length; ++i)
            {
                refused[i]();
                BindingChecks.ExpectLogged(refusals[i], "refusal " + i);
                Assert.AreEqual("0,1,2,2,1,3,0,1,2,2,1,3", Join(mesh.triangles), "unchanged after refusal " + i);
                Assert.AreEqual(2, mesh.subMeshCount, "sub-meshes kept after refusal " + i);
            }

            Assert.AreEqual(0, mesh.GetTriangleStrip(0).Length, "a list is no strip");
            BindingChecks.ExpectLogged("Failed getting triangle strip, triangle indices are not stripified.",
                                       "strip of a list");
            Assert.AreEqual(0, mesh.GetTriangles(5).Length, "no such sub-mesh");
            BindingChecks.ExpectLogged("Failed getting triangles. Submesh index is out of bounds.", "sub-mesh 5");

            mesh.triangles = null;
            Assert.AreEqual(0, mesh.triangles.Length, "null clears the triangles");
            Assert.AreEqual(1, mesh.subMeshCount, "into one empty sub-mesh");
        }

        [Test]
        void BoundsFollowThePositions()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(-1, 0, 2), new Vector3(3, 4, 2), new Vector3(1, 2, 6) };
            mesh.RecalculateBounds();
            Assert.AreEqual("(1.0, 2.0, 4.0)", mesh.bounds.center.ToString(), "centre");
            Assert.AreEqual("(2.0, 2.0, 2.0)", mesh.bounds.extents.ToString(), "extents");
            mesh.bounds = new Bounds(Vector3.zero, new Vector3(2, 2, 2));
            Assert.AreEqual("(1.0, 1.0, 1.0)", mesh.bounds.extents.ToString(), "set by script");
            mesh.Clear();
            Assert.AreEqual(0, mesh.vertexCount, "cleared");
        }

        [Test]
        void FiltersShareMeshesUntilAskedForTheirOwn()
        {
            GameObject holder = new GameObject("Filtered");
            MeshFilter filter = (MeshFilter)holder.AddComponent("MeshFilter");
            Mesh shared = new Mesh();
            shared.vertices = Triangle();
            filter.sharedMesh = shared;
            Assert.AreSame(shared, filter.sharedMesh, "the shared mesh itself");

            Mesh own = filter.mesh;
            Assert.IsFalse(own == shared, "asking for the filter's mesh copies the shared one");
            Assert.AreEqual(3, own.vertexCount, "with its vertices");
            Assert.AreSame(own, filter.mesh, "the copy is made once");
            Assert.AreSame(own, filter.sharedMesh, "and replaces the shared mesh");

            filter.mesh = shared;
            Assert.AreSame(shared, filter.sharedMesh, "set back");
            Object.DestroyImmediate(own);
            Mesh gone = new Mesh();
            Object.DestroyImmediate(gone);
            filter.mesh = gone;
            Assert.IsNull(filter.sharedMesh, "a destroyed mesh passes as none");
            filter.sharedMesh = null;
            Assert.IsNull(filter.sharedMesh, "none");
            Object.DestroyImmediate(holder);
        }

        [Test]
        void NullDestroyedAndMistakenMeshesRaise()
        {
            GameObject other = new GameObject("Other");
            Mesh gone = new Mesh();
            Object.DestroyImmediate(gone);
            Action<Mesh>[] calls = {
                m => { Vector3[] v = m.vertices; }, m => m.vertices = Triangle(), m => m.uv = null,
                m => { int[] t = m.triangles; }, m => m.SetTriangleStrip(null, 0), m => m.RecalculateBounds(),
                m => { Color[] c = m.colors; }, m => { int n = m.subMeshCount; },
            };
            BindingChecks.ExpectEachRaises(gone, other, calls, "Mesh");

            GameObject filtered = new GameObject("Filtered");
            MeshFilter goneFilter = (MeshFilter)filtered.AddComponent("MeshFilter");
            Object.DestroyImmediate(goneFilter);
            Action<MeshFilter>[] filterCalls = { f => { Mesh m = f.mesh; }, f => f.sharedMesh = null,
                                                 f => { Mesh m = f.sharedMesh; }, f => f.mesh = null };
            BindingChecks.ExpectEachRaises(goneFilter, other, filterCalls, "MeshFilter");
            Object.DestroyImmediate(other);
            Object.DestroyImmediate(filtered);
        }
    }

    public sealed class PropertyBlockBindings
    {
        [Test]
        void BlocksHoldAtMost144Bytes()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            for (int i = 0; i < 12; ++i)
                Assert.IsTrue(block.AddFloat("_F" + i, i), "float " + i + " of 12 bytes fits");
            Assert.IsFalse(block.AddFloat("_F12", 12), "the thirteenth does not");
            block.Clear();
            Assert.IsTrue(block.AddFloat("_F12", 12), "after Clear");

            int[] entrySizes = { 72, 24, 12 };
            Func<MaterialPropertyBlock, bool>[] adds = {
                b => b.AddMatrix("_M", Matrix4x4.identity), b => b.AddColor("_C", Color.red),
                b => b.AddFloat("_F", 1),
            };
            for (int kind = 0; kind < adds.Length; ++kind)
            {
                block.Clear();
                int fitted = 0;
                while (adds[kind](block))
                    ++fitted;
                Assert.AreEqual(144 / entrySizes[kind], fitted, "entries of " + entrySizes[kind] + " bytes");
            }

            block.Clear();
            Assert.IsTrue(block.AddMatrix("_M", Matrix4x4.identity), "first matrix");
            Assert.IsTrue(block.AddMatrix("_M", Matrix4x4.identity), "the same name again is a second entry");
            Assert.IsFalse(block.AddFloat("_F", 1), "two matrices fill the block");
            Assert.IsTrue(block.AddVector("_V", new Vector4(1, 2, 3, 4)) == false, "so does a vector");
            BindingChecks.ExpectNothingLogged("a full block says nothing");
        }

        [Test]
        void NamesBecomeTheSameIdsEverywhere()
        {
            int id = Shader.PropertyToID("_BlockColour");
            Assert.AreEqual(id, Shader.PropertyToID("_BlockColour"), "the same name, the same id");
            Assert.IsFalse(id == Shader.PropertyToID("_BlockColor"), "another name, another id");
        }

        [Test]
        void ABlockUsedAfterItWasDestroyedRaises()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            MethodInfo destroy = typeof(MaterialPropertyBlock).GetMethod("DestroyBlock",
                                                                          BindingFlags.NonPublic | BindingFlags.Instance);
            destroy.Invoke(block, null);
            destroy.Invoke(block, null);
            Action[] uses = { () => block.AddFloat("_F", 1), () => block.AddColor("_C", Color.red),
                              () => block.AddVector("_V", new Vector4(1, 2, 3, 4)),
                              () => block.AddMatrix("_M", Matrix4x4.identity), () => block.Clear() };
            for (int i = 0; i < uses.Length; ++i)
                Assert.Throws<NullReferenceException>(uses[i], null, "use " + i + " after DestroyBlock");
        }
    }
}
