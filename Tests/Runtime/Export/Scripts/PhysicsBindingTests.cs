using System;
using System.Collections.Generic;
using KorvaEngine.Testing;
using static KorvaEngine.Tests.PhysicsScene;

// The physics scene's settings and queries, rigid bodies, hits and the
// collision records scripts receive, on the rigid-body layer on Bullet.
namespace KorvaEngine.Tests
{
    // The game objects a physics suite makes, destroyed when it is done, and
    // a tolerant comparison of vectors.
    static class PhysicsScene
    {
        static List<GameObject> s_Made = new List<GameObject>();

        public static GameObject Make(string name, Vector3 position, params string[] components)
        {
            GameObject made = new GameObject(name);
            made.transform.position = position;
            foreach (string component in components)
                made.AddComponent(component);
            s_Made.Add(made);
            return made;
        }

        public static void DestroyMade()
        {
            foreach (GameObject made in s_Made)
                Object.DestroyImmediate(made);
            s_Made.Clear();
        }

        public static void ExpectNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.IsTrue((expected - actual).magnitude < 0.01f, what + ": expected " + expected + ", got " + actual);
        }
    }

    public sealed class PhysicsBindings
    {
        static Collider Box(GameObject made)
        {
            return made.collider;
        }

        [Test]
        void SceneSettingsAreStoredAndClampedByTheManager()
        {
            Vector3 gravity = Physics.gravity;
            Physics.gravity = new Vector3(0, -5, 1);
            ExpectNear(new Vector3(0, -5, 1), Physics.gravity, "gravity");
            Physics.gravity = gravity;

            int[] counts = { 0, 500, 7 };
            int[] stored = { 1, 100, 7 };
            for (int i = 0; i < counts.Length; ++i)
            {
                Physics.solverIterationCount = counts[i];
                Assert.AreEqual(stored[i], Physics.solverIterationCount, "iterations " + counts[i]);
            }

            Physics.penetrationPenaltyForce = 3;
            Assert.AreEqual(0.0f, Physics.penetrationPenaltyForce, "the penalty force is always 0");
            Physics.bounceThreshold = 1.5f;
            Physics.sleepVelocity = 0.25f;
            Physics.sleepAngularVelocity = 0.5f;
            Physics.maxAngularVelocity = 9;
            Physics.minPenetrationForPenalty = 0.125f;
            Assert.AreEqual("1.5 0.25 0.5 9 0.125",
                            string.Format("{0} {1} {2} {3} {4}", Physics.bounceThreshold, Physics.sleepVelocity,
                                          Physics.sleepAngularVelocity, Physics.maxAngularVelocity,
                                          Physics.minPenetrationForPenalty),
                            "stored");
        }

        struct RayCase
        {
            public string what;
            public Vector3 direction;
            public float distance;
            public bool hits;

            public RayCase(string what, Vector3 direction, float distance, bool hits)
            {
                this.what = what;
                this.direction = direction;
                this.distance = distance;
                this.hits = hits;
            }
        }

        [Test]
        void RaysFindTheNearestColliderAlongTheirNormalisedDirection()
        {
            Collider near = Box(Make("Near", new Vector3(0, 0, 10), "BoxCollider"));
            Collider far = Box(Make("Far", new Vector3(0, 0, 20), "BoxCollider"));
            RayCase[] cases = {
                new RayCase("unit direction", new Vector3(0, 0, 1), float.PositiveInfinity, true),
                new RayCase("long direction", new Vector3(0, 0, 7), float.PositiveInfinity, true),
                new RayCase("short direction", new Vector3(0, 0, 0.0001f), float.PositiveInfinity, true),
                new RayCase("short direction, limited", new Vector3(0, 0, 0.0001f), 9.6f, true),
                new RayCase("too short", new Vector3(0, 0, 1), 5, false),
                new RayCase("away", new Vector3(0, 0, -1), float.PositiveInfinity, false),
                new RayCase("zero direction", Vector3.zero, float.PositiveInfinity, false),
                new RayCase("tiny direction", new Vector3(0, 0, 0.000001f), float.PositiveInfinity, false),
            };
            foreach (RayCase c in cases)
            {
                // A record left from earlier: a miss clears the collider only.
                RaycastHit hit = new RaycastHit();
                hit.m_Collider = far;
                hit.m_Distance = 77;
                bool found = Physics.Raycast(Vector3.zero, c.direction, out hit, c.distance);
                Assert.AreEqual(c.hits, found, c.what);
                Assert.AreEqual(c.hits, Physics.Raycast(Vector3.zero, c.direction, c.distance), c.what + " without a hit");
                if (!c.hits)
                {
                    Assert.IsNull(hit.collider, c.what + ": the collider is cleared");
                    Assert.AreEqual(77.0f, hit.distance, c.what + ": the rest is left");
                    continue;
                }
                Assert.AreSame(near, hit.collider, c.what);
                Assert.IsTrue(System.Math.Abs(hit.distance - 9.5f) < 0.001f, c.what + " distance: " + hit.distance);
                ExpectNear(new Vector3(0, 0, 9.5f), hit.point, c.what + " point");
                ExpectNear(new Vector3(0, 0, -1), hit.normal, c.what + " normal");
                Assert.AreSame(near.transform, hit.transform, c.what + " transform");
                Assert.IsNull(hit.rigidbody, c.what + " a static collider");
            }

            RaycastHit[] all = Physics.RaycastAll(Vector3.zero, Vector3.forward);
            Assert.AreEqual(2, all.Length, "both boxes");
            Array.Sort(all, (a, b) => a.distance.CompareTo(b.distance));
            Assert.AreSame(near, all[0].collider, "the nearer first once sorted");
            Assert.AreSame(far, all[1].collider, "then the farther");
            RaycastHit[] none = Physics.RaycastAll(Vector3.zero, Vector3.zero);
            Assert.IsTrue(none != null && none.Length == 0, "a zero direction gives an empty array");

            // Layer 2 is left out of rays by default.
            near.gameObject.layer = 2;
            RaycastHit past;
            Assert.IsTrue(Physics.Raycast(new Ray(Vector3.zero, Vector3.forward), out past), "past the ignored layer");
            Assert.AreSame(far, past.collider, "the far box");
            Assert.IsTrue(Physics.Raycast(Vector3.zero, Vector3.forward, out past, 100, Physics.kAllLayers), "all layers");
            Assert.AreSame(near, past.collider, "the near box on all layers");
            DestroyMade();
        }

        [Test]
        void OverlapsAndChecksFindTheCollidersTheyTouch()
        {
            Collider box = Box(Make("Box", new Vector3(0, 0, 10), "BoxCollider"));
            Collider[] touching = Physics.OverlapSphere(new Vector3(0, 0, 10), 1);
            Assert.AreEqual(typeof(Collider[]), touching.GetType(), "an array of colliders");
            Assert.AreEqual(1, touching.Length, "one");
            Assert.AreSame(box, touching[0], "the box");
            Assert.AreEqual(0, Physics.OverlapSphere(Vector3.zero, 1).Length, "none far away");
            Assert.IsTrue(Physics.CheckSphere(new Vector3(0, 0, 9), 0.6f), "sphere touching");
            Assert.IsFalse(Physics.CheckSphere(new Vector3(0, 0, 8), 0.6f), "sphere apart");
            Assert.IsTrue(Physics.CheckCapsule(new Vector3(0, 0, 8), new Vector3(0, 0, 12), 0.1f), "capsule through");
            Assert.IsFalse(Physics.CheckCapsule(new Vector3(5, 0, 8), new Vector3(5, 0, 12), 0.1f), "capsule beside");

            Assert.Throws<NullReferenceException>(() => Physics.IgnoreCollision(null, box), null, "no first collider");
            Assert.Throws<NullReferenceException>(() => Physics.IgnoreCollision(box, null), null, "no second collider");
            DestroyMade();
        }

        [Test]
        void RigidbodiesStoreTheirSettingsAndAnswerAboutPoints()
        {
            GameObject made = Make("Body", new Vector3(3, 0, 0), "BoxCollider", "Rigidbody");
            Rigidbody body = made.rigidbody;
            body.useGravity = false;
            body.centerOfMass = new Vector3(0, 0.25f, 0);
            ExpectNear(new Vector3(0, 0.25f, 0), body.centerOfMass, "centre of mass");
            ExpectNear(new Vector3(3, 0.25f, 0), body.worldCenterOfMass, "in the world");
            body.inertiaTensor = new Vector3(1, 2, 3);
            ExpectNear(new Vector3(1, 2, 3), body.inertiaTensor, "inertia tensor");

            int[] modes = { 1, 2, 7, -1 };
            int[] storedModes = { 1, 2, 0, 0 };
            for (int i = 0; i < modes.Length; ++i)
            {
                body.interpolation = modes[i];
                Assert.AreEqual(storedModes[i], body.interpolation, "interpolation " + modes[i]);
            }
            body.solverIterationCount = 12;
            body.sleepVelocity = 0.25f;
            body.sleepAngularVelocity = 0.5f;
            body.maxAngularVelocity = 20;
            body.detectCollisions = false;
            body.useConeFriction = true;
            Assert.AreEqual("12 0.25 0.5 20 False True",
                            string.Format("{0} {1} {2} {3} {4} {5}", body.solverIterationCount, body.sleepVelocity,
                                          body.sleepAngularVelocity, body.maxAngularVelocity, body.detectCollisions,
                                          body.useConeFriction),
                            "stored");

            body.velocity = new Vector3(1, 0, 0);
            body.angularVelocity = Vector3.zero;
            ExpectNear(new Vector3(1, 0, 0), body.GetPointVelocity(new Vector3(5, 5, 5)), "a point moves with the body");
            ExpectNear(new Vector3(1, 0, 0), body.GetRelativePointVelocity(new Vector3(0, 1, 0)), "a local point too");
            ExpectNear(new Vector3(3, 0, 0.5f), body.ClosestPointOnBounds(new Vector3(3, 0, 10)), "closest point");
            body.SetDensity(2);
            Assert.IsTrue(body.mass > 0, "a density gives a mass");

            Object.DestroyImmediate(body);
            Action<Rigidbody>[] calls = {
                r => r.SetDensity(1), r => { Vector3 c = r.centerOfMass; }, r => r.interpolation = 1,
                r => r.ClosestPointOnBounds(Vector3.zero), r => { int n = r.solverIterationCount; },
            };
            BindingChecks.ExpectEachRaises(body, made.transform, calls, "Rigidbody");
            DestroyMade();
        }

        [Test]
        void HitsGiveTextureCoordinatesOfMeshAndTerrainCollidersOnly()
        {
            RaycastHit onBox;
            Make("Box", new Vector3(0, 0, 10), "BoxCollider");
            Assert.IsTrue(Physics.Raycast(Vector3.zero, Vector3.forward, out onBox), "the box");
            Assert.AreEqual(new Vector2(0, 0), onBox.textureCoord, "a box has none");

            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1) };
            mesh.triangles = new int[] { 0, 1, 2 };
            MeshCollider meshCollider = (MeshCollider)Make("Mesh", new Vector3(0, 50, 0)).AddComponent("MeshCollider");
            meshCollider.sharedMesh = mesh;
            Assert.AreSame(mesh, meshCollider.sharedMesh, "the mesh");

            RaycastHit hit = new RaycastHit();
            hit.m_Collider = meshCollider;
            hit.m_UV = new Vector2(0.25f, 0.5f);
            Assert.AreEqual(new Vector2(0.25f, 0.5f), hit.textureCoord, "barycentric over the first set");
            Assert.AreEqual(new Vector2(0.25f, 0.5f), hit.textureCoord2, "the first set stands in for a missing second");
            mesh.uv2 = new Vector2[] { new Vector2(1, 1), new Vector2(1, 1), new Vector2(1, 1) };
            Assert.AreEqual(new Vector2(1, 1), hit.textureCoord2, "the second set");
            hit.m_FaceID = 5;
            Assert.AreEqual(new Vector2(0, 0), hit.textureCoord, "a face the mesh lacks");
            hit.m_Collider = null;
            Assert.AreEqual(new Vector2(0, 0), hit.textureCoord, "no collider");

            // On a terrain: the hit's offset from the terrain's corner over its size.
            TerrainData terrain = new TerrainData();
            terrain.heightmapResolution = 33;
            terrain.size = new Vector3(100, 10, 50);
            GameObject ground = Make("Ground", new Vector3(-30, -100, 20));
            TerrainCollider terrainCollider = (TerrainCollider)ground.AddComponent("TerrainCollider");
            terrainCollider.terrainData = terrain;
            RaycastHit onTerrain;
            Assert.IsTrue(Physics.Raycast(new Vector3(-5, -50, 30), Vector3.down, out onTerrain), "the terrain");
            Assert.AreSame(terrainCollider, onTerrain.collider, "the terrain's collider");
            Vector2 onGround = onTerrain.textureCoord;
            Assert.IsTrue(System.Math.Abs(onGround.x - 0.25f) < 1e-5f && System.Math.Abs(onGround.y - 0.2f) < 1e-5f,
                          "offset over size, got " + onGround);
            DestroyMade();
            Object.DestroyImmediate(mesh);
            Object.DestroyImmediate(terrain);
        }

        [Test]
        void CollisionsNameTheOtherSideForEachReceiver()
        {
            Scene.RegisterScript("CollisionRecorder");
            CollisionRecorder.received.Clear();
            GameObject a = Make("A", Vector3.zero, "SphereCollider", "Rigidbody", "CollisionRecorder");
            GameObject b = Make("B", new Vector3(0, 0, 1.5f), "SphereCollider", "Rigidbody", "CollisionRecorder");
            GameObject ball = Make("Ball", new Vector3(10, 1.2f, 0), "SphereCollider", "Rigidbody", "CollisionRecorder");
            GameObject floor = Make("Floor", new Vector3(10, 0, 0), "BoxCollider", "CollisionRecorder");
            a.rigidbody.useGravity = false;
            b.rigidbody.useGravity = false;
            a.rigidbody.velocity = new Vector3(0, 0, 5);
            for (int frame = 0; frame < 50 && CollisionRecorder.received.Count < 4; ++frame)
                Scene.AdvanceFrame(0.02f);
            Assert.AreEqual(4, CollisionRecorder.received.Count, "each receiver heard its first collision");

            Collision onA = CollisionRecorder.received["A"];
            Collision onB = CollisionRecorder.received["B"];
            Assert.AreSame(b.rigidbody, onA.rigidbody, "A hears of B's body");
            Assert.AreSame(b.collider, onA.collider, "and B's collider");
            Assert.AreSame(a.rigidbody, onB.rigidbody, "B hears of A's body");
            ExpectNear(new Vector3(0, 0, -5), onA.relativeVelocity, "B's velocity against A's");
            ExpectNear(new Vector3(0, 0, 5), onB.relativeVelocity, "A's velocity against B's");
            Assert.IsTrue(onA.contacts.Length > 0 && onA.contacts.Length == onB.contacts.Length, "the same contacts");
            Assert.AreSame(a.collider, onA.contacts[0].thisCollider, "A's own collider first");
            Assert.AreSame(b.collider, onA.contacts[0].otherCollider, "then B's");
            Assert.AreSame(b.collider, onB.contacts[0].thisCollider, "B's own collider first");
            ExpectNear(-onA.contacts[0].normal, onB.contacts[0].normal, "normals reversed for the other side");

            Collision onBall = CollisionRecorder.received["Ball"];
            Collision onFloor = CollisionRecorder.received["Floor"];
            Assert.IsNull(onBall.rigidbody, "the floor has no body");
            Assert.AreSame(floor.collider, onBall.collider, "the floor's collider");
            Assert.AreSame(ball.rigidbody, onFloor.rigidbody, "the floor hears of the ball's body");
            Assert.AreSame(ball, onFloor.gameObject, "and its game object");
            DestroyMade();
        }
    }
}

