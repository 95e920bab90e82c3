using System;
using System.Runtime.CompilerServices;
using KorvaEngine;
using KorvaEngine.Testing;

// Network copies as scripts make and destroy them, on a server of its own
// with no player connected.

// Keeps what its copy's "OnNetworkInstantiate" was told.
public class InstantiateListener : MonoBehaviour
{
    public static int calls;
    public static NetworkMessageInfo lastInfo;

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        ++calls;
        lastInfo = info;
    }
}

// Declares "OnNetworkInstantiate" with a parameter no copy can be given.
public class MisdeclaredInstantiateListener : MonoBehaviour
{
    public static int calls;

    void OnNetworkInstantiate(int count)
    {
        ++calls;
    }
}

namespace KorvaEngine.Tests
{
    public sealed class NetworkInstantiateBindings
    {
        // Lists the game object in the network manager as the prefab of the
        // asset with that number.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ListPrefab(GameObject prefab, int asset);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int StartServer();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void StopServer();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ViewIDOf(NetworkView view, out NetworkViewID viewID);

        [Test]
        void AComponentIsCopiedWithItsGameObjectAndDestroyedByItsViewOrItsPlayer()
        {
            GameObject prefab = new GameObject("Avatar");
            NetworkView view = (NetworkView)prefab.AddComponent("NetworkView");
            prefab.active = false;
            ListPrefab(prefab, 7);
            Scene.TakeLogText();

            Assert.IsNull(Network.Instantiate(prefab, Vector3.zero, Quaternion.identity, 0), "not connected");
            Assert.IsTrue(Scene.TakeLogText().Contains("Failed Network.Instantiate because we are not connected."),
                          "the refusal is logged");
            Assert.AreEqual(0, StartServer(), "the server starts");

            NetworkView copied = Network.Instantiate(view, new Vector3(1, 2, 3), Quaternion.identity, 0) as NetworkView;
            Assert.IsTrue(copied != null, "the copied component");
            Assert.IsFalse(copied == view, "a copy");
            Assert.AreEqual("Avatar(Clone)", copied.gameObject.name, "the copy's game object");
            Assert.IsTrue(copied.gameObject.active, "active");
            Assert.AreEqual(3.0f, copied.transform.position.z, "placed");
            GameObject whole = Network.Instantiate(prefab, Vector3.zero, Quaternion.identity, 0) as GameObject;
            Assert.IsTrue(whole != null && whole != prefab, "a copy of the game object");

            GameObject loose = new GameObject("Loose");
            Assert.IsNull(Network.Instantiate(loose, Vector3.zero, Quaternion.identity, 0), "not listed");
            Assert.IsTrue(Scene.TakeLogText().Contains("The object Loose must be a prefab in the project view."),
                          "the unlisted object is named");

            NetworkViewID viewID;
            ViewIDOf(copied, out viewID);
            Network.Destroy(viewID);
            Assert.IsTrue(copied == null, "destroyed at once");
            Assert.IsTrue(whole != null, "the other copy stays");
            Network.DestroyPlayerObjects(0);
            Assert.IsTrue(whole == null, "the server's copies go with its player id");
            Assert.IsTrue(prefab != null, "the prefab stays");

            StopServer();
            Object.DestroyImmediate(loose);
            Object.DestroyImmediate(prefab);
        }

        [Test]
        void EachCopysScriptsAreToldOfTheirMakingAndAMisdeclaredOneIsRefused()
        {
            GameObject prefab = new GameObject("Listener");
            prefab.AddComponent("NetworkView");
            Scene.RegisterScript("InstantiateListener");
            Scene.RegisterScript("MisdeclaredInstantiateListener");
            prefab.AddComponent("InstantiateListener");
            prefab.AddComponent("MisdeclaredInstantiateListener");
            prefab.active = false;
            ListPrefab(prefab, 8);
            InstantiateListener.calls = 0;
            MisdeclaredInstantiateListener.calls = 0;
            Assert.AreEqual(0, StartServer(), "the server starts");
            Scene.TakeLogText();

            GameObject copy = Network.Instantiate(prefab, Vector3.zero, Quaternion.identity, 0) as GameObject;
            Assert.IsTrue(copy != null, "copied");
            Assert.AreEqual(1, InstantiateListener.calls, "the copy's script is told once, the prefab's never");
            Assert.AreEqual(-1, InstantiateListener.lastInfo.sender.index, "made here");
            Assert.IsTrue(InstantiateListener.lastInfo.networkView == null, "no view id goes with the making");
            Assert.IsTrue(System.Math.Abs(InstantiateListener.lastInfo.timestamp - Network.time) < 1.0,
                          "the network time of the making");
            Assert.AreEqual(0, MisdeclaredInstantiateListener.calls, "a misdeclared method is not called");
            Assert.IsTrue(Scene.TakeLogText().Contains("Failed to invoke arriving RPC method because the parameters " +
                                                       "didn't match the function declaration. " +
                                                       "'OnNetworkInstantiate' of 'MisdeclaredInstantiateListener'."),
                          "and says why");

            StopServer();
            Object.DestroyImmediate(copy);
            Object.DestroyImmediate(prefab);
        }
    }
}
