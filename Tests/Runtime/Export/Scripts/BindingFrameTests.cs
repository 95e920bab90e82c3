using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// What every binding relies on: the three exceptions a binding raises, with
// their messages and with the binding's own clean-up run; one wrapper per
// engine object, destroyed objects raising and comparing as null; text in both
// directions.
namespace KorvaEngine.Tests
{
    public sealed class BindingFrame
    {
        // Raises kind 0 NullReferenceException, 1 IndexOutOfRangeException,
        // 2 KorvaException with the message, after making a guard whose
        // destructor counts; answers 42, which the exception must hide.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RaiseWithGuard(int kind, string message);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int GuardsDestroyed();

        // A new game object's wrapper.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object NewEngineObject(string name);
        // The wrapper of the engine object behind a required argument.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object WrapperOfRequired(Object value);
        // The same where the argument must be a transform.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object WrapperOfRequiredTransform(Object value);
        // Null where the argument is null or gone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object WrapperOfOptional(Object value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DestroyEngineObject(Object value);

        // The text as the engine reads it, sent back as a new string.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string EchoText(string text);
        // The number of UTF-8 bytes the engine read.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Utf8ByteCount(string text);
        // A string made from bytes that are not UTF-8.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string StringFromInvalidUtf8();

        [Test]
        void EachExceptionKindArrivesWithItsMessageAfterTheBindingCleanedUp()
        {
            int before = GuardsDestroyed();
            Assert.Throws<NullReferenceException>(() => RaiseWithGuard(0, "gone"), "gone", "NullReferenceException");
            Assert.Throws<IndexOutOfRangeException>(() => RaiseWithGuard(1, "past the end"), "past the end",
                                                    "IndexOutOfRangeException");
            Assert.Throws<KorvaException>(() => RaiseWithGuard(2, "Transform child out of bounds"),
                                          "Transform child out of bounds", "KorvaException");
            Assert.AreEqual(before + 3, GuardsDestroyed(), "guards destroyed");
            Assert.AreEqual(42, RaiseWithGuard(3, "no exception"), "a call that raises nothing returns its result");
        }

        [Test]
        void AnEngineObjectHasOneWrapper()
        {
            Object created = NewEngineObject("Frame");
            Assert.AreSame(created, WrapperOfRequired(created), "wrapper of a live object");
            Assert.AreSame(created, WrapperOfOptional(created), "optional wrapper of a live object");
            Assert.IsTrue(created.GetInstanceID() != 0, "instance id");
            DestroyEngineObject(created);
        }

        [Test]
        void DestroyedOrMissingObjectsRaiseWhereRequiredAndAreNullWhereOptional()
        {
            Object created = NewEngineObject("Doomed");
            DestroyEngineObject(created);
            Assert.Throws<NullReferenceException>(() => WrapperOfRequired(created), "", "destroyed, required");
            Assert.IsNull(WrapperOfOptional(created), "destroyed, optional");
            Assert.Throws<NullReferenceException>(() => WrapperOfRequired(null), "", "null, required");
            Assert.IsNull(WrapperOfOptional(null), "null, optional");
            Assert.IsTrue(Object.CompareBaseObjects(created, null), "a destroyed object compares as null");
            Assert.IsFalse(Object.CompareBaseObjects(NewEngineObject("Alive"), null), "a live object is not null");
        }

        [Test]
        void AWrapperOfAnotherEngineClassRaisesInsteadOfBeingMisread()
        {
            Object gameObject = NewEngineObject("NotATransform");
            Assert.Throws<NullReferenceException>(() => WrapperOfRequiredTransform(gameObject), "", "game object as transform");
            DestroyEngineObject(gameObject);
        }

        [Test]
        void TextCrossesUnchangedInBothDirections()
        {
            string[] texts = {
                "", "plain ASCII", "Grüße, 世界 \U0001F600", new string('a', 256), new string('b', 257),
                new string('é', 300)
            };
            foreach (string text in texts)
                Assert.AreEqual(text, EchoText(text), "echo of a text of " + text.Length + " characters");
            Assert.AreEqual(2, Utf8ByteCount("é"), "bytes of é");
            Assert.AreEqual(4, Utf8ByteCount("\U0001F600"), "bytes of a character beyond 16 bits");
            Assert.AreEqual(600, Utf8ByteCount(new string('é', 300)), "bytes of a long non-ASCII text");
            Assert.AreEqual(0, Utf8ByteCount(null), "bytes of null");
        }

        [Test]
        void TextThatIsNotUtf8ArrivesAsTheEmptyString()
        {
            string text = StringFromInvalidUtf8();
            Assert.IsTrue(text != null, "never null");
            Assert.AreEqual("", text, "invalid UTF-8");
        }
    }
}
