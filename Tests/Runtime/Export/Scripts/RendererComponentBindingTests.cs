using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Projectors, lens flares, light flares, skinned mesh renderers, trails,
// lines and meshes queued for one frame as scripts set them up, on a
// recording device.
namespace KorvaEngine.Tests
{
    public sealed class RendererComponentBindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Flare MakeFlare(string name);

        // "<flare name> <brightness>" of the flare manager's record of a lens
        // flare or a light, "none <brightness>" for a record without a flare,
        // "unregistered" when it has no record.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string DescribeRegisteredFlare(Component owner);

        // The instance ids the renderer stores as its bones, space-separated.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string StoredBoneIDs(SkinnedMeshRenderer renderer);

        // "<start colour bytes> / <end colour bytes> / <start width> <end
        // width> / <positions>" of a line renderer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string DescribeLine(LineRenderer line);

        // "<layer mask> <material id> <property bytes>" of each mesh queued
        // for the camera, or for every camera when it is null, one per line;
        // "-" for no property block. Empties the queue.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string TakeQueuedMeshes(Camera camera);

        static T Add<T>(string name) where T : Component
        {
            return (T)new GameObject(name).AddComponent(typeof(T).Name);
        }

        [Test]
        void ProjectorsStoreTheirSettingsAndTheirMaterialUnresolved()
        {
            Projector projector = Add<Projector>("Projector");
            projector.nearClipPlane = 0.5f;
            projector.farClipPlane = 40;
            projector.fieldOfView = 30;
            projector.aspectRatio = 2;
            projector.orthographic = true;
            projector.orthographicSize = 3;
            projector.ignoreLayers = -2;
            float[] expected = { 0.5f, 40, 30, 2, 3 };
            float[] read = { projector.nearClipPlane, projector.farClipPlane, projector.fieldOfView,
                             projector.aspectRatio, projector.orthographicSize };
            for (int i = 0; i < expected.Length; ++i)
                Assert.AreEqual(expected[i], read[i], "setting " + i);
            Assert.IsTrue(projector.orthographic, "orthographic");
            Assert.AreEqual(-2, projector.ignoreLayers, "every layer but 0 ignored");

            Material shadow = new Material("Shader \"Shadow\" { SubShader { Pass { } } }");
            projector.material = shadow;
            Assert.IsTrue(projector.material == shadow, "its material");
            Object.DestroyImmediate(shadow);
            Assert.IsTrue(projector.material == null, "its material destroyed afterwards");
            projector.material = null;
            Assert.IsTrue(projector.material == null, "no material");
            Object.DestroyImmediate(projector.gameObject);
        }

        [Test]
        void LensFlaresAndLightsKeepTheirFlareRegistered()
        {
            Flare glow = MakeFlare("Glow");
            LensFlare lensFlare = Add<LensFlare>("Lamp");
            lensFlare.flare = glow;
            Assert.IsTrue(lensFlare.flare == glow, "its flare");
            Assert.AreEqual("Glow 1", DescribeRegisteredFlare(lensFlare), "the record takes the flare");
            lensFlare.brightness = 0.5f;
            Assert.AreEqual(0.5f, lensFlare.brightness, "brightness");
            Assert.AreEqual("Glow 0.5", DescribeRegisteredFlare(lensFlare), "the record takes the brightness");
            lensFlare.color = new Color(1, 0.5f, 0, 1);
            Assert.AreEqual(new Color(1, 0.5f, 0, 1).ToString(), lensFlare.color.ToString(), "colour");

            Light light = Add<Light>("Sun");
            Assert.AreEqual("unregistered", DescribeRegisteredFlare(light), "a light without a flare");
            light.flare = glow;
            Assert.IsTrue(light.flare == glow, "the light's flare");
            Assert.AreEqual("Glow 1", DescribeRegisteredFlare(light), "the light registers it at once");
            light.flare = null;
            Assert.IsTrue(light.flare == null, "the light's flare taken away");
            Assert.AreEqual("unregistered", DescribeRegisteredFlare(light), "and its record with it");

            Flare gone = MakeFlare("Gone");
            Object.DestroyImmediate(gone);
            lensFlare.flare = gone;
            Assert.IsTrue(lensFlare.flare == null, "a destroyed flare counts as none");
            Assert.AreEqual("none 0.5", DescribeRegisteredFlare(lensFlare), "the record loses its flare");
            Object.DestroyImmediate(lensFlare.gameObject);
            Object.DestroyImmediate(light.gameObject);
            Object.DestroyImmediate(glow);
        }

