/*
 * Checks the reader that turns the text of a scene into a description in memory. Each test hands a
 * whole text to one function, which returns an empty string on success or a single message that
 * starts with the line at fault. Line order carries meaning throughout: settings come first, a
 * property belongs to the object above it, a field to the script above it, and a curve or event to
 * the clip above it. The later tests go through the values of script fields, which have a grammar
 * of their own with quotes, commas, arrays and nested braces.
 */
#include "Tools/SampleGame/SceneDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One text uses many kinds of line at once, so that a property leaking from one object into its
// neighbour shows up. Several checks below therefore look at objects that did not ask for a
// property and expect its default.
TEST(SceneDescriptionTest, SettingsObjectsAndTheirPropertiesAreReadInOrder)
{
    const char* text = "# a comment\n"
                       "company Korva\n"
                       "product Korva   Sample\n"
                       "resolutionDialog 2\n"
                       "audioVolume 0.5\n"
                       "speedOfSound 34330\n"
                       "dopplerFactor 1.5\n"
                       "script Spawned\n"
                       "textresource greetings/hello  Hello,  world \n"
                       "object Main Camera\n"
                       "  position 0 3 -10.5\n"
                       "  rotation 15 0 0\n"
                       "  skybox 0.2 0.4 0.8  0.7 0.8 0.9  0.35 0.3 0.25\n"
                       "object Orbiter\n"
                       "  scale 0.5 0.5 0.5\n"
                       "  parent Main Camera\n"
                       "  component BoxCollider\n"
                       "  script SampleMover\n"
                       "  field spinSpeed float -90\n"
                       "  field target component Transform \"Main Camera\"\n"
                       "object Pedestal\n"
                       "  mesh Cube\n"
                       "  color 0.9 0.45 0.2\n"
                       "  lighting pixel\n"
                       "object Sun\n"
                       "  light directional soft\n"
                       "  joint HingeJoint 0 0.5 0  0 0 1 Main Camera\n"
                       "  joint FixedJoint 0 0 0 1 0 0\n"
                       "  text 0.5 4 KORVA  SAMPLE\n"
                       "  guitext HITS: 0\n"
                       "  guitexture 64 0.2 0.5 0.9\n"
                       "  trail 1.5 0.4 1 0.9 0.2\n"
                       "  sparks 60 0.3 0.95 1\n"
                       "  line 0.05 1 1 1, 0 0 0, 1 2 3, -1 0 0.5\n"
                       "  skin 0.5 2.4 Base Tip\n"
                       "prefab Avatar\n"
                       "  mesh Sphere\n"
                       "  networkview\n";
    SceneDescription scene;
    // Stops the test on a message, as the checks that follow index into lists that a failed parse
    // need not have filled.
    ASSERT_EQ(ParseSceneDescription(text, scene), "");
    EXPECT_EQ(scene.companyName, "Korva");
    // The value is the rest of the line, and the three spaces inside it are kept, not folded into
    // one.
    EXPECT_EQ(scene.productName, "Korva   Sample");
    EXPECT_EQ(scene.resolutionDialog, 2);
    EXPECT_EQ(scene.audioVolume, 0.5f);
    EXPECT_EQ(scene.speedOfSound, 34330.0f);
    EXPECT_EQ(scene.dopplerFactor, 1.5f);
    // The word \"script\" has two meanings by place. Above the first object it lists a class for
    // the whole scene, as here; under an object it attaches the script to that object, as with
    // SampleMover below.
    EXPECT_EQ(scene.scripts, (std::vector<std::string>{"Spawned"}));
    ASSERT_EQ(scene.textResources.size(), 1u);
    EXPECT_EQ(scene.textResources[0].path, "greetings/hello");
    // The spaces after the path and at the end of the line are dropped, while the two between the
    // words stay.
    EXPECT_EQ(scene.textResources[0].text, "Hello,  world");
    ASSERT_EQ(scene.objects.size(), 5u);
    // Covers the first four objects only; the fifth is the prefab with the network view and is
    // checked for the opposite just below.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(scene.objects[i].prefab || scene.objects[i].networkView) << scene.objects[i].name;
    EXPECT_TRUE(scene.objects[4].prefab);
    EXPECT_TRUE(scene.objects[4].networkView);
    EXPECT_EQ(scene.objects[4].mesh, "Sphere");

    const SceneObjectDescription& camera = scene.objects[0];
    EXPECT_EQ(camera.name, "Main Camera");
    EXPECT_EQ(camera.line, 10);
    EXPECT_EQ(camera.position, (Vector3f{0.0f, 3.0f, -10.5f}));
    EXPECT_EQ(camera.rotation, (Vector3f{15.0f, 0.0f, 0.0f}));
    EXPECT_EQ(camera.scale, (Vector3f{1.0f, 1.0f, 1.0f})) << "scale defaults to one";
    EXPECT_TRUE(camera.hasSkybox);
    // The nine numbers are split by position into three colours, from the zenith over the horizon
    // to the ground. The wider gaps in the text are only there for the eye and change nothing.
    EXPECT_EQ(camera.skyZenith, (Vector3f{0.2f, 0.4f, 0.8f}));
    EXPECT_EQ(camera.skyHorizon, (Vector3f{0.7f, 0.8f, 0.9f}));
    EXPECT_EQ(camera.skyGround, (Vector3f{0.35f, 0.3f, 0.25f}));

    const SceneObjectDescription& orbiter = scene.objects[1];
    EXPECT_EQ(orbiter.parent, "Main Camera");
    EXPECT_EQ(orbiter.components, (std::vector<std::string>{"BoxCollider"}));
    ASSERT_EQ(orbiter.scripts.size(), 1u);
    const SceneScriptDescription& script = orbiter.scripts[0];
    EXPECT_EQ(script.className, "SampleMover");
    ASSERT_EQ(script.fields.size(), 2u);
    EXPECT_EQ(script.fields[0].name, "spinSpeed");
    // Numbers of a field are held as a list of doubles whatever the field's kind, so a single
    // float is a list of one.
    EXPECT_EQ(script.fields[0].values[0].numbers, (std::vector<double>{-90.0}));
    EXPECT_EQ(script.fields[1].name, "target");
    EXPECT_EQ(script.fields[1].kind, SceneFieldKind::kComponent);
    EXPECT_EQ(script.fields[1].values[0].className, "Transform");
    // The object's name had to be quoted here because a field takes its values word by word. The
    // parent line above takes the rest of its line instead and so needs no quotes for the same
    // name.
    EXPECT_EQ(script.fields[1].values[0].text, "Main Camera");
    EXPECT_EQ(orbiter.mesh, "");
    EXPECT_FALSE(orbiter.hasColor);
    EXPECT_FALSE(orbiter.hasSkybox);

    const SceneObjectDescription& pedestal = scene.objects[2];
    EXPECT_EQ(pedestal.mesh, "Cube");
    EXPECT_TRUE(pedestal.hasColor);
    EXPECT_EQ(pedestal.color, (Vector3f{0.9f, 0.45f, 0.2f}));
    EXPECT_EQ(pedestal.light, "") << "no light unless asked for";
    EXPECT_TRUE(pedestal.pixelLit);
    EXPECT_FALSE(scene.objects[1].pixelLit);

    EXPECT_EQ(scene.objects[3].light, "directional");
    EXPECT_EQ(scene.objects[3].trailTime, 1.5f);
    // Floats are compared for exact equality here and around it. That holds because the text and
    // the literal must both round to the same nearest float, so a reader that lost precision on
    // the way would fail.
    EXPECT_EQ(scene.objects[3].trailWidth, 0.4f);
    EXPECT_EQ(scene.objects[3].trailColor, (Vector3f{1.0f, 0.9f, 0.2f}));
    EXPECT_EQ(scene.objects[3].sparksRate, 60.0f);
    EXPECT_EQ(scene.objects[3].sparksColor, (Vector3f{0.3f, 0.95f, 1.0f}));
    EXPECT_EQ(scene.objects[3].lineWidth, 0.05f);
    EXPECT_EQ(scene.objects[3].lineColor, (Vector3f{1.0f, 1.0f, 1.0f}));
    // Commas split this line into pieces: the first holds the width and the colour, and each one
    // after it is a point. With three commas in the text, three points are expected.
    EXPECT_EQ(scene.objects[3].linePoints, (std::vector<Vector3f>{{0, 0, 0}, {1, 2, 3}, {-1, 0, 0.5f}}));
    // Size and anchor are taken off the front and what remains is the text, again with its double
    // space kept.
    EXPECT_EQ(scene.objects[3].text, "KORVA  SAMPLE");
    EXPECT_EQ(scene.objects[3].textSize, 0.5f);
    EXPECT_EQ(scene.objects[3].textAnchor, 4);
    EXPECT_EQ(scene.objects[3].guiText, "HITS: 0");
    EXPECT_EQ(scene.objects[3].guiTextureSize, 64);
    EXPECT_EQ(scene.objects[3].guiTextureColor, (Vector3f{0.2f, 0.5f, 0.9f}));
    // The second word of the light line is stored apart from the kind of light, and is empty when
    // the line has just one.
    EXPECT_EQ(scene.objects[3].lightShadows, "soft");
    EXPECT_EQ(scene.objects[2].lightShadows, "") << "no shadows unless asked for";
    const std::vector<SceneJointDescription>& joints = scene.objects[3].joints;
    ASSERT_EQ(joints.size(), 2u);
    EXPECT_EQ(joints[0].className, "HingeJoint");
    EXPECT_EQ(joints[0].anchor, (Vector3f{0.0f, 0.5f, 0.0f}));
    EXPECT_EQ(joints[0].axis, (Vector3f{0.0f, 0.0f, 1.0f}));
    // After the class come six numbers, three for the anchor and three for the axis; whatever
    // follows them is the object's name, spaces included and without quotes.
    EXPECT_EQ(joints[0].connectedObject, "Main Camera");
    EXPECT_EQ(joints[0].line, 27);
    EXPECT_EQ(joints[1].className, "FixedJoint");
    EXPECT_EQ(joints[1].connectedObject, "") << "none: the world";
    EXPECT_EQ(scene.objects[3].skinBones, (std::vector<std::string>{"Base", "Tip"}));
    EXPECT_EQ(scene.objects[3].skinWidth, 0.5f);
    EXPECT_EQ(scene.objects[3].skinLength, 2.4f);
}

