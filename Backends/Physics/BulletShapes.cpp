/*
 * Turns shape descriptions and cooked meshes into Bullet collision geometry and keeps it attached
 * to its actor while callers edit it. A new shape is checked by ValidateShapeDesc, recorded by
 * AddShape, given its Bullet form by RebuildGeometry and put into the world by AttachShape. A
 * body's solid shape becomes a child of the body's compound, a trigger or a static actor's shape
 * gets a collision object of its own, and a wheel gets neither. The records own the geometry while
 * Bullet and the actors hold plain pointers to it, so DetachShape has to run before geometry or a
 * record goes away.
 */
#include "Backends/Physics/BulletPhysicsSDK.h"

#include "Backends/Physics/BulletContacts.h"
#include "Backends/Physics/BulletInternalEdges.h"
#include "Backends/Physics/BulletRecords.h"
#include "Backends/Physics/CookingMemoryStream.h"
#include "Backends/Physics/PhysicsCooking.h"
#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>

#include <algorithm>
#include <tuple>

namespace
{
// An empty list passes; the callers test for missing points separately.
bool AllFinite(const std::vector<Vector3f>& points)
{
    return std::all_of(points.begin(), points.end(), [](const Vector3f& p) { return IsFiniteValue(p); });
}

// The heights Bullet's field spans: the samples' and the field's base,
// height 0, under them (BulletHeightFields.h).
std::pair<int16_t, int16_t> SampleRange(const std::vector<int16_t>& samples)
{
    // The samples must not be empty, as the iterators are read at once: ValidateShapeDesc demands
    // at least 2 by 2 of them and UpdateHeightField returns early on none. Samples from 5 to 9
    // give {0, 9}, samples from -3 to 7 give {-3, 7}.
    const auto [min, max] = std::minmax_element(samples.begin(), samples.end());
    return {std::min<int16_t>(*min, 0), *max};
}
} // namespace

// Reads one cooked mesh and files it under a new id, from the same counter that numbers shapes. A
// stream that can't be read, or that holds the other kind of mesh, gives an empty handle and uses
// up no id. A triangle mesh gets its tree here, once, and shapes made from the handle share it; a
// convex mesh keeps just its points and indices, and each shape builds its own hull.
PhysicsMeshHandle BulletPhysicsSDK::CreateMesh(CookingMemoryStream& stream, bool convex, const char* operation)
{
    CookedPhysicsMesh cooked;
    if (!ReadCookedPhysicsMesh(stream, cooked))
        return {};
    if (cooked.convex != convex)
    {
        ErrorString(FormatString("%s: the stream holds a mesh of the other kind", operation));
        return {};
    }
    auto mesh = std::make_shared<BulletMesh>();
    mesh->id = m_NextId++;
    mesh->convex = convex;
    mesh->points = std::move(cooked.points);
    mesh->triangles.assign(cooked.triangles.begin(), cooked.triangles.end());
    // Swapping two corners reverses a triangle's winding and so its normal: (0, 1, 2) becomes (0,
    // 2, 1). This comes before the tree and the edge data, which are built over these same
    // indices.
    if ((cooked.flags & kPhysicsMeshFlipNormals) != 0)
    {
        for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3)
            std::swap(mesh->triangles[t + 1], mesh->triangles[t + 2]);
    }
    if (!convex)
    {
        // Bullet copies neither the indices nor the points: the array points into the mesh's two
        // vectors, and the tree points at the array. Neither vector may be resized while the tree
        // exists. Moving the shared pointer below is harmless, since the BulletMesh itself stays
        // where it is.
        mesh->meshData = std::make_unique<btTriangleIndexVertexArray>(
            int(mesh->triangles.size() / 3), mesh->triangles.data(), int(3 * sizeof(int)), int(mesh->points.size()),
            &mesh->points[0].x, int(sizeof(Vector3f)));
        mesh->tree = std::make_unique<btBvhTriangleMeshShape>(mesh->meshData.get(), true);
    }
    // Taken before the move below, which leaves the local pointer null.
    const PhysicsMeshHandle handle{mesh->id};
    m_Meshes.emplace(mesh->id, std::move(mesh));
    return handle;
}

PhysicsMeshHandle BulletPhysicsSDK::CreateTriangleMesh(CookingMemoryStream& stream)
{
    return CreateMesh(stream, false, "CreateTriangleMesh");
}

PhysicsMeshHandle BulletPhysicsSDK::CreateConvexMesh(CookingMemoryStream& stream)
{
    return CreateMesh(stream, true, "CreateConvexMesh");
}

// Drops the handle's reference, not necessarily the mesh: shapes made from it hold shared pointers
// of their own, so the tree they collide with lives until the last of them is gone. After this the
// handle can't be used for new shapes.
void BulletPhysicsSDK::ReleaseMesh(PhysicsMeshHandle handle)
{
    if (m_Meshes.erase(handle.id) == 0)
        ErrorString(FormatString("ReleaseMesh: the physics mesh %u does not exist", handle.id));
}