        [Test]
        void SkinnedMeshRenderersStoreBoneIDsAsTheWrappersHoldThem()
        {
            SkinnedMeshRenderer skin = Add<SkinnedMeshRenderer>("Tentacle");
            Transform root = new GameObject("Root").transform;
            Transform tip = new GameObject("Tip").transform;
            int tipID = tip.GetInstanceID();
            Object.DestroyImmediate(tip.gameObject);
            skin.bones = new Transform[] { root, null, tip };
            Assert.AreEqual(root.GetInstanceID() + " 0 " + tipID, StoredBoneIDs(skin),
                            "null gives 0, a destroyed bone keeps its id");
            Transform[] bones = skin.bones;
            Assert.AreEqual(3, bones.Length, "bone count");
            Assert.IsTrue(bones[0] == root && bones[1] == null && bones[2] == null, "bones read back");
            skin.bones = null;
            Assert.AreEqual("", StoredBoneIDs(skin), "a null array: no bones");

            skin.quality = 2;
            skin.skinNormals = false;
            skin.updateWhenOffscreen = true;
            Assert.AreEqual(2, skin.quality, "quality");
            Assert.IsFalse(skin.skinNormals, "skin normals");
            Assert.IsTrue(skin.updateWhenOffscreen, "update when offscreen");
            Mesh mesh = new Mesh();
            skin.sharedMesh = mesh;
            Assert.IsTrue(skin.sharedMesh == mesh, "mesh");
            skin.sharedMesh = null;
            Assert.IsTrue(skin.sharedMesh == null, "no mesh");
            Object.DestroyImmediate(skin.gameObject);
            Object.DestroyImmediate(root.gameObject);
            Object.DestroyImmediate(mesh);
        }

        [Test]
        void TrailsAndLinesKeepTheirShape()
        {
            TrailRenderer trail = Add<TrailRenderer>("Trail");
            trail.time = 2;
            trail.startWidth = 0.5f;
            trail.endWidth = 0.25f;
            trail.autodestruct = true;
            Assert.AreEqual(2f, trail.time, "time");
            Assert.AreEqual(0.5f, trail.startWidth, "start width");
            Assert.AreEqual(0.25f, trail.endWidth, "end width");
            Assert.IsTrue(trail.autodestruct, "autodestruct");

            LineRenderer line = Add<LineRenderer>("Orbit");
            line.SetWidth(2, 0.5f);
            line.SetColors(new Color(1.5f, 0.2f, -1, 1), new Color(0.2f, 1.5f, 0.5f, 0));
            line.SetVertexCount(2);
            line.SetPosition(1, new Vector3(1, 2, 3));
            line.useWorldSpace = true;
            Assert.IsTrue(line.useWorldSpace, "world space");
            string shape = "255 51 0 255 / 51 255 128 0 / 2 0.5 / 0 0 0, 1 2 3";
            Assert.AreEqual(shape, DescribeLine(line), "clamped colours, widths and positions");
            int[] outside = { -1, 2 };
            foreach (int index in outside)
            {
                line.SetPosition(index, Vector3.one);
                BindingChecks.ExpectLogged("LineRenderer.SetPosition index out of bounds!", "index " + index);
                Assert.AreEqual(shape, DescribeLine(line), "index " + index + " changes nothing");
            }
            Object.DestroyImmediate(trail.gameObject);
            Object.DestroyImmediate(line.gameObject);
        }

        [Test]
        void DrawMeshQueuesForOneCameraOrAllWithTheMaterialIDAndACopyOfTheBlock()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { Vector3.zero, Vector3.one, Vector3.up };
            mesh.triangles = new int[] { 0, 1, 2 };
            Material paint = new Material("Shader \"Paint\" { SubShader { Pass { } } }");
            Material gone = new Material("Shader \"Gone\" { SubShader { Pass { } } }");
            int goneID = gone.GetInstanceID();
            Object.DestroyImmediate(gone);
            Camera eye = Add<Camera>("Eye");
            Camera lost = Add<Camera>("Lost");
            Object.DestroyImmediate(lost.gameObject);
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddFloat("_Shine", 1);

