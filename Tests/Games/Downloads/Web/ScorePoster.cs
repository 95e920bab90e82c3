using System.Collections;
using System.Collections.Generic;
using System.Text;
using KorvaEngine;

// Sends "score=42" to /submit, which answers 301, 303 or 307 pointing at
// /thanks; every answer ends with the thanks page, fetched by a GET without
// a body after 301 and 303 and by a POST of the score again after 307.
public class ScorePoster : MonoBehaviour
{
    IEnumerator Start()
    {
        LoopbackServer server = new LoopbackServer();
        server.Serve("/thanks", Reply.Text("thanks for 42"));
        int[] statuses = { 301, 303, 307 };
        foreach (int status in statuses)
        {
            server.Serve("/submit" + status, Reply.Redirect(status, "/thanks"));
            Hashtable headers = new Hashtable();
            headers["Content-Type"] = "application/x-www-form-urlencoded";
            WWW post = new WWW(server.Url("/submit" + status), Encoding.UTF8.GetBytes("score=42"), headers);
            yield return post;
            List<Arrived> requests = server.Requests();
            Arrived landed = requests[requests.Count - 1];
            bool keepsPost = status == 307;
            Check.That("lands-after-" + status,
                       post.error == null && post.data == "thanks for 42" && landed.path == "/thanks" &&
                           landed.method == (keepsPost ? "POST" : "GET") && landed.body == (keepsPost ? "score=42" : ""),
                       "error " + post.error + ", data \"" + post.data + "\", landed " + landed.method + " " +
                           landed.path + " with \"" + landed.body + "\"");
            post.Dispose();
        }
        Application.Quit();
    }
}
