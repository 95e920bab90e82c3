using KorvaEngine;

// A player's avatar, made on every copy of the game by Network.Instantiate:
// the player who owns it bobs it up and down, the others see it move through
// its network view.
public class SampleAvatar : MonoBehaviour
{
    Vector3 start;

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        start = transform.position;
        if (networkView.isMine)
            Debug.Log("SampleAvatar: mine");
        else
            Debug.Log("SampleAvatar: made by player " + info.sender.index);
    }

    void Update()
    {
        if (networkView.isMine)
            transform.position = start + Vector3.up * ((float)System.Math.Sin(Time.time * 2.0f) * 0.5f);
    }
}