// Curves and events go to the latest clip line above them, so Bob gets one of each, and Wave gets
// a curve but no event.
TEST(SceneDescriptionTest, ClipsHoldTheirCurvesAndEvents)
{
    const char* text = "object Platform\n"
                       "  clip Bob loop\n"
                       "  curve . Transform m_LocalPosition.y 0 1.5, 1 2.5, 2 1.5\n"
                       "  event 1 ReachedTop\n"
                       "  clip Wave pingpong\n"
                       "  curve Arm/Hand Light m_Intensity 0 0, 0.5 1\n";
    SceneDescription scene;
    ASSERT_EQ(ParseSceneDescription(text, scene), "");
    // Uses at() where no size was asserted first: a missing element then throws, which the
    // framework reports as a failure, where plain indexing would read past the end.
    const std::vector<SceneClipDescription>& clips = scene.objects.at(0).clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].name, "Bob");
    // The word for the wrap mode is turned into a number: loop gives 2 here and pingpong gives 4
    // for the second clip.
    EXPECT_EQ(clips[0].wrapMode, 2);
    ASSERT_EQ(clips[0].curves.size(), 1u);
    EXPECT_EQ(clips[0].curves[0].path, "") << "\".\" is the object itself";
    EXPECT_EQ(clips[0].curves[0].className, "Transform");
    EXPECT_EQ(clips[0].curves[0].attribute, "m_LocalPosition.y");
    EXPECT_EQ(clips[0].curves[0].keys,
              (std::vector<std::pair<float, float>>{{0.0f, 1.5f}, {1.0f, 2.5f}, {2.0f, 1.5f}}));
    ASSERT_EQ(clips[0].events.size(), 1u);
    EXPECT_EQ(clips[0].events[0].time, 1.0f);
    EXPECT_EQ(clips[0].events[0].functionName, "ReachedTop");
    EXPECT_EQ(clips[1].wrapMode, 4);
    EXPECT_EQ(clips[1].curves.at(0).path, "Arm/Hand");
    EXPECT_TRUE(clips[1].events.empty());
}

