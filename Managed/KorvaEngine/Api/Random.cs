namespace KorvaEngine
{
    public sealed partial class Random
    {
        // min <= result < max (or max < result <= min); min when they are equal.
        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 point;
                GetRandomUnitCircle(out point);
                return point;
            }
        }
    }
}