namespace KorvaEngine.Tests
{
    // Colliders, their materials, constant forces, wheels and character
    // controllers.
    public sealed class ColliderBindings
    {
        [Test]
        void MaterialsAreSharedOrCopiedOnce()
        {
            Collider plain = Make("Plain", Vector3.zero, "BoxCollider").collider;
            PhysicMaterial own = plain.material;
            Assert.AreEqual("Default (Instance)", own.name, "a collider without a material gets a default copy");
            Assert.AreSame(own, plain.material, "read twice, the same copy");
            Assert.AreSame(own, plain.sharedMaterial, "installed as the shared material");

            PhysicMaterial ice = new PhysicMaterial("Ice");
            Assert.AreEqual("Ice", ice.name, "named");
            ice.dynamicFriction = 0.125f;
            ice.staticFriction = 0.25f;
            ice.bouncyness = 0.5f;
            ice.frictionDirection2 = new Vector3(0, 0, 1);
            ice.dynamicFriction2 = 0.75f;
            ice.staticFriction2 = 1.5f;
            ice.frictionCombine = 1;
            ice.bounceCombine = 2;
            Assert.AreEqual("0.125 0.25 0.5 0.75 1.5 1 2",
                            string.Format("{0} {1} {2} {3} {4} {5} {6}", ice.dynamicFriction, ice.staticFriction,
                                          ice.bouncyness, ice.dynamicFriction2, ice.staticFriction2,
                                          ice.frictionCombine, ice.bounceCombine),
                            "stored");
            ExpectNear(new Vector3(0, 0, 1), ice.frictionDirection2, "second friction direction");

            Collider slab = Make("Slab", new Vector3(5, 0, 0), "BoxCollider").collider;
            slab.sharedMaterial = ice;
            Assert.AreSame(ice, slab.sharedMaterial, "shared");
            PhysicMaterial copy = slab.material;
            Assert.IsFalse(object.ReferenceEquals(ice, copy), "a private copy");
            Assert.AreEqual("Ice (Instance)", copy.name, "named after the shared one");
            Assert.AreEqual(0.125f, copy.dynamicFriction, "with its values");
            Assert.AreSame(copy, slab.material, "made once");
            Assert.AreSame(copy, slab.sharedMaterial, "and shared from then on");
            slab.material = null;
            Assert.IsNull(slab.sharedMaterial, "null removes the material");
            slab.material = ice;
            Assert.AreSame(ice, slab.sharedMaterial, "the material setter shares");

            Object.DestroyImmediate(ice);
            Action<PhysicMaterial>[] calls = { m => m.bounceCombine = 1, m => { float f = m.dynamicFriction; } };
            BindingChecks.ExpectEachRaises(ice, slab, calls, "PhysicMaterial");
            DestroyMade();
        }