// A level line names the level that the objects below it belong to. Objects above the first such
// line are in level 0, which has no name in the list, so the list holds one name fewer than there
// are levels.
TEST(SceneDescriptionTest, LevelLinesStartTheLevelsAfterTheFirst)
{
    SceneDescription scene;
    ASSERT_EQ(ParseSceneDescription("product Levels\n"
                                    "object Menu\n"
                                    "level Cave\n"
                                    "object Rock\n"
                                    "prefab Bat\n"
                                    "level Empty\n"
                                    "level Top\n"
                                    "object Sky\n",
                                    scene),
              "");
    EXPECT_EQ(scene.levels, (std::vector<std::string>{"Cave", "Empty", "Top"}));
    ASSERT_EQ(scene.objects.size(), 4u);
    // Menu comes before any level line and is in 0, Rock and the prefab Bat follow Cave and are in
    // 1, and Sky follows Top and is in 3. Empty takes number 2 though no object is in it, so the
    // numbers must count level lines, not levels that hold something.
    const int levels[] = {0, 1, 1, 3};
    for (size_t i = 0; i < scene.objects.size(); ++i)
        EXPECT_EQ(scene.objects[i].level, levels[i]) << scene.objects[i].name;
}

// Messages are compared whole, so their wording is part of what is tested: a change to a message
// or to a limit in the reader needs the same change here.
TEST(SceneDescriptionTest, AMistakeNamesItsLine)
{
    struct Case
    {
        const char* text;
        const char* problem;
    };
    // Many cases sit just outside a limit, such as a pitch of 19 or 10001 where 20 to 10000 is
    // allowed, or a picture of 8 pixels where 9 is the least. Counts are tried both too small and
    // too large, so that extra numbers are not silently ignored. The values nan and inf are there
    // because they parse as numbers, and nan compares false with both ends of a range: a check
    // that only asks whether a value is below or above would let it through.
    const Case cases[] = {
        {"object A\n  position 1 2\n", "line 2: position needs three numbers"},
        {"object A\n  position 1 2 3 4\n", "line 2: position needs three numbers"},
        {"object A\n  scale 1 x 3\n", "line 2: scale needs three numbers"},
        {"object A\n  colour red\n", "line 2: \"colour\" is no property of an object"},
        {"object A\n  color 1 0.5\n", "line 2: color needs three numbers"},
        {"object A\n  mesh\n", "line 2: mesh needs a name"},
        {"object A\n  light\n", "line 2: light needs directional, point or spot"},
        {"object A\n  skybox 0 0 1 0 1 1 0 1\n", "line 2: skybox needs three colours of three numbers"},
        {"object A\n  skybox 0 0 1 0 1 1 0 1 0 5\n", "line 2: skybox needs three colours of three numbers"},
        {"object A\n  skybox 0 0 1 0 1 1 0 1 x\n", "line 2: skybox needs three colours of three numbers"},
        {"object A\n  light sun\n", "line 2: light needs directional, point or spot"},
        {"object A\n  light spot dark\n", "line 2: a light's shadows are hard or soft"},
        {"object A\n  light spot soft soft\n", "line 2: a light's shadows are hard or soft"},
        {"object A\n  lighting vertex\n", "line 2: lighting needs pixel"},
        {"object A\n  sound 19\n", "line 2: sound needs a pitch of 20 to 10000 hertz"},
        {"object A\n  bounce 10001\n", "line 2: bounce needs a pitch of 20 to 10000 hertz"},
        {"object A\n  bounce high\n", "line 2: bounce needs a pitch of 20 to 10000 hertz"},
        {"object A\n  text 1 9 TITLE\n", "line 2: text needs a size above 0, an anchor of 0 to 8 and the text"},
        {"object A\n  text 0 4 TITLE\n", "line 2: text needs a size above 0, an anchor of 0 to 8 and the text"},
        {"object A\n  text 1 4\n", "line 2: text needs a size above 0, an anchor of 0 to 8 and the text"},
        {"object A\n  guitext\n", "line 2: guitext needs a text"},
        {"object A\n  guitexture 8 1 1 1\n",
         "line 2: guitexture needs a size of 9 to 512 pixels and a colour of three numbers"},
        {"object A\n  guitexture 64 1 1\n",
         "line 2: guitexture needs a size of 9 to 512 pixels and a colour of three numbers"},
        {"object A\n  trail 0 0.4 1 1 1\n",
         "line 2: trail needs 0 to 60 seconds, a width of 0 to 10 and a colour of three numbers"},
        {"object A\n  trail 1 0.4 1 1\n",
         "line 2: trail needs 0 to 60 seconds, a width of 0 to 10 and a colour of three numbers"},
        {"object A\n  sparks 0 1 1 1\n",
         "line 2: sparks needs 0 to 1000 sparks a second and a colour of three numbers"},
        {"object A\n  line 0.1 1 1 1, 0 0 0\n",
         "line 2: line needs a width of 0 to 10 and a colour, then two or more points, split by commas"},
        {"object A\n  line 0.1 1 1 1, 0 0 0, 1 1\n",
         "line 2: line needs a width of 0 to 10 and a colour, then two or more points, split by commas"},
        {"object A\n  line -1 1 1 1, 0 0 0, 1 1 1\n",
         "line 2: line needs a width of 0 to 10 and a colour, then two or more points, split by commas"},
        {"object A\n  skin 0.5 2\n", "line 2: skin needs a width and a length above 0 and the names of its bones"},
        {"object A\n  skin 0 2 Base\n", "line 2: skin needs a width and a length above 0 and the names of its bones"},
        {"position 1 2 3\n", "line 1: \"position\" is no setting (objects start with \"object\" or \"prefab\")"},
        {"prefab\n", "line 1: prefab needs a name"},
        {"object A\n  networkview yes\n", "line 2: networkview takes no value and comes once an object"},
        {"object A\n  networkview\n  networkview\n", "line 3: networkview takes no value and comes once an object"},
        {"object\n", "line 1: object needs a name"},
        {"resolutionDialog 3\n", "line 1: \"resolutionDialog\" is 0, 1 or 2"},
        {"audioVolume 1.5\n", "line 1: \"audioVolume\" is 0 to 1"},
        {"audioVolume nan\n", "line 1: \"audioVolume\" is 0 to 1"},
        {"speedOfSound 0\n", "line 1: \"speedOfSound\" is above 0, up to 100000 units a second"},
        {"speedOfSound inf\n", "line 1: \"speedOfSound\" is above 0, up to 100000 units a second"},
        {"dopplerFactor -1\n", "line 1: \"dopplerFactor\" is 0 to 10"},
        {"dopplerFactor\n", "line 1: \"dopplerFactor\" is 0 to 10"},
        {"object A\n  field speed 3\n", "line 2: a field belongs to a script line above it"},
        {"script\n", "line 1: script needs the name of a class"},
        {"textresource greetings/hello\n", "line 1: textresource needs a path in lower case and a text"},
        {"textresource Greetings/hello Hi\n", "line 1: textresource needs a path in lower case and a text"},
        {"script Two Words\n", "line 1: script needs the name of a class"},
        {"object A\n  clip Bob\n", "line 2: clip needs a name and a wrap mode"},
        {"object A\n  clip Bob sometimes\n",
         "line 2: \"sometimes\" is no wrap mode (default, once, loop, pingpong, clamp)"},
        {"object A\n  curve . Transform m_LocalPosition.y 0 1, 1 2\n",
         "line 2: a curve belongs to a clip line above it"},
        {"object A\n  event 1 Top\n", "line 2: an event belongs to a clip line above it"},
        {"object A\n  clip Bob loop\n  curve . Transform m_LocalPosition.y 0 1\n",
         "line 3: curve needs at least two keys of two numbers each"},
        {"object A\n  clip Bob loop\n  curve . Transform m_LocalPosition.y 0 1, 1\n",
         "line 3: a key needs a time and a value"},
        {"object A\n  clip Bob loop\n  curve . Transform m_LocalPosition.y 1 1, 0 2\n",
         "line 3: key times must increase"},
        {"object A\n  clip Bob loop\n  curve . Transform m_LocalPosition.y 0 1, 1 x\n",
         "line 3: a key needs a time and a value"},
        {"object A\n  clip Bob loop\n  event soon Top\n", "line 3: event needs a time and a method name"},
        {"object A\n  joint HingeJoint 0 1 0 1 0\n",
         "line 2: joint needs a class, an anchor and an axis of three numbers each, and may name an object"},
        {"object A\n  joint HingeJoint 0 1 0 1 x 0 B\n",
         "line 2: joint needs a class, an anchor and an axis of three numbers each, and may name an object"},
        {"object A\nlevel\n", "line 2: level needs a name of letters, digits and underscores"},
        {"object A\nlevel Two Words\n", "line 2: level needs a name of letters, digits and underscores"},
        {"level Cave\nobject A\nlevel Cave\n", "line 3: a second level named Cave"},
        {"level Cave\ncompany Korva\n",
         "line 2: settings come before the first level, and a level starts with \"object\""},
        {"level Cave\n  position 1 2 3\n",
         "line 2: settings come before the first level, and a level starts with \"object\""},
    };
    for (const Case& c : cases)
    {
        // Made anew for each text, so that an object, clip or level from one case cannot give a
        // line in the next something to belong to.
        SceneDescription scene;
        EXPECT_EQ(ParseSceneDescription(c.text, scene), c.problem) << c.text;
    }
}

