namespace KorvaEngine
{
    // Objects by path from the game's resources: any type unless one is asked
    // for.
    public sealed partial class Resources
    {
        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        public static Object[] LoadAll(string path)
        {
            return LoadAll(path, typeof(Object));
        }
    }

    public sealed partial class AssetBundle
    {
        public Object Load(string name)
        {
            return Load(name, typeof(Object));
        }

        public Object[] LoadAll()
        {
            return LoadAll(typeof(Object));
        }
    }
}