        [Test]
        void CollidersStoreTheirShapesAndCastRaysAtThemselves()
        {
            GameObject boxed = Make("Box", new Vector3(0, 0, 10), "BoxCollider");
            BoxCollider box = (BoxCollider)boxed.collider;
            box.size = new Vector3(2, 2, 2);
            box.center = new Vector3(0, 0, 0.5f);
            ExpectNear(new Vector3(2, 2, 2), box.size, "size");
            ExpectNear(new Vector3(0, 0, 0.5f), box.center, "centre");
            ExpectNear(new Vector3(0, 0, 10.5f), box.bounds.center, "bounds centre");
            ExpectNear(new Vector3(1, 1, 1), box.bounds.extents, "bounds extents");
            ExpectNear(new Vector3(0, 0, 9.5f), box.ClosestPointOnBounds(Vector3.zero), "closest point");
            Assert.IsNull(box.attachedRigidbody, "static");
            box.isTrigger = true;
            Assert.IsTrue(box.isTrigger, "a trigger");
            box.isTrigger = false;

            RaycastHit hit = new RaycastHit();
            Assert.IsTrue(box.Raycast(new Ray(Vector3.zero, Vector3.forward), out hit, 100), "the collider's own ray");
            Assert.IsTrue(object.ReferenceEquals(box, hit.collider), "the hit holds this very collider object");
            Assert.IsTrue(System.Math.Abs(hit.distance - 9.5f) < 0.001f, "distance: " + hit.distance);
            Assert.IsFalse(box.Raycast(new Ray(Vector3.zero, Vector3.back), out hit, 100), "away");
            Assert.IsNull(hit.collider, "a miss leaves no collider");

            SphereCollider sphere = (SphereCollider)Make("Sphere", new Vector3(0, 10, 0), "SphereCollider").collider;
            sphere.radius = 2;
            sphere.center = Vector3.up;
            CapsuleCollider capsule = (CapsuleCollider)Make("Capsule", new Vector3(0, 20, 0), "CapsuleCollider").collider;
            capsule.radius = 0.25f;
            capsule.height = 3;
            capsule.direction = 2;
            capsule.center = Vector3.right;
            RaycastCollider ray = (RaycastCollider)Make("Ray", new Vector3(0, 30, 0), "RaycastCollider").collider;
            ray.length = 4;
            ray.center = Vector3.down;
            MeshCollider mesh = (MeshCollider)Make("Mesh", new Vector3(0, 40, 0), "MeshCollider").collider;
            mesh.smoothSphereCollisions = true;
            Assert.AreEqual("2 0.25 3 2 4 True False",
                            string.Format("{0} {1} {2} {3} {4} {5} {6}", sphere.radius, capsule.radius, capsule.height,
                                          capsule.direction, ray.length, mesh.smoothSphereCollisions, mesh.convex),
                            "stored");
            ExpectNear(Vector3.up, sphere.center, "sphere centre");
            ExpectNear(Vector3.right, capsule.center, "capsule centre");
            ExpectNear(Vector3.down, ray.center, "ray centre");

            GameObject body = Make("Body", new Vector3(0, 50, 0), "BoxCollider", "Rigidbody");
            Assert.AreSame(body.rigidbody, body.collider.attachedRigidbody, "on a body");

            Object.DestroyImmediate(box);
            Action<Collider>[] calls = {
                c => { PhysicMaterial m = c.material; }, c => c.sharedMaterial = null, c => { Bounds b = c.bounds; },
                c => { RaycastHit h; c.Raycast(new Ray(Vector3.zero, Vector3.forward), out h, 1); },
                c => { Rigidbody r = c.attachedRigidbody; },
            };
            BindingChecks.ExpectEachRaises<Collider>(box, boxed.transform, calls, "Collider");
            DestroyMade();
        }

