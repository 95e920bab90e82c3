using System;
using KorvaEngine.Testing;

// The engine's math routines as scripts call them: what the bindings add to
// them (clamps, degrees, fallbacks) rather than the routines themselves.
namespace KorvaEngine.Tests
{
    public sealed class MathBindings
    {
        const float Tolerance = 0.0001f;

        static bool Near(float a, float b)
        {
            return Math.Abs(a - b) <= Tolerance;
        }

        static void ExpectNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.IsTrue(Near(expected.x, actual.x) && Near(expected.y, actual.y) && Near(expected.z, actual.z),
                          string.Format("{0}: expected {1}, got {2}", what, expected, actual));
        }

        static void ExpectNear(Quaternion expected, Quaternion actual, string what)
        {
            Assert.IsTrue(Near(expected.x, actual.x) && Near(expected.y, actual.y) && Near(expected.z, actual.z) &&
                              Near(expected.w, actual.w),
                          string.Format("{0}: expected {1}, got {2}", what, expected, actual));
        }

        [Test]
        void InterpolationClampsTToZeroToOne()
        {
            Vector3 from = new Vector3(1, 0, 0), to = new Vector3(0, 0, 2);
            ExpectNear(Vector3.Slerp(from, to, 1), Vector3.Slerp(from, to, 1.5f), "Vector3.Slerp 1.5");
            ExpectNear(to, Vector3.Slerp(from, to, 1.5f), "Vector3.Slerp ends at to");
            Quaternion a = Quaternion.identity, b = Quaternion.AngleAxis(90, new Vector3(0, 1, 0));
            ExpectNear(b, Quaternion.Slerp(a, b, 1.5f), "Quaternion.Slerp 1.5");
            ExpectNear(a, Quaternion.Slerp(a, b, -2), "Quaternion.Slerp -2");
            ExpectNear(a, Quaternion.Lerp(a, b, -1), "Quaternion.Lerp -1");
            ExpectNear(b, Quaternion.Lerp(a, b, 3), "Quaternion.Lerp 3");
        }

        [Test]
        void AxisAnglesTakeDegreesAndAnyAxisLength()
        {
            float half = (float)Math.Sqrt(0.5);
            ExpectNear(new Quaternion(0, 0, half, half), Quaternion.AngleAxis(90, new Vector3(0, 0, 2)), "90 degrees about 2z");
            ExpectNear(new Quaternion(0, 0, half, half), Quaternion.AxisAngle(new Vector3(0, 0, 3), Mathf.PI / 2),
                       "pi/2 radians about 3z");
            Assert.AreEqual(Quaternion.identity, Quaternion.AngleAxis(90, new Vector3(0, 0, 0.0000005f)), "too short an axis");

            float angle;
            Vector3 axis;
            Quaternion.AngleAxis(120, new Vector3(0, 1, 0)).ToAngleAxis(out angle, out axis);
            Assert.IsTrue(Near(120, angle), "angle back in degrees: " + angle);
            ExpectNear(new Vector3(0, 1, 0), axis, "axis back");
            // A non-unit quaternion is normalised before it is read.
            new Quaternion(0, 0, 0, 3).ToAngleAxis(out angle, out axis);
            Assert.AreEqual(0f, angle, "no turn");
            Assert.AreEqual(new Vector3(1, 0, 0), axis, "no turn reports the x axis");

            Quaternion euler = Quaternion.Euler(0, 90, 0);
            ExpectNear(Quaternion.AngleAxis(90, new Vector3(0, 1, 0)), euler, "Euler about y");
            ExpectNear(new Vector3(0, 90, 0), euler.eulerAngles, "euler angles back");
            ExpectNear(new Vector3(0, 90, 0), new Quaternion(0, 2 * half, 0, 2 * half).eulerAngles,
                       "euler angles of a non-unit quaternion");
        }

        [Test]
        void LookRotationFallsBackAndLogsAZeroForward()
        {
            Scene.TakeLogText();
            Quaternion look = Quaternion.LookRotation(new Vector3(1, 0, 0), new Vector3(0, 1, 0));
            ExpectNear(new Vector3(1, 0, 0), look * new Vector3(0, 0, 1), "z turns onto forward");
            ExpectNear(new Vector3(0, 1, 0), look * new Vector3(0, 1, 0), "y stays up");
            BindingChecks.ExpectNothingLogged("a usable forward");

            Quaternion parallel = Quaternion.LookRotation(new Vector3(0, 3, 0), new Vector3(0, 1, 0));
            ExpectNear(Quaternion.FromToRotation(new Vector3(0, 0, 1), new Vector3(0, 1, 0)), parallel,
                       "forward along up: the from-to rotation of z");
            BindingChecks.ExpectNothingLogged("forward along up");

            Assert.AreEqual(Quaternion.identity, Quaternion.LookRotation(Vector3.zero, Vector3.up), "zero forward");
            BindingChecks.ExpectLogged("Look rotation viewing vector is zero", "zero forward");
        }