            Graphics.DrawMesh(mesh, Vector3.zero, Quaternion.identity, paint, 33, eye, 0, block);
            block.AddFloat("_Later", 2);
            Graphics.DrawMesh(mesh, Matrix4x4.identity, gone, -1, lost, 0, null);
            Graphics.DrawMesh(mesh, Vector3.zero, Quaternion.identity, null, 4);
            Assert.AreEqual("2 " + paint.GetInstanceID() + " 12", TakeQueuedMeshes(eye),
                            "layer 33 is bit 1; the block as it was at the call");
            Assert.AreEqual("2147483648 " + goneID + " -\n16 0 -", TakeQueuedMeshes(null),
                            "a destroyed camera draws in all; a destroyed material keeps its id");
            Object.DestroyImmediate(eye.gameObject);
            Object.DestroyImmediate(paint);
            Object.DestroyImmediate(mesh);
        }

        [Test]
        void NullDestroyedAndMistakenObjectsRaise()
        {
            GameObject other = new GameObject("Other");
            GameObject holder = new GameObject("Holder");
            Projector projector = (Projector)holder.AddComponent("Projector");
            LensFlare lensFlare = (LensFlare)holder.AddComponent("LensFlare");
            Light light = (Light)holder.AddComponent("Light");
            SkinnedMeshRenderer skin = (SkinnedMeshRenderer)holder.AddComponent("SkinnedMeshRenderer");
            GameObject lines = new GameObject("Lines");
            TrailRenderer trail = (TrailRenderer)lines.AddComponent("TrailRenderer");
            GameObject more = new GameObject("More");
            LineRenderer line = (LineRenderer)more.AddComponent("LineRenderer");
            Skybox sky = (Skybox)more.AddComponent("Skybox");
            Object.DestroyImmediate(holder);
            Object.DestroyImmediate(lines);
            Object.DestroyImmediate(more);

            Action<Projector>[] projectorCalls = {
                p => p.nearClipPlane = 1, p => { float f = p.farClipPlane; }, p => p.fieldOfView = 1,
                p => { float f = p.aspectRatio; }, p => p.orthographic = true, p => { float f = p.orthographicSize; },
                p => p.ignoreLayers = 1, p => { Material m = p.material; }, p => p.material = null,
            };
            BindingChecks.ExpectEachRaises(projector, other, projectorCalls, "Projector");
            Action<LensFlare>[] flareCalls = {
                f => { Flare x = f.flare; }, f => f.flare = null, f => f.brightness = 1, f => { Color c = f.color; },
            };
            BindingChecks.ExpectEachRaises(lensFlare, other, flareCalls, "LensFlare");
            Action<Light>[] lightCalls = { l => { Flare x = l.flare; }, l => l.flare = null };
            BindingChecks.ExpectEachRaises(light, other, lightCalls, "Light");
            Action<SkinnedMeshRenderer>[] skinCalls = {
                s => { Transform[] b = s.bones; }, s => s.bones = new Transform[0], s => s.quality = 1,
                s => { Mesh m = s.sharedMesh; }, s => s.sharedMesh = null, s => s.skinNormals = true,
                s => { bool b = s.updateWhenOffscreen; },
            };
            BindingChecks.ExpectEachRaises(skin, other, skinCalls, "SkinnedMeshRenderer");
            Action<TrailRenderer>[] trailCalls = {
                t => t.time = 1, t => { float f = t.startWidth; }, t => t.endWidth = 1, t => { bool b = t.autodestruct; },
            };
            BindingChecks.ExpectEachRaises(trail, other, trailCalls, "TrailRenderer");
            Action<LineRenderer>[] lineCalls = {
                l => l.SetWidth(1, 1), l => l.SetColors(Color.red, Color.red), l => l.SetVertexCount(1),
                l => l.SetPosition(0, Vector3.zero), l => { bool b = l.useWorldSpace; },
            };
            BindingChecks.ExpectEachRaises(line, other, lineCalls, "LineRenderer");
            Action<Skybox>[] skyCalls = { k => { Material m = k.material; }, k => k.material = null };
            BindingChecks.ExpectEachRaises(sky, other, skyCalls, "Skybox");
            Object.DestroyImmediate(other);
        }
    }
}