        [Test]
        void ConstantForcesAreStoredAndPushAtTheNextStep()
        {
            GameObject pushed = Make("Pushed", new Vector3(0, 100, 0), "SphereCollider", "Rigidbody", "ConstantForce");
            pushed.rigidbody.useGravity = false;
            ConstantForce force = pushed.constantForce;
            force.force = new Vector3(0, 10, 0);
            force.relativeForce = new Vector3(1, 0, 0);
            force.torque = new Vector3(0, 0, 2);
            force.relativeTorque = new Vector3(3, 0, 0);
            ExpectNear(new Vector3(0, 10, 0), force.force, "force");
            ExpectNear(new Vector3(1, 0, 0), force.relativeForce, "relative force");
            ExpectNear(new Vector3(0, 0, 2), force.torque, "torque");
            ExpectNear(new Vector3(3, 0, 0), force.relativeTorque, "relative torque");
            Scene.AdvanceFrame(0.1f);
            Assert.IsTrue(pushed.rigidbody.velocity.y > 0, "pushed up: " + pushed.rigidbody.velocity);

            Object.DestroyImmediate(force);
            Action<ConstantForce>[] calls = { f => f.force = Vector3.zero, f => { Vector3 t = f.relativeTorque; } };
            BindingChecks.ExpectEachRaises(force, pushed.transform, calls, "ConstantForce");
            DestroyMade();
        }

