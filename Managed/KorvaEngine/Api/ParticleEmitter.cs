namespace KorvaEngine
{
    public partial class ParticleEmitter
    {
        // Emits count particles now, from where the emitter stands.
        public void Emit(int count)
        {
            Emit2(count);
        }

        // Emits one particle as given, in the emitter's simulation space.
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color)
        {
            Emit3(pos, velocity, size, energy, color);
        }
    }
}
