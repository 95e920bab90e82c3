#include "Tools/SampleGame/SceneDescription.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(SceneDescriptionTest, SettingsObjectsAndTheirPropertiesAreReadInOrder)
{
    const char* text = "# a comment\n"
                       "company Korva\n"
                       "product Korva   Sample\n"
                       "resolutionDialog 2\n"
                       "\n"
                       "object Main Camera\n"
                       "  position 0 3 -10.5\n"
                       "  rotation 15 0 0\n"
                       "object Orbiter\n"
                       "  scale 0.5 0.5 0.5\n"
                       "  parent Main Camera\n"
                       "  component BoxCollider\n"
                       "  script SampleMover\n"
                       "  field spinSpeed -90\n"
                       "  field target object Main Camera\n"
                       "object Pedestal\n"
                       "  mesh Cube\n"
                       "  color 0.9 0.45 0.2\n"
                       "object Sun\n"
                       "  light directional\n";
    SceneDescription scene;
    ASSERT_EQ(ParseSceneDescription(text, scene), "");
    EXPECT_EQ(scene.companyName, "Korva");
    EXPECT_EQ(scene.productName, "Korva   Sample");
    EXPECT_EQ(scene.resolutionDialog, 2);
    ASSERT_EQ(scene.objects.size(), 4u);

    const SceneObjectDescription& camera = scene.objects[0];
    EXPECT_EQ(camera.name, "Main Camera");
    EXPECT_EQ(camera.line, 6);
    EXPECT_EQ(camera.position, (Vector3f{0.0f, 3.0f, -10.5f}));
    EXPECT_EQ(camera.rotation, (Vector3f{15.0f, 0.0f, 0.0f}));
    EXPECT_EQ(camera.scale, (Vector3f{1.0f, 1.0f, 1.0f})) << "scale defaults to one";

    const SceneObjectDescription& orbiter = scene.objects[1];
    EXPECT_EQ(orbiter.parent, "Main Camera");
    EXPECT_EQ(orbiter.components, (std::vector<std::string>{"BoxCollider"}));
    ASSERT_EQ(orbiter.scripts.size(), 1u);
    const SceneScriptDescription& script = orbiter.scripts[0];
    EXPECT_EQ(script.className, "SampleMover");
    ASSERT_EQ(script.fields.size(), 2u);
    EXPECT_EQ(script.fields[0].name, "spinSpeed");
    EXPECT_EQ(script.fields[0].number, -90.0f);
    EXPECT_EQ(script.fields[0].objectName, "");
    EXPECT_EQ(script.fields[1].name, "target");
    EXPECT_EQ(script.fields[1].objectName, "Main Camera");
    EXPECT_EQ(orbiter.mesh, "");
    EXPECT_FALSE(orbiter.hasColor);

    const SceneObjectDescription& pedestal = scene.objects[2];
    EXPECT_EQ(pedestal.mesh, "Cube");
    EXPECT_TRUE(pedestal.hasColor);
    EXPECT_EQ(pedestal.color, (Vector3f{0.9f, 0.45f, 0.2f}));
    EXPECT_EQ(pedestal.light, "") << "no light unless asked for";

    EXPECT_EQ(scene.objects[3].light, "directional");
}

TEST(SceneDescriptionTest, AMistakeNamesItsLine)
{
    struct Case
    {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"object A\n  position 1 2\n", "line 2: position needs three numbers"},
        {"object A\n  position 1 2 3 4\n", "line 2: position needs three numbers"},
        {"object A\n  scale 1 x 3\n", "line 2: scale needs three numbers"},
        {"object A\n  colour red\n", "line 2: \"colour\" is no property of an object"},
        {"object A\n  color 1 0.5\n", "line 2: color needs three numbers"},
        {"object A\n  mesh\n", "line 2: mesh needs a name"},
        {"object A\n  light\n", "line 2: light needs directional, point or spot"},
        {"object A\n  light sun\n", "line 2: light needs directional, point or spot"},
        {"position 1 2 3\n", "line 1: \"position\" is no setting (objects start with \"object\")"},
        {"object\n", "line 1: object needs a name"},
        {"resolutionDialog 3\n", "line 1: \"resolutionDialog\" is 0, 1 or 2"},
        {"object A\n  field speed 3\n", "line 2: a field belongs to a script line above it"},
        {"object A\n  script S\n  field speed\n", "line 3: a field needs a name and a value"},
        {"object A\n  script S\n  field speed fast\n", "line 3: \"fast\" is neither a number nor \"object NAME\""},
        {"object A\n  script S\n  field target object\n", "line 3: \"object\" is neither a number nor \"object NAME\""},
    };
    for (const Case& c : cases)
    {
        SceneDescription scene;
        EXPECT_EQ(ParseSceneDescription(c.text, scene), c.problem) << c.text;
    }
}
} // namespace