// The text of one field line of a script, parsed alone.
std::string ParseField(const std::string& field, SceneFieldDescription& out)
{
    SceneDescription scene;
    const std::string problem = ParseSceneDescription("object A\n  script S\n  field " + field + "\n", scene);
    // The output is written only on success. After a message it keeps what the caller had in it,
    // so callers must look at the returned text first.
    if (problem.empty())
        out = scene.objects.at(0).scripts.at(0).fields.at(0);
    return problem;
}

// Each value has the same three parts, its numbers, its text and its class, and a kind fills only
// those it needs. The parts it leaves empty are checked too, so a value stored in the wrong place
// is noticed.
TEST(SceneDescriptionTest, EveryFieldKindIsReadWithItsValues)
{
    struct Case
    {
        const char* text;
        SceneFieldKind kind;
        bool isArray;
        // Each value's numbers, text and class.
        std::vector<std::vector<double>> numbers;
        // Needs one entry for each value, as does the list of classes, even if that entry is
        // empty: the loop at the end indexes both by the number of the value.
        std::vector<std::string> texts;
        std::vector<std::string> classes;
    };
    // The limits of a kind are tried where it has them, such as the lowest int and a mask of
    // 4294967295, which no signed 32-bit int could hold. A float of 0.1 is expected as the nearest
    // float widened to double, while a double keeps 0.1 itself. Quotes shield their content: the #
    // and the comma inside them neither start a comment nor split an array. An empty array has no
    // values at all, but a curve without keys is still one value, with no numbers in it.
    const Case cases[] = {
        {"f int -2147483648", SceneFieldKind::kInt, false, {{-2147483648.0}}, {""}, {""}},
        {"f bool false", SceneFieldKind::kBool, false, {{0}}, {""}, {""}},
        {"f float 0.1", SceneFieldKind::kFloat, false, {{double(0.1f)}}, {""}, {""}},
        {"f double 0.1", SceneFieldKind::kDouble, false, {{0.1}}, {""}, {""}},
        {"f byte 255", SceneFieldKind::kByte, false, {{255}}, {""}, {""}},
        {"f enum -3", SceneFieldKind::kEnum, false, {{-3}}, {""}, {""}},
        {R"(f string "a \"b\"\\ # c")", SceneFieldKind::kString, false, {{}}, {"a \"b\"\\ # c"}, {""}},
        {"f Vector2 1 2", SceneFieldKind::kVector2, false, {{1, 2}}, {""}, {""}},
        {"f Vector3 1 2 3 # a comment", SceneFieldKind::kVector3, false, {{1, 2, 3}}, {""}, {""}},
        {"f Vector4 1 2 3 4", SceneFieldKind::kVector4, false, {{1, 2, 3, 4}}, {""}, {""}},
        {"f Quaternion 0 0 0 1", SceneFieldKind::kQuaternion, false, {{0, 0, 0, 1}}, {""}, {""}},
        {"f Color 1 0.5 0.25 0", SceneFieldKind::kColor, false, {{1, 0.5, 0.25, 0}}, {""}, {""}},
        {"f Rect -1 -2 3 4", SceneFieldKind::kRect, false, {{-1, -2, 3, 4}}, {""}, {""}},
        {"f Matrix4x4 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
         SceneFieldKind::kMatrix4x4,
         false,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
         {""},
         {""}},
        {"f LayerMask 4294967295", SceneFieldKind::kLayerMask, false, {{4294967295.0}}, {""}, {""}},
        {"f object \"Main Camera\"", SceneFieldKind::kGameObject, false, {{}}, {"Main Camera"}, {""}},
        {"f component Light Sun", SceneFieldKind::kComponent, false, {{}}, {"Sun"}, {"Light"}},
        {"f asset \"Crate Material\"", SceneFieldKind::kAsset, false, {{}}, {"Crate Material"}, {""}},
        // A curve is one value holding its keys, four numbers each.
        {"f AnimationCurve 0 1 0 -3, 2 -1 0.5 0",
         SceneFieldKind::kAnimationCurve,
         false,
         {{0, 1, 0, -3, 2, -1, 0.5, 0}},
         {""},
         {""}},
        {"f AnimationCurve", SceneFieldKind::kAnimationCurve, false, {{}}, {""}, {""}},
        {"f int[]", SceneFieldKind::kInt, true, {}, {}, {}},
        {"f bool[] true,false", SceneFieldKind::kBool, true, {{1}, {0}}, {"", ""}, {"", ""}},
        {"f Vector3[] 1 2 3, 4 5 6", SceneFieldKind::kVector3, true, {{1, 2, 3}, {4, 5, 6}}, {"", ""}, {"", ""}},
        {"f string[] \"a,b\", \"\"", SceneFieldKind::kString, true, {{}, {}}, {"a,b", ""}, {"", ""}},
        {"f component[] Transform A, Camera \"B C\"",
         SceneFieldKind::kComponent,
         true,
         {{}, {}},
         {"A", "B C"},
         {"Transform", "Camera"}},
    };
    for (const Case& c : cases)
    {
        SceneFieldDescription field;
        // A message ends the test here, since the field would then hold nothing worth comparing.
        ASSERT_EQ(ParseField(c.text, field), "") << c.text;
        EXPECT_EQ(field.name, "f");
        EXPECT_EQ(field.line, 3);
        EXPECT_EQ(field.kind, c.kind) << c.text;
        EXPECT_EQ(field.isArray, c.isArray) << c.text;
        // The number of values must agree before the loop, which indexes the expected lists by it.
        ASSERT_EQ(field.values.size(), c.numbers.size()) << c.text;
        for (size_t i = 0; i < field.values.size(); ++i)
        {
            EXPECT_EQ(field.values[i].numbers, c.numbers[i]) << c.text;
            EXPECT_EQ(field.values[i].text, c.texts[i]) << c.text;
            EXPECT_EQ(field.values[i].className, c.classes[i]) << c.text;
        }
    }
}

