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

        static MessageHearer Hearer(GameObject target, string label)
        {
            MessageHearer hearer = (MessageHearer)target.AddComponent("MessageHearer");
            hearer.label = label;
            return hearer;
        }

        // A script that destroys a component before it, or itself, while a
        // message goes round: every script after it still hears the message,
        // and no script hears it twice.
        [Test]
        void AMessageReachesEveryScriptWhateverOneOfThemRemoves()
        {
            Scene.RegisterScript("MessageHearer");
            Scene.RegisterScript("MessageRemover");
            string[] victims = { "the light", "the first hearer", "itself", "a later hearer" };
            string[] heard = { "abc", "abc", "abc", "ac" };
            for (int i = 0; i < victims.Length; ++i)
            {
                GameObject target = new GameObject("Listener");
                Light light = (Light)target.AddComponent("Light");
                MessageHearer first = Hearer(target, "a");
                MessageRemover remover = (MessageRemover)target.AddComponent("MessageRemover");
                MessageHearer second = Hearer(target, "b");
                Hearer(target, "c");
                Object[] victim = { light, first, remover, second };
                remover.victim = victim[i];
                MessageHearer.heard = "";
                target.SendMessage("OnPing");
                Assert.AreEqual(heard[i], MessageHearer.heard, "removing " + victims[i]);
                Object.DestroyImmediate(target);
            }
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

// Game scripts (of no namespace) that hear a message, and one that destroys
// a component when it hears it.
public sealed class MessageHearer : KorvaEngine.MonoBehaviour
{
    public static string heard = "";
    public string label = "";

    void OnPing()
    {
        heard += label;
    }
}

public sealed class MessageRemover : KorvaEngine.MonoBehaviour
{
    public KorvaEngine.Object victim;

    void OnPing()
    {
        KorvaEngine.Object.DestroyImmediate(victim);
    }
}
