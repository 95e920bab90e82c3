using System.Runtime.CompilerServices;

// The managed halves of the binding benchmarks: each loop makes the same
// number of calls, so the loops' times compare per call.
namespace KorvaEngine.Benchmarks
{
    public static class BindingCallLoops
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void EmptyInternalCall();
        // Takes and returns what Quaternion.Slerp does, and does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion EmptySlerpShapedCall(Quaternion from, Quaternion to, float t);
        // Takes what Physics.Raycast's internal call does, answers a hit and
        // does nothing else.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool EmptyRaycastShapedCall(Vector3 origin, Vector3 direction, out RaycastHit hitInfo,
                                                  float distance, int layerMask);

        public static float ReadTransformPosition(Transform transform, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += transform.position.x;
            return sum;
        }

        // Reads the mesh's positions into a new array and writes them back.
        public static int CopyMeshVertices(Mesh mesh, int count)
        {
            int read = 0;
            for (int i = 0; i < count; ++i)
            {
                Vector3[] vertices = mesh.vertices;
                mesh.vertices = vertices;
                read += vertices.Length;
            }
            return read;
        }

        // Rotations a quarter turn apart, so the interpolation takes its
        // spherical path rather than the linear one of close rotations.
        public static float SlerpQuaternions(int count)
        {
            Quaternion from = Quaternion.identity, to = new Quaternion(0, 0.7071068f, 0, 0.7071068f);
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += Quaternion.Slerp(from, to, 0.25f).y;
            return sum;
        }

        public static float CallEmptySlerpShapedCall(int count)
        {
            Quaternion from = Quaternion.identity, to = new Quaternion(0, 0.7071068f, 0, 0.7071068f);
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += EmptySlerpShapedCall(from, to, 0.25f).y;
            return sum;
        }

        // Rays that each hit the box the benchmark placed 10 m ahead.
        public static float CastRays(int count)
        {
            float sum = 0;
            RaycastHit hit;
            for (int i = 0; i < count; ++i)
            {
                if (Physics.Raycast(Vector3.zero, Vector3.forward, out hit, 100))
                    sum += hit.distance;
            }
            return sum;
        }

        // CastRays' loop with the internal call's arguments passed to a call
        // that does nothing: the runtime's share of a ray cast from a script.
        public static float CallEmptyRaycastShapedCall(int count)
        {
            float sum = 0;
            RaycastHit hit;
            for (int i = 0; i < count; ++i)
            {
                if (EmptyRaycastShapedCall(Vector3.zero, Vector3.forward, out hit, 100, Physics.kDefaultRaycastLayers))
                    sum += hit.distance;
            }
            return sum;
        }

        // The curve evaluated at count times sweeping its first ten seconds
        // in steps of 0.01 s, as the C++ half does.
        public static float EvaluateCurve(AnimationCurve curve, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += curve.Evaluate((i % 1000) * 0.01f);
            return sum;
        }

        public static void CallEmptyInternalCall(int count)
        {
            for (int i = 0; i < count; ++i)
                EmptyInternalCall();
        }

        // The mesh queued count times for this frame's cameras.
        public static void DrawMeshes(Mesh mesh, int count)
        {
            Vector3 position = new Vector3(1, 2, 3);
            for (int i = 0; i < count; ++i)
                Graphics.DrawMesh(mesh, position, Quaternion.identity, null, 0);
        }

        static Particle[] s_KeptParticles;

        public static int ReadParticles(ParticleEmitter emitter, int count)
        {
            int read = 0;
            for (int i = 0; i < count; ++i)
                read += emitter.particles.Length;
            return read;
        }

        // The emitter's particles, read once for WriteKeptParticles.
        public static void KeepParticles(ParticleEmitter emitter)
        {
            s_KeptParticles = emitter.particles;
        }

        public static void WriteKeptParticles(ParticleEmitter emitter, int count)
        {
            for (int i = 0; i < count; ++i)
                emitter.particles = s_KeptParticles;
        }

        // One immediate batch of count vertices, all at one point so that
        // drawing them costs the device nothing.
        public static void DrawImmediateVertices(int count)
        {
            GL.Begin(GL.QUADS);
            for (int i = 0; i < count; ++i)
                GL.Vertex3(1, 2, 3);
            GL.End();
        }
    }
}
