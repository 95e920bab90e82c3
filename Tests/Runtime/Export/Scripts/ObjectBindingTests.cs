using System;
using KorvaEngine.Testing;

// Game objects, components and transforms as scripts create, clone, find,
// tag, layer and arrange them.
namespace KorvaEngine.Tests
{
    public sealed class ObjectBindings
    {
        [Test]
        void NewGameObjectsHaveANameATransformAndAreActive()
        {
            GameObject named = new GameObject("Crate");
            Assert.AreEqual("Crate", named.name, "name");
            Assert.IsTrue(named.transform != null, "transform");
            Assert.AreSame(named, named.transform.gameObject, "the transform's game object");
            Assert.AreSame(named.transform, named.transform, "one wrapper per component");
            Assert.IsTrue(named.active, "active");
            Assert.AreEqual("New Game Object", new GameObject().name, "default name");
            Assert.IsNull(named.rigidbody, "a shortcut to a component it lacks");
        }

        [Test]
        void ClonesAreNewObjectsNamedAfterTheirSource()
        {
            GameObject source = new GameObject("Spawner");
            source.transform.position = new Vector3(1, 2, 3);
            GameObject copy = (GameObject)Object.Instantiate(source);
            Assert.AreEqual("Spawner(Clone)", copy.name, "clone name");
            Assert.IsTrue(copy != source, "a different object");
            Assert.IsTrue(copy.transform != source.transform, "its own transform");

            GameObject placed = (GameObject)Object.Instantiate(source, new Vector3(5, 0, 0), Quaternion.identity);
            Assert.AreEqual(5f, placed.transform.position.x, "placed clone position");
            Assert.Throws<NullReferenceException>(() => Object.Instantiate(null), "", "cloning null");
        }

        [Test]
        void GameObjectsAreFoundByPathAndByTag()
        {
            GameObject parent = new GameObject("FindParent");
            GameObject child = new GameObject("FindChild");
            child.transform.parent = parent.transform;
            Assert.AreSame(parent, GameObject.Find("FindParent"), "by name");
            Assert.AreSame(child, GameObject.Find("/FindParent/FindChild"), "by path from a root");
            Assert.IsNull(GameObject.Find("NoSuchObject"), "missing");

            Scene.RegisterTag(20001, "Enemy");
            child.tag = "Enemy";
            Assert.AreEqual("Enemy", child.tag, "tag");
            Assert.IsTrue(child.CompareTag("Enemy"), "CompareTag");
            Assert.AreSame(child, GameObject.FindGameObjectWithTag("Enemy"), "first with the tag");
            GameObject second = new GameObject("SecondEnemy");
            second.tag = "Enemy";
            Assert.AreEqual(2, GameObject.FindGameObjectsWithTag("Enemy").Length, "all with the tag");
            Assert.AreEqual("Untagged", parent.tag, "untagged");
        }

        [Test]
        void UndefinedTagsAreRefusedWithTheirName()
        {
            GameObject subject = new GameObject("Tagged");
            Assert.Throws<KorvaException>(() => subject.tag = "Nope", "Tag: Nope is not defined!", "set_tag");
            Assert.Throws<KorvaException>(() => subject.CompareTag("Nope"), "Tag: Nope is not defined!", "CompareTag");
            Assert.Throws<KorvaException>(() => GameObject.FindGameObjectsWithTag("Nope"), "Tag: Nope is not defined!",
                                          "FindGameObjectsWithTag");
            Assert.Throws<KorvaException>(() => subject.transform.tag = "Nope", "Tag: Nope is not defined!",
                                          "component set_tag");
            Assert.AreEqual("Untagged", subject.tag, "tag kept");
        }

        [Test]
        void LayersOutsideZeroToThirtyOneAreRefusedAndLogged()
        {
            GameObject subject = new GameObject("Layered");
            subject.layer = 5;
            Scene.TakeLogText();
            int[] refused = { 32, -1 };
            foreach (int layer in refused)
            {
                subject.layer = layer;
                Assert.AreEqual(5, subject.layer, "layer kept after " + layer);
                Assert.IsTrue(Scene.TakeLogText().Contains(
                    "A game object can only be in one layer. The layer needs to be in the range [0...32]"), "logged for " + layer);
            }
        }

        [Test]
        void ComponentsAreAddedByClassNameOrRefusedWithTheReason()
        {
            GameObject subject = new GameObject("Holder");
            Component added = subject.AddComponent("KorvaEngine.Transform");
            Assert.IsNull(added, "a second transform is refused");
            Scene.TakeLogText();
            string[,] refusals = {
                { "NoSuchClass", "Can't add component because class 'NoSuchClass' doesn't exist!" },
                { "GameObject", "Can't add component because 'GameObject' is not derived from Component." },
            };
            for (int i = 0; i < refusals.GetLength(0); ++i)
            {
                Assert.IsNull(subject.AddComponent(refusals[i, 0]), "nothing added for " + refusals[i, 0]);
                string log = Scene.TakeLogText();
                Assert.IsTrue(log.Contains(refusals[i, 1]), "logged for " + refusals[i, 0] + ": " + log);
            }
        }

        [Test]
        void ChildrenAreReachedByIndexWithinBoundsOnly()
        {
            Transform parent = new GameObject("Parent").transform;
            Transform first = new GameObject("First").transform;
            Transform second = new GameObject("Second").transform;
            first.parent = parent;
            second.parent = parent;
            Assert.AreEqual(2, parent.childCount, "childCount");
            Assert.AreSame(second, parent.GetChild(1), "GetChild");
            Assert.AreSame(parent, second.parent, "parent");
            Assert.AreSame(parent, second.root, "root");
            Assert.IsTrue(second.IsChildOf(parent), "IsChildOf");
            Assert.AreSame(second, parent.Find("Second"), "Find");
            int[] outside = { -1, 2 };
            foreach (int index in outside)
                Assert.Throws<KorvaException>(() => parent.GetChild(index), "Transform child out of bounds", "GetChild " + index);

            parent.DetachChildren();
            Assert.AreEqual(0, parent.childCount, "after DetachChildren");
            Assert.IsNull(first.parent, "a detached child is a root");
        }

        [Test]
        void LookAtTurnsTowardsThePointAndLeavesDegenerateCasesAlone()
        {
            Transform looker = new GameObject("Looker").transform;
            looker.LookAt(new Vector3(10, 0, 0), Vector3.up);
            Vector3 forward = looker.rotation * Vector3.forward;
            Assert.IsTrue(Math.Abs(forward.x - 1) < 1e-5f, "looks along +x, got " + forward);

            Quaternion before = looker.rotation;
            looker.LookAt(looker.position, Vector3.up);
            Assert.AreEqual(before, looker.rotation, "looking at its own position");

            looker.LookAt(new Vector3(0, 5, 0), Vector3.up);
            Vector3 up = looker.rotation * Vector3.forward;
            Assert.IsTrue(Math.Abs(up.y - 1) < 1e-5f, "parallel to up still turns towards the point, got " + up);
        }
    }
}