uint32_t BulletPhysicsSDK::GetMeshCount() const
{
    return uint32_t(m_Meshes.size());
}

// Decides whether AddShape may take a description, and reports the reason when it may not. Two
// results are gathered, finite for the numbers and sized for dimensions and data, and finite is
// judged first, so a bad number is reported as an invalid parameter even when it also fails the
// size test.
bool BulletPhysicsSDK::ValidateShapeDesc(const PhysicsShapeDesc& desc, const char* operation) const
{
    // Finite, with every length within the layer's range.
    bool finite = IsValidPose(desc.localPose) && IsSaneExtent(desc.localPose.position);
    bool sized = true;
    // With a mesh handle the geometry comes from the cooked mesh, so the description's own points
    // and triangles are not looked at. The kind must still agree: a convex shape needs a convex
    // mesh, a triangle mesh shape a triangle one, and a box or any other kind with a mesh handle
    // is refused.
    if (desc.mesh.IsValid())
    {
        const auto found = m_Meshes.find(desc.mesh.id);
        const bool wantsConvex = desc.kind == PhysicsShapeKind::Convex;
        if (found == m_Meshes.end() || found->second->convex != wantsConvex ||
            (!wantsConvex && desc.kind != PhysicsShapeKind::TriangleMesh))
        {
            ErrorString(
                FormatString("%s: the physics mesh %u does not exist or is of another kind", operation, desc.mesh.id));
            return false;
        }
        if (!finite)
        {
            ReportInvalidPhysicsParameter(operation);
            return false;
        }
        // Groups index a table of 32 entries with 32 bits each, so 31 is the last one usable.
        if (desc.group >= 32)
        {
            ErrorString(FormatString("%s: the shape's size, data or collision group is out of range", operation));
            return false;
        }
        return true;
    }
    switch (desc.kind)
    {
    case PhysicsShapeKind::Box:
        finite = finite && IsSaneExtent(desc.boxHalfExtents);
        // A flat box with a zero half extent is allowed, unlike a sphere or capsule of zero
        // radius.
        sized = desc.boxHalfExtents.x >= 0.0f && desc.boxHalfExtents.y >= 0.0f && desc.boxHalfExtents.z >= 0.0f;
        break;
    case PhysicsShapeKind::Sphere:
        finite = finite && IsSaneExtent(desc.radius);
        sized = desc.radius > 0.0f;
        break;
    case PhysicsShapeKind::Capsule:
        finite = finite && IsSaneExtent(desc.radius) && IsSaneExtent(desc.height);
        // A height of zero is accepted and leaves the two end caps together, a plain sphere.
        sized = desc.radius > 0.0f && desc.height >= 0.0f;
        break;
    case PhysicsShapeKind::Convex:
        finite = finite && AllFinite(desc.points);
        sized = !desc.points.empty();
        break;
    case PhysicsShapeKind::TriangleMesh:
        finite = finite && AllFinite(desc.points);
        // Whole triangles, with every index inside the point list. As there must be at least one
        // index, this also rules out an empty point list, whose first element RebuildGeometry
        // takes the address of.
        sized = !desc.triangles.empty() && desc.triangles.size() % 3 == 0 &&
                std::all_of(desc.triangles.begin(), desc.triangles.end(),
                            [&](uint32_t index) { return index < desc.points.size(); });
        break;
    case PhysicsShapeKind::HeightField:
    {
        const PhysicsHeightFieldDesc& field = desc.heightField;
        finite = finite && IsSaneExtent(field.heightScale) && IsSaneExtent(field.rowScale) &&
                 IsSaneExtent(field.columnScale);
        // Two rows and two columns make the smallest field with a cell in it. The product is taken
        // in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and match an empty sample list.
        sized = field.rows >= 2 && field.columns >= 2 && uint64_t(field.rows) * field.columns == field.samples.size() &&
                field.heightScale > 0.0f && field.rowScale > 0.0f && field.columnScale > 0.0f;
        break;
    }
    case PhysicsShapeKind::Wheel:
        finite = finite && IsFiniteWheelDesc(desc.wheel);
        sized = IsSizedWheelDesc(desc.wheel);
        break;
    }
    if (!finite)
    {
        ReportInvalidPhysicsParameter(operation);
        return false;
    }
    if (!sized || desc.group >= 32)
    {
        ErrorString(FormatString("%s: the shape's size, data or collision group is out of range", operation));
        return false;
    }
    return true;
}