        [Test]
        void QuaternionInverseIsTheConjugate()
        {
            Assert.AreEqual(new Quaternion(-1, -2, -3, 4), Quaternion.Inverse(new Quaternion(1, 2, 3, 4)), "non-unit");
            Quaternion turn = Quaternion.AngleAxis(30, new Vector3(1, 1, 0));
            ExpectNear(new Vector3(0, 0, 1), Quaternion.Inverse(turn) * (turn * new Vector3(0, 0, 1)), "undoes a turn");
        }

        [Test]
        void MatricesInvertEvenWhenSingular()
        {
            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.AngleAxis(40, new Vector3(0, 1, 0)),
                                          new Vector3(2, 2, 2));
            Matrix4x4 inverse;
            Assert.IsTrue(Matrix4x4.Invert(trs, out inverse), "a TRS matrix inverts");
            Assert.IsTrue((trs * inverse).isIdentity, "m times its inverse");
            Assert.IsTrue((trs * trs.inverse).isIdentity, "the inverse property");
            Assert.AreEqual(trs.m03, trs.transpose.m30, "transpose");

            Matrix4x4 singular = Matrix4x4.identity;
            singular.m11 = 0;
            Assert.IsFalse(Matrix4x4.Invert(singular, out inverse), "a singular matrix does not invert");
            Assert.AreEqual(new Matrix4x4(), Matrix4x4.Inverse(singular), "Inverse returns what the inversion left");

            float[] offsets = { 0.000005f, 0.00002f };
            bool[] identity = { true, false };
            for (int i = 0; i < offsets.Length; ++i)
            {
                Matrix4x4 m = Matrix4x4.identity;
                m.m12 = offsets[i];
                Assert.AreEqual(identity[i], m.isIdentity, "identity within 0.00001, off by " + offsets[i]);
            }
        }

        [Test]
        void ProjectionsAndBoundsReachTheEngine()
        {
            Matrix4x4 ortho = Matrix4x4.Ortho(-2, 2, -1, 1, 0, 10);
            Assert.IsTrue(Near(0.5f, ortho.m00) && Near(1, ortho.m11), "ortho scales x by 1/2 and y by 1");
            Matrix4x4 perspective = Matrix4x4.Perspective(90, 2, 1, 100);
            Assert.IsTrue(Near(0.5f, perspective.m00) && Near(1, perspective.m11) && perspective.m32 == -1,
                          "perspective of 90 degrees at aspect 2");

            Bounds box = new Bounds(new Vector3(0, 0, 0), new Vector3(2, 2, 2));
            Assert.IsTrue(box.Contains(new Vector3(1, 1, 1)), "a corner is inside");
            Assert.IsFalse(box.Contains(new Vector3(1.01f, 0, 0)), "just outside");
            Assert.IsTrue(Near(4, box.SqrDistance(new Vector3(3, 0, 0))), "squared distance to a face");
            Assert.AreEqual(0f, box.SqrDistance(new Vector3(0.5f, 0, 0)), "inside is at no distance");
            float distance;
            Assert.IsTrue(box.IntersectRay(new Ray(new Vector3(-5, 0, 0), new Vector3(1, 0, 0)), out distance), "hit");
            Assert.IsTrue(Near(4, distance), "entered at 4: " + distance);
            Assert.IsFalse(box.IntersectRay(new Ray(new Vector3(-5, 3, 0), new Vector3(1, 0, 0))), "miss");
        }

        [Test]
        void VectorsTurnAndStraighten()
        {
            Vector3 normal = new Vector3(0, 2, 0), tangent = new Vector3(1, 1, 0), binormal = new Vector3(1, 0, 1);
            Vector3.OrthoNormalize(ref normal, ref tangent, ref binormal);
            ExpectNear(new Vector3(0, 1, 0), normal, "normal made unit");
            ExpectNear(new Vector3(1, 0, 0), tangent, "tangent made perpendicular");
            ExpectNear(new Vector3(0, 0, 1), binormal, "binormal made unit and perpendicular to both");
            ExpectNear(new Vector3(0, 0, 1), Vector3.RotateTowards(new Vector3(1, 0, 0), new Vector3(0, 0, 1), 10, 0),
                       "turned all the way");
        }

        [Test]
        void ClosestPowerOfTwoBreaksTiesUpwards()
        {
            int[,] cases = { { 6, 8 }, { 5, 4 }, { 1, 1 }, { 0, 0 }, { 3, 4 }, { 12, 16 }, { 1000, 1024 } };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], Mathf.ClosestPowerOfTwo(cases[i, 0]), "ClosestPowerOfTwo " + cases[i, 0]);
            Assert.IsTrue(Near(0.69f / 1.483f, Mathf.PerlinNoise(3, 7)), "noise at integer points maps 0 to 0.69/1.483");
        }
    }
}
