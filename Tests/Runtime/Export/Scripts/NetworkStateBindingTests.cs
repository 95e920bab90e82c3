using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// A script's own state sent by a network view: the server's copy writes it
// through its BitStream, the client's reads it, over a seeded bad network
// (Tests/Runtime/Export/NetworkStateBindingTests.cpp).
namespace KorvaEngine.Tests
{
    // A server and a client in the test process, stepped 10 ms a frame.
    public static class NetworkPair
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Connect();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Disconnect();
        // A view with a new id on each side: the server's observing sent, the
        // client's observing received (1 reliable delta, 2 unreliable).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Observe(Component sent, Component received, int synchronization);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RunFrames(int frames);
        // The state messages the client got for the last view, as "72 71".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ReceivedStates();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ServerPlayer();
        // The id word of the last view's id.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LastViewNumber();
    }

    public sealed class NetworkStateBindings
    {
        const int kReliableDelta = 1;
        // Two simulated seconds: states arrive across the bad network.
        const int kWhile = 200;

        static bool s_Registered;
        static List<GameObject> s_Made = new List<GameObject>();

        SyncedState Make(string name)
        {
            if (!s_Registered)
                Scene.RegisterScript("SyncedState");
            s_Registered = true;
            GameObject made = new GameObject(name);
            s_Made.Add(made);
            return (SyncedState)made.AddComponent("SyncedState");
        }

        // What a failed test left goes first.
        void Connect()
        {
            TearDown();
            Assert.IsTrue(NetworkPair.Connect(), "the client joined");
        }

        void TearDown()
        {
            foreach (GameObject made in s_Made)
                Object.DestroyImmediate(made);
            s_Made.Clear();
            NetworkPair.Disconnect();
        }

        static void Fill(SyncedState state)
        {
            state.flag = true;
            state.letter = '\u00e9';
            state.small = -1234;
            state.count = 123456789;
            state.speed = 2.5f;
            state.place = new Vector3(1, -2, 3.25f);
            state.turn = Quaternion.Euler(10, 20, 30);
            state.target.b = 17;
            state.label = "h\u00e9llo w\u00f6rld";
        }

        // A script of the server's, filled, and one of the client's, linked by
        // a reliable delta view, after the first state had time to arrive.
        void Start(out SyncedState sent, out SyncedState received, bool throwAfterWriting)
        {
            Connect();
            sent = Make("Sender");
            received = Make("Receiver");
            Fill(sent);
            sent.throwAfterWriting = throwAfterWriting;
            Scene.TakeLogText();
            NetworkPair.Observe(sent, received, kReliableDelta);
            NetworkPair.RunFrames(kWhile);
        }

        [Test]
        void AScriptsStateTravelsAndOnlyItsChangesAreSent()
        {
            SyncedState sent, received;
            Start(out sent, out received, false);
            Assert.AreEqual(sent.Describe(), received.Describe(), "the whole state arrived");
            Assert.AreEqual("72", NetworkPair.ReceivedStates(), "as the initial state");

            sent.count = -7;
            sent.label = "";
            sent.flag = false;
            NetworkPair.RunFrames(kWhile);
            Assert.AreEqual(sent.Describe(), received.Describe(), "the changes arrived");
            Assert.AreEqual("72 71", NetworkPair.ReceivedStates(), "as one update");

            // Each pass still asks the script; an unchanged state is not sent,
            // nor a float that moved less than its tolerance.
            int asked = sent.calls.Count;
            sent.speed += 0.000001f;
            NetworkPair.RunFrames(kWhile);
            Assert.IsTrue(sent.calls.Count > asked, "the script was asked again");
            Assert.AreEqual("72 71", NetworkPair.ReceivedStates(), "nothing new was sent");

            // What each side was told while it wrote or read.
            string view = ", view " + NetworkPair.LastViewNumber();
            string read = "reading, sender " + NetworkPair.ServerPlayer() + ", timed" + view;
            foreach (string call in sent.calls)
                Assert.AreEqual("writing, sender -1, no time" + view, call, "the server's script");
            Assert.AreEqual(read + "|" + read, string.Join("|", received.calls.ToArray()),
                            "the client's script, once per state received");

            // A script on an inactive game object is not asked and adds nothing.
            sent.gameObject.active = false;
            asked = sent.calls.Count;
            sent.count = 5;
            NetworkPair.RunFrames(kWhile);
            Assert.AreEqual(asked, sent.calls.Count, "not asked while inactive");
            Assert.AreEqual("72 71", NetworkPair.ReceivedStates(), "nothing sent while inactive");
            Assert.AreEqual(-7, received.count, "the client keeps the last state");
            TearDown();
        }

        [Test]
        void AScriptThatThrowsIsLoggedAndWhatItWroteStillGoes()
        {
            SyncedState sent, received;
            Start(out sent, out received, true);
            BindingChecks.ExpectLogged("the state was refused", "the script's exception");
            Assert.AreEqual(sent.Describe(), received.Describe(), "what it wrote before it threw arrived");
            TearDown();
        }

        [Test]
        void ViewsAScriptDestroysWhileStatesGoAreLeftOut()
        {
            SyncedState first, firstCopy;
            Start(out first, out firstCopy, false);
            SyncedState second = Make("Second");
            SyncedState secondCopy = Make("SecondCopy");
            NetworkPair.Observe(second, secondCopy, kReliableDelta);
            NetworkPair.RunFrames(kWhile);
            Assert.AreEqual("72", NetworkPair.ReceivedStates(), "the second view is synchronised");

            // The client's copy destroys itself while it reads an update.
            firstCopy.destroyWhileReading = new GameObject[] { firstCopy.gameObject };
            first.count = 1;
            NetworkPair.RunFrames(kWhile);
            Assert.IsTrue(firstCopy == null, "the reading script's game object is gone");

            // The server's first view, walked before the second, destroys the
            // second's game object and then its own while it writes.
            first.destroyWhileWriting = new GameObject[] { second.gameObject, first.gameObject };
            first.count = 2;
            second.count = 2;
            NetworkPair.RunFrames(kWhile);
            Assert.IsTrue(first == null && second == null, "both writing views are gone");
            Assert.AreEqual("72", NetworkPair.ReceivedStates(), "nothing went for the second after it was destroyed");
            Assert.AreEqual(0, secondCopy.count, "the second's copy kept its state");
            TearDown();
        }

        [Test]
        void AStreamUsedOutsideItsCallRaisesNullReferenceWithAnEmptyMessage()
        {
            SyncedState sent, received;
            Start(out sent, out received, false);
            BitStream kept = sent.lastStream;
            Assert.IsFalse(kept == null, "the script kept its stream");

            bool flag = false;
            char letter = 'a';
            short small = 0;
            int count = 0;
            float speed = 0;
            Vector3 place = new Vector3(0, 0, 0);
            Quaternion turn = Quaternion.Euler(0, 0, 0);
            NetworkViewID target = new NetworkViewID();
            string label = "";
            Action[] uses = {
                () => kept.Serialize(ref flag),
                () => kept.Serialize(ref letter),
                () => kept.Serialize(ref small),
                () => kept.Serialize(ref count),
                () => kept.Serialize(ref speed),
                () => kept.Serialize(ref speed, 0.5f),
                () => kept.Serialize(ref place),
                () => kept.Serialize(ref place, 0.5f),
                () => kept.Serialize(ref turn),
                () => kept.Serialize(ref turn, 0.5f),
                () => kept.Serialize(ref target),
                () => kept.Serialize(ref label),
                () => { bool reading = kept.isReading; },
                () => { bool writing = kept.isWriting; },
                () => new BitStream().Serialize(ref count),
            };
            for (int use = 0; use < uses.Length; ++use)
                Assert.Throws<NullReferenceException>(uses[use], "", "use " + use);
            Assert.AreEqual(0, count, "nothing was read into the script");

            // Nor inside another script's call, made where the first one was.
            SyncedState prober = Make("Prober");
            prober.probe = kept;
            NetworkPair.Observe(prober, Make("ProberCopy"), kReliableDelta);
            NetworkPair.RunFrames(kWhile);
            Assert.AreEqual("NullReferenceException", prober.probeResult, "a kept stream inside another call");
            TearDown();
        }
    }
}

