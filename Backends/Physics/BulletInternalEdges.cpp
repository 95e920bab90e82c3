#include "Backends/Physics/BulletInternalEdges.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The layer's triangles collide on both sides: a mesh whose winding a
// mirrored scale turned round holds bodies up as well, and the single-sided
// correction would bend the normals under them the wrong way.
constexpr int kDoubleSided = BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED;

// Cells along each side of a block of a height field's edge map: about a
// millisecond of work when a body first touches the block.
constexpr int kEdgeBlockCells = 16;

// The shape's height field as Bullet's generator sees it while it fills
// one block: the generator walks every triangle the field hands it (one
// query over the whole field) and asks the field again for each triangle's
// neighbours. The walk is kept to the block and a cell around it; the
// neighbours come from the whole field. The triangles and their keys are
// those of the shape's own field, made with the same values.
class HeightFieldBlock final : public btHeightfieldTerrainShape
{
public:
    HeightFieldBlock(const BulletShape& shape, const btVector3& blockMin, const btVector3& blockMax)
        : btHeightfieldTerrainShape(int(shape.heightField.rows), int(shape.heightField.columns),
                                    shape.bulletSamples.data(), shape.heightField.heightScale,
                                    shape.heightRangeMin * shape.heightField.heightScale,
                                    shape.heightRangeMax * shape.heightField.heightScale, 1, PHY_SHORT,
                                    shape.heightField.splitFromFirstCorner)
        , m_BlockMin(blockMin)
        , m_BlockMax(blockMax)
    {
        setLocalScaling(btVector3(shape.heightField.rowScale, 1.0f, shape.heightField.columnScale));
    }

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override
    {
        const bool wholeField = aabbMin.x() <= m_localAabbMin.x() * m_localScaling.x() &&
                                aabbMax.x() >= m_localAabbMax.x() * m_localScaling.x() &&
                                aabbMin.z() <= m_localAabbMin.z() * m_localScaling.z() &&
                                aabbMax.z() >= m_localAabbMax.z() * m_localScaling.z();
        if (wholeField)
            btHeightfieldTerrainShape::processAllTriangles(callback, m_BlockMin, m_BlockMax);
        else
            btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
    }

private:
    btVector3 m_BlockMin;
    btVector3 m_BlockMax;
};

int BlockCount(uint32_t samples)
{
    return (int(samples) - 1 + kEdgeBlockCells - 1) / kEdgeBlockCells;
}

// Fills the edges of the block of cells under a point in the field's own
// frame (Bullet's, centred on the field), once.
void FillHeightFieldBlock(BulletShape& shape, const btVector3& localPoint)
{
    const PhysicsHeightFieldDesc& field = shape.heightField;
    const int blocksX = BlockCount(field.rows);
    const int blocksZ = BlockCount(field.columns);
    shape.edgeBlocksMade.resize(size_t(blocksX) * blocksZ, false);
    const float halfX = (field.rows - 1) * field.rowScale * 0.5f;
    const float halfZ = (field.columns - 1) * field.columnScale * 0.5f;
    const int cellX = std::clamp(int(std::floor((localPoint.x() + halfX) / field.rowScale)), 0, int(field.rows) - 2);
    const int cellZ =
        std::clamp(int(std::floor((localPoint.z() + halfZ) / field.columnScale)), 0, int(field.columns) - 2);
    const int blockX = cellX / kEdgeBlockCells;
    const int blockZ = cellZ / kEdgeBlockCells;
    std::vector<bool>::reference made = shape.edgeBlocksMade[size_t(blockX) * blocksZ + blockZ];
    if (made)
        return;
    made = true;
    // The block's cells and one around them: a point near the block's side
    // may touch a triangle of the next block.
    const float height = BT_LARGE_FLOAT;
    const btVector3 blockMin(-halfX + float(blockX * kEdgeBlockCells - 1) * field.rowScale, -height,
                             -halfZ + float(blockZ * kEdgeBlockCells - 1) * field.columnScale);
    const btVector3 blockMax(-halfX + float((blockX + 1) * kEdgeBlockCells + 1) * field.rowScale, height,
                             -halfZ + float((blockZ + 1) * kEdgeBlockCells + 1) * field.columnScale);
    HeightFieldBlock block(shape, blockMin, blockMax);
    btGenerateInternalEdgeInfo(&block, shape.edgeInfo.get());
}

bool IsTriangle(const btCollisionObjectWrapper& wrapper)
{
    return wrapper.getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
}

// The point of a rounded shape's core (a sphere's centre, the nearest point
// of a capsule's segment) from which it reaches out by its radius towards
// `near`; false for other shapes, whose points are their own corners.
bool RoundedCore(const btCollisionObjectWrapper& wrapper, const btVector3& near, btVector3& outCore, float& outRadius)
{
    const btCollisionShape& shape = *wrapper.getCollisionShape();
    const btTransform& transform = wrapper.getWorldTransform();
    switch (shape.getShapeType())
    {
    case SPHERE_SHAPE_PROXYTYPE:
        outCore = transform.getOrigin();
        outRadius = static_cast<const btSphereShape&>(shape).getRadius();
        return true;
    case CAPSULE_SHAPE_PROXYTYPE:
    {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        const btVector3 axis = transform.getBasis().getColumn(capsule.getUpAxis());
        const float halfHeight = capsule.getHalfHeight();
        const float along = std::clamp(axis.dot(near - transform.getOrigin()), -halfHeight, halfHeight);
        outCore = transform.getOrigin() + axis * along;
        outRadius = capsule.getRadius();
        return true;
    }
    default:
        return false;
    }
}

