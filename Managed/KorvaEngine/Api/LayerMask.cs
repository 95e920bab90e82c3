namespace KorvaEngine
{
    public partial struct LayerMask
    {
        public static implicit operator int(LayerMask mask)
        {
            return mask.value;
        }

        public static implicit operator LayerMask(int bits)
        {
            LayerMask mask;
            mask.value = bits;
            return mask;
        }
    }
}
