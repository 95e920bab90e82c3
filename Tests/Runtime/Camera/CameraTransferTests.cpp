/*
 * Checks that a camera's settings survive storage, in the current layout and in older ones. The
 * round-trip tests write a camera, load it again through a file and compare its getters. The
 * old-layout tests hand LoadStoredObject a type tree together with bytes in the same order, so
 * fields are matched by name rather than by their place in today's layout. CurrentField supplies
 * the fields such a tree shares with the current layout.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StoredTypeTree.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using CameraPtr = ObjectPtr<Camera>;

CameraPtr MakeUnregisteredCamera()
{
    CameraPtr camera(CreateObject<Camera>(0, kCreateObjectUnregistered));
    camera->ResetToDefaults();
    return camera;
}

Camera* AsCamera(const ObjectPtr<Object>& object)
{
    // The result points at the object that `object` owns, so the caller keeps that ObjectPtr alive
    // while using the camera.
    return ObjectCast<Camera>(object.get());
}

class CameraFileTest : public testing::TestWithParam<StoredReadCase>
{
};

TEST_P(CameraFileTest, ANewCameraReadsBackWithItsDefaults)
{
    CameraPtr written = MakeUnregisteredCamera();
    ObjectPtr<Object> object = LoadThroughFile(*written, GetParam());
    Camera* read = AsCamera(object);
    ASSERT_NE(read, nullptr);
    // Most expected values are literals, so a changed default fails here even when writing and
    // reading agree. The background colour is compared with the written camera instead.
    EXPECT_EQ(read->GetClearFlags(), uint32_t(Camera::kClearSkybox));
    EXPECT_EQ(read->GetBackgroundColor(), written->GetBackgroundColor());
    EXPECT_EQ(read->GetNormalizedViewportRect(), (Rectf{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(read->GetNear(), 0.3f);
    EXPECT_EQ(read->GetFar(), 1000.0f);
    EXPECT_EQ(read->GetFieldOfView(), 60.0f);
    EXPECT_FALSE(read->GetOrthographic());
    EXPECT_EQ(read->GetOrthographicSize(), 100.0f);
    EXPECT_EQ(read->GetDepth(), 0.0f);
    EXPECT_EQ(read->GetCullingMask(), ~0u);
    EXPECT_EQ(read->GetTargetTexture(), 0);
}

TEST_P(CameraFileTest, EverySettingReadsBack)
{
    CameraPtr written = MakeUnregisteredCamera();
    // The numbers differ from the defaults expected above, for example a near plane of 0.5 against
    // 0.3, so a setting lost on the way shows up as its default.
    written->SetClearFlags(Camera::kClearDepthOnly);
    written->SetBackgroundColor({0.1f, 0.2f, 0.3f, 0.4f});
    written->SetNormalizedViewportRect({0.25f, 0.0f, 0.5f, 1.0f});
    written->SetNear(0.5f);
    written->SetFar(200.0f);
    written->SetFieldOfView(70.0f);
    written->SetOrthographic(true);
    written->SetOrthographicSize(7.0f);
    written->SetDepth(-1.0f);
    written->SetCullingMask(0x21u);
    ObjectPtr<Object> object = LoadThroughFile(*written, GetParam());
    Camera* read = AsCamera(object);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetClearFlags(), uint32_t(Camera::kClearDepthOnly));
    EXPECT_EQ(read->GetBackgroundColor(), (ColorRGBA{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(read->GetNormalizedViewportRect(), (Rectf{0.25f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(read->GetNear(), 0.5f);
    EXPECT_EQ(read->GetFar(), 200.0f);
    EXPECT_EQ(read->GetFieldOfView(), 70.0f);
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_EQ(read->GetOrthographicSize(), 7.0f);
    EXPECT_EQ(read->GetDepth(), -1.0f);
    EXPECT_EQ(read->GetCullingMask(), 0x21u);
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraFileTest, testing::ValuesIn(kStoredReadCases));

// The child of the camera's current layout named `name`.
const TypeTree& CurrentField(const char* name)
{
    // Built on the first call and kept for the whole run, so the returned references stay valid
    // after the camera is gone.
    static const TypeTree current = []
    {
        CameraPtr camera = MakeUnregisteredCamera();
        TypeTree tree;
        BuildObjectTypeTree(*camera, tree, kTransferBuildingForFile);
        return tree;
    }();
    for (const TypeTree& child : current.m_Children)
    {
        if (child.m_Name == name)
            return child;
    }
    // A reference has to be returned even for an unknown name, so the test is marked as failed and
    // goes on with the whole tree.
    ADD_FAILURE() << name;
    return current;
}

// The first camera layout: the projection settings in one "Viewport"
// record, an alignment after its flag, no target texture.
struct FirstLayoutCase
{
    const char* what;
    // When false, the record ends after the two clip planes.
    bool fullViewport;
    bool bigEndian;
};

class FirstLayoutTest : public testing::TestWithParam<FirstLayoutCase>
{
};

TEST_P(FirstLayoutTest, TheFirstLayoutReadsByNameWithItsOwnDefaults)
{
    const FirstLayoutCase& c = GetParam();
    std::vector<TypeTree> viewport = {Leaf("float", "nearClip", 4), Leaf("float", "farClip", 4)};
    StoredBytes bytes;
    // The bytes follow the field order of the tree below: two ints for m_GameObject, then
    // m_Enabled with its padding.
    bytes.Int(0).Int(0).Bool(true).Align();
    bytes.Int(16384);
    bytes.Float(0.25f).Float(0.0f).Float(0.5f).Float(1.0f);
    bytes.Float(0.1f).Float(0.2f).Float(0.3f).Float(0.4f);
    bytes.Float(0.5f).Float(200.0f);
    if (c.fullViewport)
    {
        viewport.push_back(Leaf("float", "fov", 4));
        viewport.push_back(Leaf("float", "aspect", 4));
        // The align flag here pairs with the Align() after the bool in the bytes; with only one of
        // them, the size that follows would be read from the wrong place.
        viewport.push_back(Leaf("bool", "is ortho graphic", 1, kFieldFlagAlignAfter));
        viewport.push_back(Leaf("float", "orthgraphic size", 4));
        // The aspect of 9 has no check below, but it takes up space in the stream and must be
        // stepped over to reach the flag.
        bytes.Float(70.0f).Float(9.0f).Bool(true).Align().Float(7.0f);
    }
    bytes.Float(3.0f).Int(0x21);
    const TypeTree tree = Record("Camera", "Base",
                                 {CurrentField("m_GameObject"), CurrentField("m_Enabled"),
                                  Leaf("unsigned int", "m_ClearFlags", 4), CurrentField("m_NormalizedViewPortRect"),
                                  CurrentField("m_BackGroundColor"), Record("Viewport", "m_Viewport", viewport),
                                  Leaf("float", "m_Depth", 4), CurrentField("m_CullingMask")});

    ObjectPtr<Object> object = LoadStoredObject(Camera::kClassID, tree, bytes.Get(), c.bigEndian);
    Camera* read = AsCamera(object);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetClearFlags(), uint32_t(Camera::kClearSolidColor)) << "16384 of old files";
    EXPECT_EQ(read->GetNormalizedViewportRect(), (Rectf{0.25f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(read->GetBackgroundColor(), (ColorRGBA{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(read->GetNear(), 0.5f);
    EXPECT_EQ(read->GetFar(), 200.0f);
    // Without a stored fov the old layout gives 47, not the 60 of a new camera, while the missing
    // orthographic size stays at the usual 100.
    EXPECT_EQ(read->GetFieldOfView(), c.fullViewport ? 70.0f : 47.0f);
    EXPECT_EQ(read->GetOrthographic(), c.fullViewport);
    EXPECT_EQ(read->GetOrthographicSize(), c.fullViewport ? 7.0f : 100.0f);
    EXPECT_EQ(read->GetDepth(), 3.0f);
    EXPECT_EQ(read->GetCullingMask(), 0x21u);
    EXPECT_EQ(read->GetTargetTexture(), 0);
}

const FirstLayoutCase kFirstLayoutCases[] = {
    {"whole viewport", true, false},
    {"whole viewport, big-endian", true, true},
    {"viewport without projection kind", false, false},
};

INSTANTIATE_TEST_SUITE_P(Camera, FirstLayoutTest, testing::ValuesIn(kFirstLayoutCases));

TEST(CameraTransfer, TheFlagStoredUnderItsOldNameStillReads)
{
    CameraPtr written = MakeUnregisteredCamera();
    written->SetOrthographic(true);
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    // Only the name in the tree changes; the bytes still come from the current writer. The flag is
    // set to true because an unmatched field would leave the default of false.
    for (TypeTree& child : tree.m_Children)
    {
        if (child.m_Name == "orthographic")
            child.m_Name = "is ortho graphic";
    }
    ObjectPtr<Object> object =
        LoadStoredObject(Camera::kClassID, tree, WriteObject(*written, kTransferFileReferences), false);
    Camera* read = AsCamera(object);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetOrthographic());
}
} // namespace