// A script whose whole state goes through the stream, one value of each kind.
public sealed class SyncedState : KorvaEngine.MonoBehaviour
{
    public bool flag;
    public char letter;
    public short small;
    public int count;
    public float speed;
    public KorvaEngine.Vector3 place;
    public KorvaEngine.Quaternion turn;
    public KorvaEngine.NetworkViewID target;
    public string label = "";
    public bool throwAfterWriting;
    // Destroyed by the call, after the values went through.
    public KorvaEngine.GameObject[] destroyWhileWriting = new KorvaEngine.GameObject[0];
    public KorvaEngine.GameObject[] destroyWhileReading = new KorvaEngine.GameObject[0];

    // What each call saw: direction, sender, time stamp and view.
    public System.Collections.Generic.List<string> calls = new System.Collections.Generic.List<string>();
    public KorvaEngine.BitStream lastStream;
    // A stream of another call, tried while writing.
    public KorvaEngine.BitStream probe;
    public string probeResult = "";

    public string Describe()
    {
        return string.Format("{0} {1} {2} {3} {4} ({5} {6} {7}) ({8} {9} {10} {11}) ({12} {13} {14}) <{15}>", flag,
                             (int)letter, small, count, speed, place.x, place.y, place.z, turn.x, turn.y, turn.z,
                             turn.w, target.a, target.b, target.c, label);
    }

    void OnSerializeNetworkView(KorvaEngine.BitStream stream, KorvaEngine.NetworkMessageInfo info)
    {
        lastStream = stream;
        if (probe != null && stream.isWriting)
        {
            try
            {
                int tried = 0;
                probe.Serialize(ref tried);
                probeResult = "accepted";
            }
            catch (System.Exception exception)
            {
                probeResult = exception.GetType().Name;
            }
        }
        string direction = stream.isWriting && !stream.isReading ? "writing"
                           : stream.isReading && !stream.isWriting ? "reading" : "both";
        calls.Add(string.Format("{0}, sender {1}, {2}, view {3}", direction, info.m_Sender.index,
                                info.m_TimeStamp < 0 ? "no time" : "timed", info.m_ViewID.b));
        stream.Serialize(ref flag);
        stream.Serialize(ref letter);
        stream.Serialize(ref small);
        stream.Serialize(ref count);
        stream.Serialize(ref speed);
        stream.Serialize(ref place);
        stream.Serialize(ref turn, 0.001f);
        stream.Serialize(ref target);
        stream.Serialize(ref label);
        if (throwAfterWriting && stream.isWriting)
            throw new System.InvalidOperationException("the state was refused");
        foreach (KorvaEngine.GameObject victim in stream.isWriting ? destroyWhileWriting : destroyWhileReading)
            KorvaEngine.Object.DestroyImmediate(victim);
    }
}
