// The forms of network destruction that scripts write with a game object or a
// player rather than a view id.
namespace KorvaEngine
{
    public sealed partial class Network
    {
        // The game object of the object's network view goes, here and on every
        // other peer.
        public static void Destroy(GameObject gameObject)
        {
            if (gameObject == null)
                return;
            NetworkView view = gameObject.networkView;
            if (view == null)
            {
                Debug.LogError("Couldn't destroy game object because no network view is attached to it.");
                return;
            }
            NetworkViewID viewID;
            view.Internal_GetViewID(out viewID);
            Destroy(viewID);
        }

        public static void DestroyPlayerObjects(NetworkPlayer player)
        {
            DestroyPlayerObjects(player.index);
        }
    }
}
