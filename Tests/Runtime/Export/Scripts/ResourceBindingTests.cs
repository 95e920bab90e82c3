using System;
using KorvaEngine.Testing;

// The engine's built-in resources as scripts ask for them by type and name.
namespace KorvaEngine.Tests
{
    public sealed class ResourceBindings
    {
        [Test]
        void BuiltinResourcesAreFoundOnlyAsTheirOwnTypeOrABase()
        {
            Scene.PlaceBuiltinResource(90001, "Probe.psd", "Texture2D");

            Object texture = Resources.GetBuiltinResource(typeof(Texture2D), "Probe.psd");
            Assert.IsTrue(texture is Texture2D, "by its own type");
            Assert.AreSame(texture, Resources.GetBuiltinResource(typeof(Texture), "Probe.psd"), "by a base type");
            Assert.AreEqual(15, texture.hideFlags, "hidden and never saved");

            // A type the engine knows only through its base must not be handed
            // a sibling class's object.
            Assert.IsNull(Resources.GetBuiltinResource(typeof(MovieTexture), "Probe.psd"), "a sibling type");
            Assert.IsNull(Resources.GetBuiltinResource(typeof(GameObject), "Probe.psd"), "another class");
            Assert.IsNull(Resources.GetBuiltinResource(typeof(string), "Probe.psd"), "no engine class");
            Assert.IsNull(Resources.GetBuiltinResource(null, "Probe.psd"), "no type");
            Assert.IsNull(Resources.GetBuiltinResource(typeof(Texture2D), "probe.psd"), "name in another case");
            Assert.IsNull(Resources.GetBuiltinResource(typeof(Texture2D), "Missing.psd"), "missing name");
        }
    }
}