// Makes Bullet's shape from the stored geometry. Margins are the skin width:
// Bullet's default of 0.04 would round off small boxes.
void BulletPhysicsSDK::RebuildGeometry(BulletShape& shape)
{
    // The new geometry is built in locals while the old one is still attached, and the two are
    // exchanged at the end.
    std::unique_ptr<btCollisionShape> geometry;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
    btTransform offset = btTransform::getIdentity();
    switch (shape.kind)
    {
    case PhysicsShapeKind::Box:
    {
        const btVector3 halfExtents = ToBullet(shape.boxHalfExtents);
        auto box = std::make_unique<btBoxShape>(halfExtents);
        // A box's margin lies inside its half extents, so it must not be larger than the thinnest
        // of them. With a skin width of 0.01, a box of half extents (0.5, 0.004, 0.5) gets a
        // margin of 0.004.
        box->setMargin(std::min(m_SkinWidth, halfExtents[halfExtents.minAxis()]));
        geometry = std::move(box);
        break;
    }
    case PhysicsShapeKind::Sphere:
        // No margin is set: for Bullet a sphere's whole radius is its margin.
        geometry = std::make_unique<btSphereShape>(shape.radius);
        break;
    case PhysicsShapeKind::Capsule:
        // Bullet's height is the distance between the centres of the two caps, along y: radius 0.5
        // and height 1 stand 2 tall.
        geometry = std::make_unique<btCapsuleShape>(shape.radius, shape.height);
        break;
    case PhysicsShapeKind::Convex:
    {
        const std::vector<Vector3f>& points = shape.Points();
        // The hull copies the points, so it doesn't depend on the vector afterwards.
        auto hull = std::make_unique<btConvexHullShape>(&points[0].x, int(points.size()), int(sizeof(Vector3f)));
        // Reduces a cooked mesh's points to the corners of their hull. A hull from a description's
        // own points keeps them as given, inner ones included.
        if (shape.mesh != nullptr)
            hull->optimizeConvexHull();
        hull->setMargin(m_SkinWidth);
        geometry = std::move(hull);
        break;
    }
    case PhysicsShapeKind::TriangleMesh:
        if (shape.mesh != nullptr)
        {
            // Bullet's trees only stand still: a mesh on a body collides as
            // a moving mesh of its own.
            if (shape.actor->IsDynamic() && !shape.IsTrigger())
            {
                auto moving = std::make_unique<btGImpactMeshShape>(shape.mesh->meshData.get());
                moving->setMargin(m_SkinWidth);
                moving->updateBound();
                geometry = std::move(moving);
            }
            else
            {
                // Made once for the shared tree, by the first shape that needs it; later shapes of
                // the same mesh find it ready.
                if (shape.mesh->edgeInfo == nullptr)
                    shape.mesh->edgeInfo = MakeInternalEdgeInfo(*shape.mesh->tree);
                // The unscaled wrapper gives this shape a user pointer and a margin of its own
                // over the shared tree. Setting them on the tree would change them for the other
                // shapes of the mesh.
                geometry = std::make_unique<btScaledBvhTriangleMeshShape>(shape.mesh->tree.get(), btVector3(1, 1, 1));
                geometry->setMargin(m_SkinWidth);
            }
            break;
        }
        // The array points into the shape's own vectors and the tree points at the array, which is
        // why the array is kept in the record beside the tree.
        meshData = std::make_unique<btTriangleIndexVertexArray>(int(shape.triangles.size() / 3), shape.triangles.data(),
                                                                int(3 * sizeof(int)), int(shape.points.size()),
                                                                &shape.points[0].x, int(sizeof(Vector3f)));
        geometry = std::make_unique<btBvhTriangleMeshShape>(meshData.get(), true);
        geometry->setMargin(m_SkinWidth);
        edgeInfo = MakeInternalEdgeInfo(static_cast<btBvhTriangleMeshShape&>(*geometry));
        break;
    case PhysicsShapeKind::HeightField:
    {
        // Bullet keeps a pointer to the samples (the copy here), walks them
        // in the other order (x fastest), fixes the height range it was made
        // with and centres the grid on its bounds.
        const PhysicsHeightFieldDesc& field = shape.heightField;
        // On a rebuild the size is the same, so the samples stay at the address the old terrain
        // still points to.
        shape.bulletSamples.resize(field.samples.size());
        for (uint32_t row = 0; row < field.rows; ++row)
        {
            for (uint32_t column = 0; column < field.columns; ++column)
            {
                // In a field of 3 rows and 4 columns, the sample at row 1, column 2 moves from
                // index 1 * 4 + 2 = 6 to index 2 * 3 + 1 = 7.
                shape.bulletSamples[size_t(column) * field.rows + row] =
                    field.samples[size_t(row) * field.columns + column];
            }
        }
        std::tie(shape.heightRangeMin, shape.heightRangeMax) = SampleRange(field.samples);
        const float minHeight = shape.heightRangeMin * field.heightScale;
        const float maxHeight = shape.heightRangeMax * field.heightScale;
        auto terrain = std::make_unique<btHeightfieldTerrainShape>(
            int(field.rows), int(field.columns), shape.bulletSamples.data(), field.heightScale, minHeight, maxHeight, 1,
            PHY_SHORT, field.splitFromFirstCorner);
        // Rows run along x and columns along z. The y scale stays 1 because the height scale was
        // already given to the constructor and would otherwise count twice.
        terrain->setLocalScaling(btVector3(field.rowScale, 1.0f, field.columnScale));
        terrain->setMargin(m_SkinWidth);
        edgeInfo = StartHeightFieldEdgeInfo(*terrain);
        // Moves the centred grid so that its first sample lies at the shape's origin and height 0
        // stays at 0. Three rows 2 apart span 4, so x moves by 2; heights from -5 to 15 have their
        // middle at 5, so y moves by 5.
        offset.setOrigin(btVector3((field.rows - 1) * field.rowScale * 0.5f, (minHeight + maxHeight) * 0.5f,
                                   (field.columns - 1) * field.columnScale * 0.5f));
        geometry = std::move(terrain);
        break;
    }
    case PhysicsShapeKind::Wheel:
        // Only for its bounds: a wheel meets the world through its ray.
        geometry = std::make_unique<btSphereShape>(shape.wheel.desc.radius);
        break;
    }
    // The way back from Bullet's geometry to the record: DetachShape finds a compound child's
    // record through it.
    geometry->setUserPointer(&shape);
    // False on the first build, where AddShape attaches the shape afterwards, and for wheels,
    // which are not attached at all.
    const bool attached = shape.childIndex >= 0 || shape.object != nullptr;
    if (attached)
    {
        // Must come before the old geometry is replaced, since the compound or the collision
        // object still points at it.
        DetachShape(shape);
    }
    // The order matters: this destroys the old geometry while the mesh data and edge data it
    // points at still exist. The two lines below then let those go.
    shape.collisionShape = std::move(geometry);
    shape.meshData = std::move(meshData);
    shape.edgeInfo = std::move(edgeInfo);
    // No block of the new edge data has been filled yet.
    shape.edgeBlocksMade.clear();
    shape.geometryOffset = offset;
    if (attached)
    {
        AttachShape(shape);
    }
}

