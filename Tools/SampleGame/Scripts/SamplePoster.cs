using System.Collections;
using KorvaEngine;

// The poster: when the level starts its script downloads a picture from the
// game's data folder ("file://" inside it) and shows it on its cube, once
// the download is done.
public class SamplePoster : MonoBehaviour
{
    public string fileName = "poster.png";

    IEnumerator Start()
    {
        using (WWW www = new WWW("file://" + Application.dataPath + "/" + fileName))
        {
            yield return www;
            if (www.error != null)
            {
                Debug.Log("SamplePoster: " + www.error);
                yield break;
            }
            Texture2D picture = www.texture;
            renderer.material.mainTexture = picture;
            Debug.Log("SamplePoster: showing " + fileName + ", " + picture.width + " x " + picture.height +
                      " at frame " + Time.frameCount);
        }
    }
}