// Bullet bends the normal of a contact on an inner edge onto the face, but
// leaves the point where the edge met the shape. A sphere or capsule meets
// an edge off its lowest point: pushed there along the face's normal it
// spins, and friction rolls it away. Its point goes where it meets the face.
void PlaceRoundedContactOnFace(btManifoldPoint& point, const btCollisionObjectWrapper& mesh,
                               const btCollisionObjectWrapper& other, bool meshIsFirst)
{
    const btVector3 otherPoint = meshIsFirst ? point.getPositionWorldOnB() : point.getPositionWorldOnA();
    btVector3 core;
    float radius = 0.0f;
    if (!RoundedCore(other, otherPoint, core, radius))
        return;
    const auto& triangle = static_cast<const btTriangleShape&>(*mesh.getCollisionShape());
    const btTransform& meshTransform = mesh.getWorldTransform();
    const btVector3 corner = meshTransform * triangle.m_vertices1[0];
    const btVector3 face =
        meshTransform.getBasis() *
        (triangle.m_vertices1[1] - triangle.m_vertices1[0]).cross(triangle.m_vertices1[2] - triangle.m_vertices1[0]);
    // From the mesh towards the other shape.
    const btVector3 normal = meshIsFirst ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
    constexpr float kOnFace = 0.9999f;
    if (face.fuzzyZero() || std::fabs(normal.dot(face.normalized())) < kOnFace)
        return;
    // Bullet meets a sphere with the triangle itself, everything else with
    // the triangle grown by its margin.
    const float surface =
        other.getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE ? 0.0f : triangle.getMargin();
    const btVector3 onOther = core - normal * radius;
    const float distance = normal.dot(onOther - corner) - surface;
    const btVector3 onMesh = onOther - normal * distance;
    point.m_distance1 = distance;
    point.m_positionWorldOnA = meshIsFirst ? onMesh : onOther;
    point.m_positionWorldOnB = meshIsFirst ? onOther : onMesh;
    const btCollisionObjectWrapper& a = meshIsFirst ? mesh : other;
    const btCollisionObjectWrapper& b = meshIsFirst ? other : mesh;
    point.m_localPointA = a.getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnA);
    point.m_localPointB = b.getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnB);
}

// Bullet calls this for every new point of a pair where one object asked
// for it; the side that is a triangle is the mesh's or the field's. Bullet
// ignores the answer.
bool CorrectEdgeContact(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int part0, int index0,
                        const btCollisionObjectWrapper* wrapper1, int part1, int index1)
{
    const bool meshIsFirst = !IsTriangle(*wrapper1);
    const btCollisionObjectWrapper* mesh = meshIsFirst ? wrapper0 : wrapper1;
    const btCollisionObjectWrapper* other = meshIsFirst ? wrapper1 : wrapper0;
    if (!IsTriangle(*mesh))
        return false;
    const btCollisionObject& object = *mesh->getCollisionObject();
    if (object.getUserIndex() == kBulletShapeObject)
    {
        auto& shape = *static_cast<BulletShape*>(object.getUserPointer());
        if (shape.kind == PhysicsShapeKind::HeightField)
        {
            const btVector3 world = meshIsFirst ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
            FillHeightFieldBlock(shape, object.getWorldTransform().invXform(world));
        }
    }
    const btVector3 normal = point.m_normalWorldOnB;
    btAdjustInternalEdgeContacts(point, mesh, other, meshIsFirst ? part0 : part1, meshIsFirst ? index0 : index1,
                                 kDoubleSided);
    if (point.m_normalWorldOnB != normal)
        PlaceRoundedContactOnFace(point, *mesh, *other, meshIsFirst);
    return false;
}
} // namespace

std::unique_ptr<btTriangleInfoMap> MakeInternalEdgeInfo(btBvhTriangleMeshShape& mesh)
{
    // Bullet may keep a map the tree already has: the old one goes first.
    auto info = std::make_unique<btTriangleInfoMap>();
    mesh.setTriangleInfoMap(nullptr);
    btGenerateInternalEdgeInfo(&mesh, info.get());
    mesh.setTriangleInfoMap(info.get());
    return info;
}

std::unique_ptr<btTriangleInfoMap> StartHeightFieldEdgeInfo(btHeightfieldTerrainShape& field)
{
    auto info = std::make_unique<btTriangleInfoMap>();
    field.setTriangleInfoMap(info.get());
    return info;
}

void ForgetHeightFieldEdges(BulletShape& shape)
{
    shape.edgeInfo->clear();
    shape.edgeBlocksMade.clear();
}

void CorrectInternalEdgeContacts(btCollisionObject& object)
{
    // One callback serves every world of the process; objects that did not
    // ask never reach it.
    gContactAddedCallback = CorrectEdgeContact;
    object.setCollisionFlags(object.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}