        [Test]
        void WheelsReportTheGroundOnlyWhenTheyTouchIt()
        {
            GameObject car = Make("Car", new Vector3(30, 1.3f, 0), "Rigidbody", "WheelCollider");
            GameObject ground = Make("Ground", new Vector3(30, 0, 0), "BoxCollider");
            GameObject flying = Make("Flying", new Vector3(60, 90, 0), "Rigidbody", "WheelCollider");
            WheelCollider wheel = (WheelCollider)car.collider;
            WheelCollider inAir = (WheelCollider)flying.collider;
            wheel.radius = 0.5f;
            wheel.suspensionDistance = 0.5f;
            wheel.mass = 2;
            JointSpring spring = new JointSpring();
            spring.spring = 100;
            spring.damper = 10;
            spring.targetPosition = 0.5f;
            wheel.suspensionSpring = spring;
            WheelFrictionCurve curve = wheel.forwardFriction;
            curve.stiffnessFactor = 0.5f;
            wheel.forwardFriction = curve;
            wheel.sidewaysFriction = curve;
            wheel.center = new Vector3(0, 0.125f, 0);
            wheel.motorTorque = 3;
            wheel.brakeTorque = 4;
            wheel.steerAngle = 15;
            Assert.AreEqual("0.5 0.5 2 100 10 0.5 0.5 0.5 3 4 15",
                            string.Format("{0} {1} {2} {3} {4} {5} {6} {7} {8} {9} {10}", wheel.radius,
                                          wheel.suspensionDistance, wheel.mass, wheel.suspensionSpring.spring,
                                          wheel.suspensionSpring.damper, wheel.suspensionSpring.targetPosition,
                                          wheel.forwardFriction.stiffnessFactor,
                                          wheel.sidewaysFriction.stiffnessFactor, wheel.motorTorque,
                                          wheel.brakeTorque, wheel.steerAngle),
                            "stored");
            ExpectNear(new Vector3(0, 0.125f, 0), wheel.center, "centre");
            wheel.motorTorque = 0;
            wheel.brakeTorque = 0;
            wheel.center = Vector3.zero;

            Scene.AdvanceFrame(0.02f);
            WheelHit hit = new WheelHit();
            hit.force = 5;
            hit.collider = ground.collider;
            Assert.IsFalse(inAir.GetGroundHit(out hit), "in the air");
            Assert.IsFalse(inAir.isGrounded, "not grounded");
            Assert.AreEqual(5.0f, hit.force, "the record is left as it was");
            Assert.AreSame(ground.collider, hit.collider, "collider too");

            Assert.IsTrue(wheel.GetGroundHit(out hit), "on the ground");
            Assert.IsTrue(wheel.isGrounded, "grounded");
            Assert.AreSame(ground.collider, hit.collider, "the ground's collider");
            Assert.IsTrue(System.Math.Abs(hit.point.y - 0.5f) < 0.05f, "on top of the ground: " + hit.point);
            ExpectNear(Vector3.up, hit.normal, "its normal");
            Assert.AreEqual(0.0f, wheel.rpm, "a wheel at rest");

            Object.DestroyImmediate(inAir);
            Action<WheelCollider>[] calls = { w => { WheelHit h; w.GetGroundHit(out h); }, w => w.motorTorque = 1,
                                              w => { float r = w.rpm; } };
            BindingChecks.ExpectEachRaises(inAir, flying.transform, calls, "WheelCollider");
            DestroyMade();
        }

