using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Values cross into native functions and back unchanged: records of 8, 12,
// 16, 24 and 64 bytes as arguments and results, before and after other
// arguments and behind an instance's wrapper, bool in both directions, double
// and float mixed with integers, and ref and out parameters. Each native echo
// changes every field it hands back, so a value that was not passed through
// cannot look right.
namespace KorvaEngine.Tests
{
    public sealed class CallingConvention
    {
        // Echoes add 1 to every float and integer field.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Vector2 EchoVector2(Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Vector3 EchoVector3(Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion EchoQuaternion(Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern JointMotor EchoJointMotor(JointMotor value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern JointDrive EchoJointDrive(JointDrive value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Ray EchoRay(Ray value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 EchoMatrix(Matrix4x4 value);
        // first + 10 * second + 100 * third, of the records' first fields and the scalars.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Vector3 MixRecords(int a, Vector3 b, float c, Matrix4x4 d, double e, Quaternion f, bool g, Ray h);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Ray EchoRayOnInstance(Ray value, int offset);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Not(bool value);
        // 1 for true, 0 for false, as the native side saw each argument.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int BoolsAsBits(bool a, bool b, bool c, bool d, bool e, bool f, bool g, bool h, bool i);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern double MixScalars(double a, float b, int c, double d, float e, int f, double g, float h, int i, double j);
        // Adds one to each ref, writes 7, true and a matrix of 1..16 to the outs.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void RefsAndOuts(ref Vector3 vector, ref int integer, out float single, out bool flag, ref Ray ray,
                                       out Matrix4x4 matrix, ref bool toggled, out double wide);

        static Vector3 V(float x, float y, float z)
        {
            Vector3 v;
            v.x = x; v.y = y; v.z = z;
            return v;
        }

        static Quaternion Q(float x, float y, float z, float w)
        {
            Quaternion q;
            q.x = x; q.y = y; q.z = z; q.w = w;
            return q;
        }

        static Ray R(Vector3 origin, Vector3 direction)
        {
            Ray r;
            r.m_Origin = origin; r.m_Direction = direction;
            return r;
        }

