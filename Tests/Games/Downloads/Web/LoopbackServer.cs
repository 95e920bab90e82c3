using System;
using System.Collections.Generic;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;

// What the download games' server answers for one path.
public class Reply
{
    public int status = 200;
    public byte[] body = new byte[0];
    public string[] headers = new string[0];
    // Sends the body only as far as the game has released it (Release), so
    // a game sees a download move on at the pace it chooses.
    public bool dripped;
    public int released;

    public static Reply Text(string text)
    {
        Reply reply = new Reply();
        reply.body = Encoding.UTF8.GetBytes(text);
        return reply;
    }

    public static Reply Redirect(int status, string location)
    {
        Reply reply = new Reply();
        reply.status = status;
        reply.headers = new string[] { "Location: " + location };
        return reply;
    }
}

// A request as it arrived.
public class Arrived
{
    public string method;
    public string path;
    public string body;
    public List<string> headers = new List<string>();

    public string Header(string name)
    {
        foreach (string header in headers)
        {
            int colon = header.IndexOf(':');
            if (colon > 0 && string.Compare(header.Substring(0, colon), name, true) == 0)
                return header.Substring(colon + 1).Trim();
        }
        return null;
    }
}

// An HTTP/1.1 server on 127.0.0.1 that the download games run beside
// themselves, as a game's own web service would answer it: one response per
// connection, a request's body read for as many bytes as its Content-Length
// says, 404 for paths it was not given.
public class LoopbackServer
{
    readonly TcpListener listener;
    readonly Dictionary<string, Reply> replies = new Dictionary<string, Reply>();
    readonly List<Arrived> arrived = new List<Arrived>();
    readonly object gate = new object();

    public LoopbackServer()
    {
        listener = new TcpListener(IPAddress.Loopback, 0);
        listener.Start();
        Thread thread = new Thread(AcceptLoop);
        thread.IsBackground = true;
        thread.Start();
    }

    public string Url(string path)
    {
        return "http://127.0.0.1:" + ((IPEndPoint)listener.LocalEndpoint).Port + path;
    }

    public void Serve(string path, Reply reply)
    {
        lock (gate)
            replies[path] = reply;
    }

    // Lets count more bytes of a dripped body go out.
    public void Release(Reply reply, int count)
    {
        lock (gate)
        {
            reply.released += count;
            Monitor.PulseAll(gate);
        }
    }

    public List<Arrived> Requests()
    {
        lock (gate)
            return new List<Arrived>(arrived);
    }

    void AcceptLoop()
    {
        while (true)
        {
            TcpClient client = listener.AcceptTcpClient();
            Thread thread = new Thread(() => Answer(client));
            thread.IsBackground = true;
            thread.Start();
        }
    }

    static string ReadLine(NetworkStream stream)
    {
        StringBuilder line = new StringBuilder();
        while (true)
        {
            int c = stream.ReadByte();
            if (c < 0)
                return null;
            if (c == '\n')
                return line.ToString().TrimEnd('\r');
            line.Append((char)c);
        }
    }

    void Answer(TcpClient client)
    {
        using (client)
        using (NetworkStream stream = client.GetStream())
        {
            Arrived request = new Arrived();
            string first = ReadLine(stream);
            if (first == null)
                return;
            string[] parts = first.Split(' ');
            request.method = parts[0];
            request.path = parts.Length > 1 ? parts[1] : "";
            for (string line = ReadLine(stream); !string.IsNullOrEmpty(line); line = ReadLine(stream))
                request.headers.Add(line);
            if (request.Header("Expect") == "100-continue")
                Write(stream, Encoding.ASCII.GetBytes("HTTP/1.1 100 Continue\r\n\r\n"));
            int length = 0;
            int.TryParse(request.Header("Content-Length") ?? "0", out length);
            byte[] body = new byte[length];
            for (int got = 0; got < length;)
            {
                int count = stream.Read(body, got, length - got);
                if (count <= 0)
                    return;
                got += count;
            }
            request.body = Encoding.UTF8.GetString(body);
            Reply reply;
            lock (gate)
            {
                arrived.Add(request);
                string path = request.path.Split('?')[0];
                if (!replies.TryGetValue(path, out reply))
                {
                    reply = Reply.Text("not found");
                    reply.status = 404;
                }
            }
            StringBuilder head = new StringBuilder();
            head.Append("HTTP/1.1 " + reply.status + " Status\r\n");
            foreach (string header in reply.headers)
                head.Append(header + "\r\n");
            head.Append("Content-Length: " + reply.body.Length + "\r\nConnection: close\r\n\r\n");
            Write(stream, Encoding.ASCII.GetBytes(head.ToString()));
            int sent = 0;
            while (sent < reply.body.Length)
            {
                int allowed;
                lock (gate)
                {
                    while (reply.dripped && reply.released <= sent)
                        Monitor.Wait(gate);
                    allowed = reply.dripped ? Math.Min(reply.released, reply.body.Length) : reply.body.Length;
                }
                if (!Write(stream, reply.body, sent, allowed - sent))
                    return;
                sent = allowed;
            }
        }
    }

    static bool Write(NetworkStream stream, byte[] bytes)
    {
        return Write(stream, bytes, 0, bytes.Length);
    }

    static bool Write(NetworkStream stream, byte[] bytes, int offset, int count)
    {
        try
        {
            stream.Write(bytes, offset, count);
            stream.Flush();
            return true;
        }
        catch (Exception)
        {
            return false;
        }
    }
}