        [Test]
        void ControllersMoveAndReportWhatTheyMet()
        {
            Make("Floor", new Vector3(20, -0.5f, 0), "BoxCollider");
            GameObject walker = Make("Walker", new Vector3(20, 1.5f, 0), "CharacterController");
            CharacterController controller = (CharacterController)walker.collider;
            controller.radius = 0.25f;
            controller.height = 1.5f;
            controller.center = new Vector3(0, 0.125f, 0);
            controller.slopeLimit = 30;
            controller.stepOffset = 0.25f;
            controller.detectCollisions = false;
            Assert.AreEqual("0.25 1.5 30 0.25 False",
                            string.Format("{0} {1} {2} {3} {4}", controller.radius, controller.height,
                                          controller.slopeLimit, controller.stepOffset, controller.detectCollisions),
                            "stored");
            ExpectNear(new Vector3(0, 0.125f, 0), controller.center, "centre");
            controller.center = Vector3.zero;
            controller.detectCollisions = true;

            int flags = controller.Move(new Vector3(0, -3, 0));
            Assert.AreEqual(4, flags, "the move ended on the floor");
            Assert.AreEqual(flags, controller.collisionFlags, "and is remembered");
            Assert.IsTrue(controller.isGrounded, "grounded");
            Assert.AreEqual(0, controller.Move(new Vector3(0, 1, 0)), "a free move up meets nothing");
            Assert.IsFalse(controller.isGrounded, "in the air");

            Object.DestroyImmediate(controller);
            Action<CharacterController>[] calls = { c => c.Move(Vector3.zero), c => { bool g = c.isGrounded; },
                                                    c => c.radius = 1 };
            BindingChecks.ExpectEachRaises(controller, walker.transform, calls, "CharacterController");
            DestroyMade();
        }
    }

