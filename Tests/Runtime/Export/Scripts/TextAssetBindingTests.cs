using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// A text asset's content as scripts read it.
namespace KorvaEngine.Tests
{
    public sealed class TextAssetBindings
    {
        // A text asset holding exactly these bytes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern TextAsset MakeTextAsset(byte[] content);

        [Test]
        void TextIsUtf8AndBytesAreEveryByte()
        {
            byte[][] contents = { new byte[] { 0x48, 0x69, 0xC3, 0xA9 }, new byte[] { 0x41, 0xFF, 0x00, 0x42 }, new byte[0] };
            string[] texts = { "Hi\u00e9", "", "" };
            for (int i = 0; i < contents.Length; ++i)
            {
                TextAsset asset = MakeTextAsset(contents[i]);
                Assert.AreEqual(texts[i], asset.text, "text of content " + i);
                byte[] bytes = asset.bytes;
                Assert.AreEqual(BitConverter.ToString(contents[i]), BitConverter.ToString(bytes), "bytes of content " + i);
                if (bytes.Length > 0)
                    bytes[0] = 0x7A;
                Assert.AreEqual(BitConverter.ToString(contents[i]), BitConverter.ToString(asset.bytes), "a copy each time " + i);
            }
        }

        [Test]
        void AMissingOrWrongAssetRaises()
        {
            TextAsset destroyed = MakeTextAsset(new byte[] { 0x41 });
            Object.DestroyImmediate(destroyed, false);
            Action<TextAsset>[] calls = { asset => { string text = asset.text; }, asset => { byte[] bytes = asset.bytes; } };
            BindingChecks.ExpectEachRaises(destroyed, new GameObject("not a text"), calls, "TextAsset");
        }
    }
}