// Values of a class hold a list of fields, each of which may hold further values, so the result is
// a tree that is walked here level by level. A semicolon or the end of a line parts the fields
// inside braces.
TEST(SceneDescriptionTest, ObjectsOfSerializableClassesNestAndValuesMaySpanLines)
{
    const char* text = "object A\n"
                       "  script S\n"
                       "  field bag Bag { count int 2; inner Inner { flags bool[] true } }\n"
                       "  field bags Bag[] {\n"
                       "    count int 1\n"
                       "    # a comment inside\n"
                       "\n"
                       "    names string[] \"x\",\n"
                       "                   \"y\"\n"
                       "  }, { count int 5 }\n"
                       "  field after float 1\n"
                       "  field path Vector3[] 0 0 0,\n"
                       "\n"
                       "                       0 1 0\n";
    SceneDescription scene;
    ASSERT_EQ(ParseSceneDescription(text, scene), "");
    const std::vector<SceneFieldDescription>& fields = scene.objects.at(0).scripts.at(0).fields;
    ASSERT_EQ(fields.size(), 4u);

    const SceneFieldDescription& bag = fields[0];
    EXPECT_EQ(bag.kind, SceneFieldKind::kClass);
    EXPECT_EQ(bag.className, "Bag");
    ASSERT_EQ(bag.values.size(), 1u);
    const std::vector<SceneFieldDescription>& bagFields = bag.values[0].fields;
    ASSERT_EQ(bagFields.size(), 2u);
    EXPECT_EQ(bagFields[0].name, "count");
    EXPECT_EQ(bagFields[0].values[0].numbers, (std::vector<double>{2}));
    EXPECT_EQ(bagFields[1].className, "Inner");
    ASSERT_EQ(bagFields[1].values[0].fields.size(), 1u);
    // The array inside the inner object ends at the closing brace, so it has the one value and
    // does not swallow what follows.
    EXPECT_EQ(bagFields[1].values[0].fields[0].values.size(), 1u);

    const SceneFieldDescription& bags = fields[1];
    EXPECT_TRUE(bags.isArray);
    ASSERT_EQ(bags.values.size(), 2u);
    const std::vector<SceneFieldDescription>& first = bags.values[0].fields;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].name, "names");
    // A field within braces keeps its own line, not that of the field around it. That is what lets
    // an error deep in a long value point to the right place.
    EXPECT_EQ(first[1].line, 8);
    ASSERT_EQ(first[1].values.size(), 2u);
    EXPECT_EQ(first[1].values[1].text, "y");
    EXPECT_EQ(first[1].values[1].line, 9);
    EXPECT_EQ(bags.values[1].fields.at(0).values.at(0).numbers, (std::vector<double>{5}));

    EXPECT_EQ(fields[2].name, "after");
    EXPECT_EQ(fields[2].line, 11);

    // A line that ends in a comma goes on.
    ASSERT_EQ(fields[3].values.size(), 2u);
    EXPECT_EQ(fields[3].values[1].numbers, (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(fields[3].values[1].line, 14);
}

// Objects nested in one another, each one field holding the next; the
// innermost holds a number.
std::string NestedObjects(int depth)
{
    // The field line opens one object even at a depth of 0, so the text has one more level of
    // braces than the depth asked for. A depth of 1 gives \"{ next Node { v int 7 }}\", which is
    // two levels.
    std::string value;
    for (int i = 0; i < depth; ++i)
        value += "{ next Node ";
    value += "{ v int 7 }";
    // Closes only the braces opened in the loop, as the innermost object brings its own.
    value += std::string(size_t(depth), '}');
    return "object A\n  script S\n  field next Node " + value + "\n";
}

// Text a person did not mean, or a program wrote: nesting too deep for the
// reader's stack gets an error that names its line, however deep it goes.
TEST(SceneDescriptionTest, ObjectsNestedTooDeeplyAreRefusedWithTheirLine)
{
    SceneDescription scene;
    // A depth of 99 makes exactly 100 levels, the most that is accepted; the 100 tried further
    // down makes 101 and is the first to be refused. The two together pin the limit from both
    // sides.
    ASSERT_EQ(ParseSceneDescription(NestedObjects(99), scene), "");
    // Points into the scene, which is parsed into again below, so it must not be used after the
    // walk.
    const SceneFieldDescription* field = &scene.objects.at(0).scripts.at(0).fields.at(0);
    // Each step enters the one object of the field and takes its one field. From the outermost
    // \"next\", 100 steps pass through the 100 levels and end at the number.
    for (int depth = 0; depth < 100; ++depth)
        field = &field->values.at(0).fields.at(0);
    EXPECT_EQ(field->name, "v");
    EXPECT_EQ(field->values.at(0).numbers, (std::vector<double>{7}));

    // The first depth is one past the limit. The second is far beyond it and must give the same
    // message, which shows that the reader stops at the limit instead of going down first and
    // counting afterwards.
    for (const int depth : {100, 20000})
    {
        SCOPED_TRACE(depth);
        EXPECT_EQ(ParseSceneDescription(NestedObjects(depth), scene),
                  "line 3: the objects in next nest deeper than 100 levels");
    }
}

// A long array as a program writes it, an element a line: read the same as
// on one line, and in time that grows with the text, not its square (100 000
// lines took minutes when every line looked at all the lines before it).
TEST(SceneDescriptionTest, AValueOfManyLinesReadsAsOnOneLine)
{
    // Large enough that work growing with the square of the lines would be felt as a long wait. No
    // time is measured, so a slow reader would show only in how long the test takes.
    constexpr int kCount = 100000;
    std::string oneLine = "object A\n  script S\n  field values int[] ";
    std::string manyLines = oneLine;
    // Blank lines after a comma leave the value open.
    std::string blankLines = oneLine + "0,";
    for (int i = 0; i < kCount; ++i)
    {
        const std::string number = std::to_string(i);
        oneLine += (i > 0 ? ", " : "") + number;
        // Every element but the last is followed by a comma and a line break. The comma is what
        // keeps the value open; without it the next number would start a line of its own.
        manyLines += number + (i + 1 < kCount ? ",\n" : "\n");
        blankLines += "\n";
    }
    oneLine += "\n";
    // Closes the value after 100000 line breaks with nothing between them, so this text has just
    // two elements, 0 and 1, very far apart.
    blankLines += "1\n";

    std::vector<double> expected;
    for (int i = 0; i < kCount; ++i)
        expected.push_back(i);
    // Holds references to the texts built above and so does not copy them; those strings must
    // outlive the list, as they do here.
    const struct
    {
        const std::string& text;
        int lastLine;
    } cases[] = {{oneLine, 3}, {manyLines, 3 + kCount - 1}};
    for (const auto& c : cases)
    {
        SceneDescription scene;
        ASSERT_EQ(ParseSceneDescription(c.text, scene), "");
        const SceneFieldDescription& field = scene.objects.at(0).scripts.at(0).fields.at(0);
        ASSERT_EQ(field.values.size(), size_t(kCount));
        // Collected first and compared once, so a fault in the reader gives one failure and not
        // one for each of the 100000 elements.
        std::vector<double> numbers;
        for (const SceneFieldValue& value : field.values)
            numbers.push_back(value.numbers.at(0));
        EXPECT_EQ(numbers, expected);
        EXPECT_EQ(field.values.back().line, c.lastLine);
    }

    SceneDescription scene;
    ASSERT_EQ(ParseSceneDescription(blankLines, scene), "");
    const SceneFieldDescription& field = scene.objects.at(0).scripts.at(0).fields.at(0);
    ASSERT_EQ(field.values.size(), 2u);
    EXPECT_EQ(field.values[1].line, 3 + kCount);
}

TEST(SceneDescriptionTest, AFieldThatCannotBeReadNamesItsLine)
{
    struct Case
    {
        const char* field;
        const char* problem;
    };
    // Number kinds are tried one past their range, such as 2147483648 for an int and 256 or -1 for
    // a byte, so a value that does not fit is refused and not wrapped round. Key times must
    // strictly increase: two keys at time 1 are an error. For an unclosed brace the line given is
    // the last one with text, here 4, and not the blank line behind it. A value with something
    // left over names the first word too many, which also catches a missing comma in an array.
    const Case cases[] = {
        {"speed", "line 3: speed needs a kind and a value"},
        {"speed float", "line 3: speed needs 1 number for a float"},
        {"speed float fast", "line 3: \"fast\" is no float value"},
        {"speed float 1 2", "line 3: \"2\" follows the value of speed"},
        {"speed 3", "line 3: \"3\" is no field kind"},
        {"flag bool yes", "line 3: \"yes\" is no bool value"},
        {"flag bool", "line 3: flag needs true or false"},
        {"count int 2147483648", "line 3: \"2147483648\" is no int value"},
        {"count int 1.5", "line 3: \"1.5\" is no int value"},
        {"small byte 256", "line 3: \"256\" is no byte value"},
        {"small byte -1", "line 3: \"-1\" is no byte value"},
        {"mask LayerMask 4294967296", "line 3: \"4294967296\" is no LayerMask value"},
        {"at Vector3 1 2", "line 3: at needs 3 numbers for a Vector3"},
        {"text string bare", "line 3: text needs a string in double quotes"},
        {"text string \"open", "line 3: a string is missing its closing quote"},
        {"target object", "line 3: target needs the name of an object"},
        {"target component Transform", "line 3: target needs the name of an object after the class"},
        {"target component \"Transform\" A", "line 3: target needs a component class and the name of an object"},
        {"look asset", "line 3: look needs the name of an asset"},
        {"list int[] 1 2", "line 3: \"2\" follows the value of list"},
        {"list int[] 1,", "line 3: list needs 1 number for an int"},
        {"list double[] 1", "line 3: the player reads no arrays of double"},
        {"fade AnimationCurve 0 1 0", "line 3: fade needs four numbers for each key: time, value, in and out tangent"},
        {"fade AnimationCurve 0 1 0 0,",
         "line 3: fade needs four numbers for each key: time, value, in and out tangent"},
        {"fade AnimationCurve 0 1 0 0 1", "line 3: \"1\" follows the value of fade"},
        {"fade AnimationCurve 0 1 0 x", "line 3: \"x\" is no number for a key"},
        {"fade AnimationCurve 0 inf 0 0", "line 3: \"inf\" is no number for a key"},
        {"fade AnimationCurve 1 0 0 0, 1 2 0 0", "line 3: the key times of fade must increase"},
        {"fades AnimationCurve[] 0 1 0 0", "line 3: the player reads no arrays of AnimationCurve"},
        {"bag Bag 1", "line 3: bag needs its Bag in braces"},
        {"bag Bag { count int }", "line 3: count needs 1 number for an int"},
        {"bag Bag { count int 1 2 }", "line 3: \"2\" follows the value of count"},
        {"bag Bag {\n count int 1\n flag bool maybe\n }", "line 5: \"maybe\" is no bool value"},
        {"bag Bag {\n count int 1\n", "line 4: the braces of bag are not closed"},
        {"bag Bag { } }", "line 3: \"}\" follows the value of bag"},
        {"1st int 1", "line 3: a field needs a name, a kind and a value"},
    };
    for (const Case& c : cases)
    {
        // Stays empty in each case, as the helper fills it only when there is no message; it is
        // here because the helper needs somewhere to write.
        SceneFieldDescription field;
        EXPECT_EQ(ParseField(c.field, field), c.problem) << c.field;
    }
}
} // namespace