    // Joints as scripts set them up: the records cross whole, hinge angles
    // need a live joint, connected bodies go by id.
    public sealed class JointBindings
    {
        [Test]
        void HingesKeepTheirRecordsAsGiven()
        {
            GameObject door = new GameObject("Door");
            door.AddComponent("Rigidbody");
            HingeJoint hinge = (HingeJoint)door.AddComponent("HingeJoint");
            JointMotor motor = new JointMotor();
            motor.targetVelocity = 90;
            motor.force = 10;
            motor.freeSpin = true;
            hinge.motor = motor;
            Assert.IsTrue(hinge.motor.freeSpin, "free spin");
            Assert.AreEqual("90 10", hinge.motor.targetVelocity + " " + hinge.motor.force, "motor");
            motor.freeSpin = false;
            hinge.motor = motor;
            Assert.IsFalse(hinge.motor.freeSpin, "free spin off");

            JointLimits limits = new JointLimits();
            limits.min = 30;
            limits.minBounce = 0.25f;
            limits.minHardness = 0.5f;
            limits.max = -30;
            limits.maxBounce = 0.75f;
            limits.maxHardness = 1;
            hinge.limits = limits;
            JointLimits stored = hinge.limits;
            Assert.AreEqual("30 0.25 0.5 -30 0.75 1",
                            string.Format("{0} {1} {2} {3} {4} {5}", stored.min, stored.minBounce, stored.minHardness,
                                          stored.max, stored.maxBounce, stored.maxHardness),
                            "all six, max below min");
            JointSpring spring = new JointSpring();
            spring.spring = 5;
            spring.damper = 1;
            spring.targetPosition = 45;
            hinge.spring = spring;
            Assert.AreEqual(45.0f, hinge.spring.targetPosition, "spring");
            hinge.useMotor = true;
            hinge.useLimits = true;
            hinge.useSpring = true;
            Assert.IsTrue(hinge.useMotor && hinge.useLimits && hinge.useSpring, "flags");
            hinge.axis = Vector3.up;
            hinge.anchor = new Vector3(0.5f, 0, 0);
            hinge.breakForce = 100;
            hinge.breakTorque = 200;
            Assert.AreEqual("100 200", hinge.breakForce + " " + hinge.breakTorque, "break limits");
            Assert.AreEqual(Vector3.up, hinge.axis, "axis");
            Assert.AreEqual(new Vector3(0.5f, 0, 0), hinge.anchor, "anchor");

            door.active = false;
            Assert.AreEqual(0.0f, hinge.angle, "no angle without a live joint");
            Assert.AreEqual(0.0f, hinge.velocity, "nor a velocity");
            door.active = true;

            GameObject frame = new GameObject("Frame");
            Rigidbody frameBody = (Rigidbody)frame.AddComponent("Rigidbody");
            hinge.connectedBody = frameBody;
            Assert.AreSame(frameBody, hinge.connectedBody, "connected");
            Object.DestroyImmediate(frame);
            hinge.connectedBody = frameBody;
            Assert.IsNull(hinge.connectedBody, "a destroyed body's id names nothing");
            hinge.connectedBody = null;
            Assert.IsNull(hinge.connectedBody, "none");

            Object.DestroyImmediate(hinge);
            Action<HingeJoint>[] calls = { h => { JointMotor m = h.motor; }, h => h.limits = limits,
                                           h => { float a = h.angle; }, h => h.connectedBody = null };
            BindingChecks.ExpectEachRaises(hinge, door.transform, calls, "HingeJoint");
            Object.DestroyImmediate(door);
        }

