using System.Runtime.CompilerServices;

// The managed halves of the binding benchmarks: each loop makes the same
// number of calls, so the loops' times compare per call.
namespace KorvaEngine.Benchmarks
{
    public static class BindingCallLoops
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void EmptyInternalCall();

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

        public static void CallEmptyInternalCall(int count)
        {
            for (int i = 0; i < count; ++i)
                EmptyInternalCall();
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