// Puts a shape with finished geometry into its actor's collision. IsTrigger and the actor's kind
// choose between a compound child and a separate object, so the flags must be set beforehand. The
// shape must not be attached already.
void BulletPhysicsSDK::AttachShape(BulletShape& shape)
{
    if (shape.kind == PhysicsShapeKind::Wheel)
    {
        return;
    }
    BulletActor& actor = *shape.actor;
    btDiscreteDynamicsWorld& world = *actor.scene->world;
    // The shape may wear a material other than the default.
    actor.scene->materialsChanged = true;
    if (actor.IsDynamic() && !shape.IsTrigger())
    {
        // Bullet appends a new child, so the count before the call is its index.
        shape.childIndex = actor.compound->getNumChildShapes();
        actor.compound->addChildShape(ChildTransform(shape), shape.collisionShape.get());
        // One more solid shape can change what the body collides with, for instance from a lone
        // shape to the compound. The body is then taken out and put back, so its pairs are made
        // again for the new arrangement.
        UpdateBodyShape(actor);
        RefilterObject(*actor.scene, *actor.body);
        return;
    }
    shape.object = std::make_unique<btCollisionObject>();
    ++actor.shapeObjectCount;
    btCollisionObject& object = *shape.object;
    object.setCollisionShape(shape.collisionShape.get());
    object.setUserPointer(&shape);
    object.setUserIndex(kBulletShapeObject);
    ApplyObjectMaterial(*actor.scene, object);
    object.setWorldTransform(ShapeGeometryTransform(shape));
    object.setInterpolationWorldTransform(object.getWorldTransform());
    if (shape.IsTrigger())
    {
        // Contacts are still found, which the trigger reports are read from, but the solver
        // doesn't act on them. The object also keeps the active state it was made with, so its
        // pairs go on being tested while the body inside sleeps.
        object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    else
    {
        // Like Bullet's own static bodies: asleep, so pairs with sleeping
        // bodies rest too.
        object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        object.setActivationState(ISLAND_SLEEPING);
        if (shape.kind == PhysicsShapeKind::HeightField || shape.kind == PhysicsShapeKind::TriangleMesh)
            CorrectInternalEdgeContacts(object);
        if (shape.kind == PhysicsShapeKind::HeightField)
            actor.scene->heightFields.push_back(&shape);
    }
    // Comes last because Bullet takes the bounds from the shape and transform here and may look
    // for pairs at once. The AllFilter values let everything past Bullet's own group masks.
    world.addCollisionObject(&object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
}

// Undoes AttachShape, going by what the shape holds and not by its flags, so it does nothing to a
// wheel or a shape already detached. The geometry itself survives and can be attached again.
void BulletPhysicsSDK::DetachShape(BulletShape& shape)
{
    BulletActor& actor = *shape.actor;
    if (shape.childIndex >= 0)
    {
        // Bullet moves the last child into the hole.
        btCompoundShape& compound = *actor.compound;
        const int last = compound.getNumChildShapes() - 1;
        if (shape.childIndex != last)
        {
            // With children 0 to 3, removing child 1 puts child 3 at index 1, so that shape's
            // record must learn its new index. It is read before the removal, while the last child
            // is still in its old place.
            static_cast<BulletShape*>(compound.getChildShape(last)->getUserPointer())->childIndex = shape.childIndex;
        }
        compound.removeChildShapeByIndex(shape.childIndex);
        shape.childIndex = -1;
        UpdateBodyShape(actor);
        RefilterObject(*actor.scene, *actor.body);
    }
    if (shape.object != nullptr)
    {
        // Does nothing for a shape that isn't in the list.
        std::erase(actor.scene->heightFields, &shape);
        // The world holds a plain pointer to the object, so it is removed there before it is
        // destroyed.
        actor.scene->world->removeCollisionObject(shape.object.get());
        shape.object.reset();
        --actor.shapeObjectCount;
    }
}

// Copies the description into a new record and brings it into the world. It checks nothing itself:
// the description must have passed ValidateShapeDesc, and the mesh lookup below throws on an
// unknown id.
bool BulletPhysicsSDK::AddShape(BulletActor& actor, const PhysicsShapeDesc& desc, PhysicsShapeHandle& outHandle)
{
    auto owned = std::make_unique<BulletShape>();
    BulletShape& shape = *owned;
    shape.id = m_NextId++;
    shape.actor = &actor;
    shape.kind = desc.kind;
    shape.boxHalfExtents = desc.boxHalfExtents;
    shape.radius = desc.radius;
    shape.height = desc.height;
    shape.points = desc.points;
    shape.triangles.assign(desc.triangles.begin(), desc.triangles.end());
    shape.heightField = desc.heightField;
    shape.wheel.desc = desc.wheel;
    // The shared pointer keeps the mesh alive for this shape even after ReleaseMesh.
    if (desc.mesh.IsValid())
        shape.mesh = m_Meshes.at(desc.mesh.id);
    shape.localPose = desc.localPose;
    shape.flags = desc.flags;
    shape.materialIndex = desc.materialIndex;
    shape.group = desc.group;
    shape.userData = desc.userData;
    RebuildGeometry(shape);
    AttachShape(shape);
    actor.shapes.push_back(&shape);
    if (shape.kind == PhysicsShapeKind::Wheel)
        ++actor.wheelCount;
    WakeBodiesAround(shape);
    outHandle = PhysicsShapeHandle{shape.id};
    // The record changes owner but not address, so the pointers already given to Bullet and the
    // actor stay good.
    m_Shapes.emplace(shape.id, std::move(owned));
    return true;
}

void BulletPhysicsSDK::RemoveShape(BulletShape& shape)
{
    // Done while the shape still has its place and geometry: what rested on it has to wake and
    // fall.
    WakeBodiesAround(shape);
    DetachShape(shape);
    BulletActor& actor = *shape.actor;
    BulletScene& scene = *actor.scene;
    // The last shape takes the released one's place, as the SDK orders them.
    auto& shapes = actor.shapes;
    // Removing the first of [a, b, c] leaves [c, b], so callers can't rely on the order in which
    // shapes were added.
    const auto found = std::find(shapes.begin(), shapes.end(), &shape);
    *found = shapes.back();
    shapes.pop_back();
    if (shape.kind == PhysicsShapeKind::Wheel)
        --actor.wheelCount;
    // Pairs remembered from the last step are dropped with the shape, so the next reports give no
    // leave event for it. Erasing keeps the rest sorted, which the search in DeliverReports needs.
    std::erase_if(scene.triggerPairs,
                  [&](const auto& pair) { return pair.first == shape.id || pair.second == shape.id; });
    for (auto it = scene.ignoredShapePairs.begin(); it != scene.ignoredShapePairs.end();)
    {
        it = it->first == shape.id || it->second == shape.id ? scene.ignoredShapePairs.erase(it) : std::next(it);
    }
    // Destroys the record, so the reference passed in is dead from here on.
    m_Shapes.erase(shape.id);
}

// Moves the actor's separate collision objects to where its pose now puts them and refreshes their
// bounds. Solid shapes of a body are skipped, as they move with its compound.
void BulletPhysicsSDK::PlaceShapeObjects(BulletActor& actor)
{
    btDiscreteDynamicsWorld& world = *actor.scene->world;
    for (BulletShape* shape : actor.shapes)
    {
        if (shape->object != nullptr)
        {
            shape->object->setWorldTransform(ShapeGeometryTransform(*shape));
            shape->object->setInterpolationWorldTransform(shape->object->getWorldTransform());
            world.updateSingleAabb(shape->object.get());
        }
    }
}

// Makes Bullet forget what it decided about an object. Taking the object out destroys its
// broadphase proxy together with its pairs and cached contacts, and putting it back asks about
// each overlap again. It is needed after a change that the filter or the contacts depend on, since
// Bullet doesn't ask again about a pair it already has.
void BulletPhysicsSDK::RefilterObject(BulletScene& scene, btCollisionObject& object)
{
    btDiscreteDynamicsWorld& world = *scene.world;
    // An object without a proxy isn't in the world, so it has no pairs to renew and must not be
    // added by this call.
    if (object.getBroadphaseHandle() == nullptr)
    {
        return;
    }
    // A body goes through the rigid-body calls because the dynamics world keeps a separate list of
    // the bodies it moves.
    if (btRigidBody* body = btRigidBody::upcast(&object))
    {
        world.removeRigidBody(body);
        world.addRigidBody(body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
    else
    {
        world.removeCollisionObject(&object);
        world.addCollisionObject(&object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
}

// Covers the body with its compound children and the separate objects, so a change to the whole
// actor reaches each of its shapes.
void BulletPhysicsSDK::RefilterActor(BulletActor& actor)
{
    if (actor.body != nullptr)
    {
        RefilterObject(*actor.scene, *actor.body);
    }
    for (BulletShape* shape : actor.shapes)
    {
        if (shape->object != nullptr)
        {
            RefilterObject(*actor.scene, *shape->object);
        }
    }
}

// A shape with its own object is renewed alone. A compound child has no proxy of its own, so the
// whole body is renewed, and its other shapes lose their cached contacts too.
void BulletPhysicsSDK::ForgetShapePairs(BulletShape& shape)
{
    if (shape.object != nullptr)
    {
        RefilterObject(*shape.actor->scene, *shape.object);
    }
    else if (shape.actor->body != nullptr)
    {
        RefilterObject(*shape.actor->scene, *shape.actor->body);
    }
}

// The handle stays empty when the actor is unknown or the description is refused.
PhysicsShapeHandle BulletPhysicsSDK::CreateShape(PhysicsActorHandle actorHandle, const PhysicsShapeDesc& desc)
{
    BulletActor* actor = FindActor(actorHandle, "CreateShape");
    PhysicsShapeHandle handle;
    if (actor != nullptr && ValidateShapeDesc(desc, "CreateShape"))
    {
        AddShape(*actor, desc, handle);
    }
    return handle;
}

void BulletPhysicsSDK::ReleaseShape(PhysicsShapeHandle shapeHandle)
{
    if (BulletShape* shape = FindShape(shapeHandle, "ReleaseShape"))
    {
        RemoveShape(*shape);
    }
}

PhysicsActorHandle BulletPhysicsSDK::GetShapeActor(PhysicsShapeHandle shapeHandle) const
{
    const BulletShape* shape = FindShape(shapeHandle, "GetShapeActor");
    return shape != nullptr ? PhysicsActorHandle{shape->actor->id} : PhysicsActorHandle{};
}

void* BulletPhysicsSDK::GetShapeUserData(PhysicsShapeHandle shapeHandle) const
{
    const BulletShape* shape = FindShape(shapeHandle, "GetShapeUserData");
    return shape != nullptr ? shape->userData : nullptr;
}

void BulletPhysicsSDK::SetShapeFlag(PhysicsShapeHandle shapeHandle, uint32_t flag, bool raised)
{
    BulletShape* shape = FindShape(shapeHandle, "SetShapeFlag");
    if (shape == nullptr)
    {
        return;
    }
    // A wheel counts as no trigger whatever its flags say. Raising the trigger flag on one takes
    // the longer path below, where detaching and attaching do nothing and just the flags change.
    const bool wasTrigger = shape->IsTrigger();
    const uint32_t flags = raised ? shape->flags | flag : shape->flags & ~flag;
    if (wasTrigger == ((flags & kPhysicsTriggerEnable) != 0))
    {
        shape->flags = flags;
        return;
    }
    // A trigger is an object of its own, a solid shape of a body a child of
    // its compound: the shape moves between the two.
    WakeBodiesAround(*shape);
    // The flags change between the two calls because AttachShape reads them to choose the new
    // form.
    DetachShape(*shape);
    shape->flags = flags;
    AttachShape(*shape);
    WakeBodiesAround(*shape);
}

uint32_t BulletPhysicsSDK::GetShapeFlags(PhysicsShapeHandle shapeHandle) const
{
    const BulletShape* shape = FindShape(shapeHandle, "GetShapeFlags");
    return shape != nullptr ? shape->flags : 0;
}

void BulletPhysicsSDK::SetShapeGroup(PhysicsShapeHandle shapeHandle, uint16_t group)
{
    BulletShape* shape = FindShape(shapeHandle, "SetShapeGroup");
    if (shape == nullptr)
    {
        return;
    }
    if (group >= 32)
    {
        ErrorString(FormatString("SetShapeGroup: collision groups run from 0 to 31, not %u", unsigned(group)));
        return;
    }
    shape->group = group;
    // Pairs were accepted or refused under the old group, so they have to be decided again.
    ForgetShapePairs(*shape);
    WakeBodiesAround(*shape);
}

// An unknown handle gives 0, which is also a valid group.
uint16_t BulletPhysicsSDK::GetShapeGroup(PhysicsShapeHandle shapeHandle) const
{
    const BulletShape* shape = FindShape(shapeHandle, "GetShapeGroup");
    return shape != nullptr ? shape->group : 0;
}

void BulletPhysicsSDK::SetShapeMaterial(PhysicsShapeHandle shapeHandle, uint16_t materialIndex)
{
    if (BulletShape* shape = FindShape(shapeHandle, "SetShapeMaterial"))
    {
        shape->materialIndex = materialIndex;
        // Contact points made before this still hold the old material's values until the next step
        // combines them again.
        shape->actor->scene->materialsChanged = true;
    }
}

uint16_t BulletPhysicsSDK::GetShapeMaterial(PhysicsShapeHandle shapeHandle) const
{
    const BulletShape* shape = FindShape(shapeHandle, "GetShapeMaterial");
    return shape != nullptr ? shape->materialIndex : 0;
}

// Moves a shape within its actor. Bodies are woken before and after the move, so those near the
// old place and those near the new one both respond.
void BulletPhysicsSDK::SetShapeLocalPose(PhysicsShapeHandle shapeHandle, const PhysicsPose& pose)
{
    BulletShape* shape = FindShape(shapeHandle, "SetShapeLocalPose");
    if (shape == nullptr)
    {
        return;
    }
    if (!IsValidPose(pose) || !IsSaneExtent(pose.position))
    {
        ReportInvalidPhysicsParameter("SetShapeLocalPose");
        return;
    }
    WakeBodiesAround(*shape);
    shape->localPose = pose;
    BulletActor& actor = *shape->actor;
    if (shape->childIndex >= 0)
    {
        actor.compound->updateChildTransform(shape->childIndex, ChildTransform(*shape), true);
        // A lone solid shape moved onto or off the centre of mass can switch the body between that
        // shape and the compound. When that happens, the pairs made with the former arrangement
        // must go.
        if (UpdateBodyShape(actor))
        {
            RefilterObject(*actor.scene, *actor.body);
        }
        actor.scene->world->updateSingleAabb(actor.body.get());
    }
    // Places the shape if it is an object of its own; a compound child was already moved above.
    PlaceShapeObjects(actor);
    WakeBodiesAround(*shape);
}

PhysicsPose BulletPhysicsSDK::GetShapeLocalPose(PhysicsShapeHandle shapeHandle) const
{
    const BulletShape* shape = FindShape(shapeHandle, "GetShapeLocalPose");
    return shape != nullptr ? shape->localPose : kIdentityPhysicsPose;
}

// Moves the whole actor so that this shape lands on the pose; the shape's local pose stays as it
// is.
void BulletPhysicsSDK::SetShapeGlobalPose(PhysicsShapeHandle shapeHandle, const PhysicsPose& pose)
{
    const BulletShape* shape = FindShape(shapeHandle, "SetShapeGlobalPose");
    if (shape == nullptr)
    {
        return;
    }
    if (!IsValidPose(pose))
    {
        ReportInvalidPhysicsParameter("SetShapeGlobalPose");
        return;
    }
    // A shape's world pose is actor pose * local pose, so the actor's is pose * inverse(local
    // pose). Without rotation, a shape offset by (1, 0, 0) and sent to (5, 0, 0) puts the actor at
    // (4, 0, 0).
    const btTransform actorPose = ToBullet(pose) * ToBullet(shape->localPose).inverse();
    SetGlobalPose(PhysicsActorHandle{shape->actor->id}, FromBullet(actorPose));
}

PhysicsBounds BulletPhysicsSDK::GetShapeWorldBounds(PhysicsShapeHandle shapeHandle) const
{
    const BulletShape* shape = FindShape(shapeHandle, "GetShapeWorldBounds");
    if (shape == nullptr)
    {
        return {kZeroVector3f, kZeroVector3f};
    }
    btVector3 min, max;
    // Worked out from the actor's present pose and not from bounds Bullet stored earlier. It
    // serves wheels too, which is what their sphere is for.
    shape->collisionShape->getAabb(ShapeGeometryTransform(*shape), min, max);
    return {FromBullet(min), FromBullet(max)};
}

// Stores the new size and rebuilds, as the other dimension setters below do. A shape of another
// kind is left alone without an error. Waking on both sides of the rebuild reaches bodies that
// lose their support when the box shrinks and those it grows into.
void BulletPhysicsSDK::SetBoxDimensions(PhysicsShapeHandle shapeHandle, const Vector3f& halfExtents)
{
    BulletShape* shape = FindShape(shapeHandle, "SetBoxDimensions");
    if (shape == nullptr || shape->kind != PhysicsShapeKind::Box)
    {
        return;
    }
    if (!IsSaneExtent(halfExtents) || halfExtents.x < 0.0f || halfExtents.y < 0.0f || halfExtents.z < 0.0f)
    {
        ReportInvalidPhysicsParameter("SetBoxDimensions");
        return;
    }
    WakeBodiesAround(*shape);
    shape->boxHalfExtents = halfExtents;
    RebuildGeometry(*shape);
    WakeBodiesAround(*shape);
}

void BulletPhysicsSDK::SetSphereRadius(PhysicsShapeHandle shapeHandle, float radius)
{
    BulletShape* shape = FindShape(shapeHandle, "SetSphereRadius");
    if (shape == nullptr || shape->kind != PhysicsShapeKind::Sphere)
    {
        return;
    }
    if (!IsSaneExtent(radius) || radius <= 0.0f)
    {
        ReportInvalidPhysicsParameter("SetSphereRadius");
        return;
    }
    WakeBodiesAround(*shape);
    shape->radius = radius;
    RebuildGeometry(*shape);
    WakeBodiesAround(*shape);
}

void BulletPhysicsSDK::SetCapsuleRadius(PhysicsShapeHandle shapeHandle, float radius)
{
    BulletShape* shape = FindShape(shapeHandle, "SetCapsuleRadius");
    if (shape == nullptr || shape->kind != PhysicsShapeKind::Capsule)
    {
        return;
    }
    if (!IsSaneExtent(radius) || radius <= 0.0f)
    {
        ReportInvalidPhysicsParameter("SetCapsuleRadius");
        return;
    }
    WakeBodiesAround(*shape);
    shape->radius = radius;
    // Rebuilding replaces the Bullet shape and attaches it anew, so a compound child may come back
    // with a different child index.
    RebuildGeometry(*shape);
    WakeBodiesAround(*shape);
}

void BulletPhysicsSDK::SetCapsuleHeight(PhysicsShapeHandle shapeHandle, float height)
{
    BulletShape* shape = FindShape(shapeHandle, "SetCapsuleHeight");
    if (shape == nullptr || shape->kind != PhysicsShapeKind::Capsule)
    {
        return;
    }
    // Zero is allowed here, as in ValidateShapeDesc, while a radius must be above zero.
    if (!IsSaneExtent(height) || height < 0.0f)
    {
        ReportInvalidPhysicsParameter("SetCapsuleHeight");
        return;
    }
    WakeBodiesAround(*shape);
    shape->height = height;
    RebuildGeometry(*shape);
    WakeBodiesAround(*shape);
}

// Overwrites a block of samples in place. The samples come row by row, and the block must lie
// wholly inside the field. The geometry is rebuilt only if a new height leaves the range Bullet
// was given; otherwise Bullet reads the new heights through the pointer it already has.
void BulletPhysicsSDK::UpdateHeightField(PhysicsShapeHandle shapeHandle, uint32_t firstRow, uint32_t firstColumn,
                                         uint32_t rows, uint32_t columns, const std::vector<int16_t>& samples)
{
    BulletShape* shape = FindShape(shapeHandle, "UpdateHeightField");
    if (shape == nullptr || shape->kind != PhysicsShapeKind::HeightField)
    {
        return;
    }
    PhysicsHeightFieldDesc& field = shape->heightField;
    // Summed in 64 bits so that a huge first row can't wrap round: 4294967295 + 2 would be 1 in 32
    // bits and pass.
    if (uint64_t(firstRow) + rows > field.rows || uint64_t(firstColumn) + columns > field.columns ||
        uint64_t(rows) * columns != samples.size())
    {
        ErrorString("UpdateHeightField: the block lies outside the height field or its samples do not fill it");
        return;
    }
    // A block with no rows or no columns passes the test above, but SampleRange can't take an
    // empty list.
    if (samples.empty())
    {
        return;
    }
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t column = 0; column < columns; ++column)
        {
            const int16_t sample = samples[size_t(row) * columns + column];
            // Both copies must change together: Bullet reads the transposed one, and a later
            // rebuild starts from this one. In a field of 5 rows and 4 columns, row 2, column 2 is
            // index 2 * 4 + 2 = 10 here and 2 * 5 + 2 = 12 in Bullet's copy.
            field.samples[size_t(firstRow + row) * field.columns + firstColumn + column] = sample;
            shape->bulletSamples[size_t(firstColumn + column) * field.rows + firstRow + row] = sample;
        }
    }
    // Bullet's height range was fixed when the shape was made: heights
    // beyond it need a new shape.
    const auto [min, max] = SampleRange(samples);
    // The heights passed cover the field's old range as well as the new samples, so bodies resting
    // on the former surface and bodies the new one reaches are both included.
    WakeBodiesAroundCells(*shape, firstRow, firstColumn, rows, columns, std::min(min, shape->heightRangeMin),
                          std::max(max, shape->heightRangeMax));
    // With a range of 0 to 100, a sample of 120 needs the rebuild, while samples from 40 to 80
    // don't. Lowering the highest peak doesn't narrow the range; that waits for the next rebuild.
    // The rebuild also starts the edge data afresh, so this path can return without forgetting
    // edges.
    if (min < shape->heightRangeMin || max > shape->heightRangeMax)
    {
        RebuildGeometry(*shape);
        return;
    }
    // The edges' angles changed with the samples.
    ForgetHeightFieldEdges(*shape);
}