        [Test]
        void AFixedJointComesAsItsOwnClass()
        {
            GameObject body = new GameObject("Welded");
            body.AddComponent("Rigidbody");
            Component added = body.AddComponent("FixedJoint");
            Assert.AreEqual("KorvaEngine.FixedJoint", added.GetType().FullName, "not a plain joint");
            FixedJoint weld = (FixedJoint)added;
            weld.breakForce = 50;
            Assert.AreEqual(50.0f, weld.breakForce, "a joint like the others");
            Assert.AreSame(weld, body.GetComponent(typeof(FixedJoint)), "found by its class");
            Object.DestroyImmediate(body);
        }

        [Test]
        void OtherJointsStoreTheirRecords()
        {
            GameObject body = new GameObject("Joints");
            body.AddComponent("Rigidbody");
            SpringJoint spring = (SpringJoint)body.AddComponent("SpringJoint");
            spring.spring = 3;
            spring.damper = 0.5f;
            spring.minDistance = 1;
            spring.maxDistance = 2;
            Assert.AreEqual("3 0.5 1 2", string.Format("{0} {1} {2} {3}", spring.spring, spring.damper,
                                                       spring.minDistance, spring.maxDistance), "spring joint");

            CharacterJoint character = (CharacterJoint)body.AddComponent("CharacterJoint");
            SoftJointLimit limit = new SoftJointLimit();
            limit.limit = 25;
            limit.bouncyness = 0.5f;
            limit.spring = 2;
            limit.damper = 1;
            character.lowTwistLimit = limit;
            character.highTwistLimit = limit;
            character.swing1Limit = limit;
            character.swing2Limit = limit;
            character.swingAxis = Vector3.forward;
            character.targetAngularVelocity = Vector3.right;
            JointDrive drive = new JointDrive();
            drive.mode = 1;
            drive.positionSpring = 4;
            drive.positionDamper = 2;
            drive.maximumForce = 8;
            character.rotationDrive = drive;
            Assert.AreEqual("25 0.5 2 1", string.Format("{0} {1} {2} {3}", character.swing2Limit.limit,
                                                        character.swing2Limit.bouncyness, character.swing2Limit.spring,
                                                        character.swing2Limit.damper), "soft limit");
            Assert.AreEqual("1 4 2 8", string.Format("{0} {1} {2} {3}", character.rotationDrive.mode,
                                                     character.rotationDrive.positionSpring,
                                                     character.rotationDrive.positionDamper,
                                                     character.rotationDrive.maximumForce), "drive");
            Assert.AreEqual(Vector3.forward, character.swingAxis, "swing axis");
            Assert.AreEqual(Vector3.right, character.targetAngularVelocity, "target angular velocity");

            ConfigurableJoint configurable = (ConfigurableJoint)body.AddComponent("ConfigurableJoint");
            configurable.xMotion = 0;
            configurable.angularZMotion = 1;
            configurable.linearLimit = limit;
            configurable.angularYLimit = limit;
            configurable.slerpDrive = drive;
            configurable.angularYZDrive = drive;
            configurable.targetPosition = Vector3.one;
            configurable.targetVelocity = Vector3.up;
            configurable.rotationDriveMode = 1;
            configurable.projectionMode = 1;
            configurable.projectionDistance = 0.5f;
            configurable.projectionAngle = 10;
            configurable.configuredInWorldSpace = true;
            Assert.AreEqual("0 1 2 25 25 8 1 1 0.5 10 True",
                            string.Format("{0} {1} {2} {3} {4} {5} {6} {7} {8} {9} {10}", configurable.xMotion,
                                          configurable.angularZMotion, configurable.yMotion,
                                          configurable.linearLimit.limit, configurable.angularYLimit.limit,
                                          configurable.slerpDrive.maximumForce, configurable.rotationDriveMode,
                                          configurable.projectionMode, configurable.projectionDistance,
                                          configurable.projectionAngle, configurable.configuredInWorldSpace),
                            "configurable joint");
            Assert.AreEqual(Vector3.one, configurable.targetPosition, "target position");

            Object.DestroyImmediate(spring);
            Action<SpringJoint>[] calls = { s => s.spring = 1, s => { float d = s.maxDistance; } };
            BindingChecks.ExpectEachRaises(spring, body.transform, calls, "SpringJoint");
            Object.DestroyImmediate(body);
        }
    }
}

// A game's script (of no namespace): keeps the first collision each game
// object hears of.
public sealed class CollisionRecorder : KorvaEngine.MonoBehaviour
{
    public static System.Collections.Generic.Dictionary<string, KorvaEngine.Collision> received =
        new System.Collections.Generic.Dictionary<string, KorvaEngine.Collision>();

    void OnCollisionEnter(KorvaEngine.Collision collision)
    {
        if (!received.ContainsKey(gameObject.name))
            received[gameObject.name] = collision;
    }
}