        static Matrix4x4 CountingMatrix(float start)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = start; m.m10 = start + 1; m.m20 = start + 2; m.m30 = start + 3;
            m.m01 = start + 4; m.m11 = start + 5; m.m21 = start + 6; m.m31 = start + 7;
            m.m02 = start + 8; m.m12 = start + 9; m.m22 = start + 10; m.m32 = start + 11;
            m.m03 = start + 12; m.m13 = start + 13; m.m23 = start + 14; m.m33 = start + 15;
            return m;
        }

        static void AssertCounting(Matrix4x4 m, float start, string what)
        {
            float[] values = { m.m00, m.m10, m.m20, m.m30, m.m01, m.m11, m.m21, m.m31,
                               m.m02, m.m12, m.m22, m.m32, m.m03, m.m13, m.m23, m.m33 };
            for (int i = 0; i < 16; ++i)
                Assert.AreEqual(start + i, values[i], what + " element " + i);
        }

        static void AssertVector(Vector3 expected, Vector3 actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, what + ".x");
            Assert.AreEqual(expected.y, actual.y, what + ".y");
            Assert.AreEqual(expected.z, actual.z, what + ".z");
        }

        [Test]
        void RecordsOfEightTwelveAndSixteenBytesComeBackInRegisters()
        {
            Vector2 v2; v2.x = 1; v2.y = 2;
            Vector2 r2 = EchoVector2(v2);
            Assert.AreEqual(2f, r2.x, "Vector2.x");
            Assert.AreEqual(3f, r2.y, "Vector2.y");

            AssertVector(V(2, 3, 4), EchoVector3(V(1, 2, 3)), "Vector3");

            Quaternion q = EchoQuaternion(Q(1, 2, 3, 4));
            Assert.AreEqual(5f, q.w, "Quaternion.w");
            Assert.AreEqual(2f, q.x, "Quaternion.x");

            JointMotor motor; motor.m_TargetVelocity = 1; motor.m_Force = 2; motor.m_FreeSpin = -5;
            JointMotor motorBack = EchoJointMotor(motor);
            Assert.AreEqual(2f, motorBack.m_TargetVelocity, "JointMotor float");
            Assert.AreEqual((short)-4, motorBack.m_FreeSpin, "JointMotor integer");

            JointDrive drive; drive.mode = 41; drive.positionSpring = 1; drive.positionDamper = 2; drive.maximumForce = 3;
            JointDrive driveBack = EchoJointDrive(drive);
            Assert.AreEqual(42, driveBack.mode, "JointDrive integer");
            Assert.AreEqual(4f, driveBack.maximumForce, "JointDrive last float");
        }

        [Test]
        void RecordsOfTwentyFourAndSixtyFourBytesComeBackThroughTheResultAddress()
        {
            Ray ray = EchoRay(R(V(1, 2, 3), V(4, 5, 6)));
            AssertVector(V(2, 3, 4), ray.m_Origin, "Ray origin");
            AssertVector(V(5, 6, 7), ray.m_Direction, "Ray direction");
            AssertCounting(EchoMatrix(CountingMatrix(1)), 2, "Matrix4x4");
        }

        [Test]
        void RecordsAmongOtherArgumentsKeepTheirPlaces()
        {
            Vector3 mixed = MixRecords(1, V(2, 0, 0), 3, CountingMatrix(4), 5, Q(6, 0, 0, 0), true, R(V(8, 0, 0), V(9, 0, 0)));
            // x: a + 10 b.x + 100 c; y: d.m00 + 10 e + 100 f.x; z: g + 10 h.origin.x + 100 h.direction.x
            AssertVector(V(321, 654, 981), mixed, "mixed arguments");
        }

        [Test]
        void AnInstanceWrapperComesAfterTheResultAddress()
        {
            Ray ray = new CallingConvention().EchoRayOnInstance(R(V(1, 2, 3), V(4, 5, 6)), 10);
            AssertVector(V(11, 12, 13), ray.m_Origin, "origin");
            AssertVector(V(14, 15, 16), ray.m_Direction, "direction");
        }

        [Test]
        void BoolsCrossAsSingleBytesInBothDirections()
        {
            Assert.IsFalse(Not(true), "Not(true)");
            Assert.IsTrue(Not(false), "Not(false)");
            Assert.AreEqual(0x155, BoolsAsBits(true, false, true, false, true, false, true, false, true), "nine bools");
            Assert.AreEqual(0x0AA, BoolsAsBits(false, true, false, true, false, true, false, true, false), "nine bools inverted");
        }

        [Test]
        void DoublesFloatsAndIntegersMixWithoutLosingPrecision()
        {
            double result = MixScalars(0.5, 1.25f, 3, 1e100, 2.5f, -4, 1e-100, 3.75f, 5, 0.125);
            Assert.AreEqual(0.5 + 1.25 + 3 + 1e100 + 2.5 - 4 + 1e-100 + 3.75 + 5 + 0.125, result, "sum");
        }

        [Test]
        void RefsAreUpdatedAndOutsWritten()
        {
            Vector3 vector = V(1, 2, 3);
            int integer = 41;
            float single;
            bool flag;
            Ray ray = R(V(1, 1, 1), V(2, 2, 2));
            Matrix4x4 matrix;
            bool toggled = true;
            double wide;
            RefsAndOuts(ref vector, ref integer, out single, out flag, ref ray, out matrix, ref toggled, out wide);
            AssertVector(V(2, 3, 4), vector, "ref Vector3");
            Assert.AreEqual(42, integer, "ref int");
            Assert.AreEqual(7f, single, "out float");
            Assert.IsTrue(flag, "out bool");
            AssertVector(V(2, 2, 2), ray.m_Origin, "ref Ray origin");
            AssertVector(V(3, 3, 3), ray.m_Direction, "ref Ray direction");
            AssertCounting(matrix, 1, "out Matrix4x4");
            Assert.IsFalse(toggled, "ref bool");
            Assert.AreEqual(-0.25, wide, "out double");
        }
    }
}
