/*
 * Checks how curves are stored and read back. Written holders are compared with an expected type
 * tree and expected bytes, or sent through a whole serialized file and compared after loading.
 * Stored forms that the curve's own methods would not write are put together by hand with
 * StoredBytes and given to ReadObject, with LogCapture showing what was reported. Read curves are
 * then evaluated, since a list of keys that reads without trouble must also be usable. The last
 * function uses the same hand-made bytes to supply a curve to tests elsewhere.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Animation/AnimationCurveTestSupport.h"
#include "Tests/Runtime/Animation/CurveHolder.h"
#include "Tests/Support/Animation/ParticleCurveFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StoredTypeTree.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr float kInf = std::numeric_limits<float>::infinity();

// The reader is not picked by a flag: kByName is brought about by storing a tree that differs from
// the class.
enum class Reader
{
    kStream,
    kByName
};

// Stores the object alone in a serialized file of either byte order and
// loads it through the player's file manager: the stream reader (swapped
// for a big-endian file), or by field names when the stored tree has one
// more field than the class.
template <class T> ObjectPtr<T> LoadThroughFile(T& written, bool bigEndian, Reader reader)
{
    // The object is written the same way for both byte orders; only the file writer below is told
    // which one the file has.
    Bytes bytes = WriteObjectBytes(written, {});
    TypeTree tree;
    BuildObjectTypeTree(written, tree, kTransferBuildingForFile);
    // The extra field goes into the tree and the bytes together, so the two still describe each
    // other and only the class lacks it.
    if (reader == Reader::kByName)
        AppendLaterIntField(tree, bytes);
    SerializedFileWriter writer(6, bigEndian);
    writer.AddObject(1, T::kClassID, T::kClassID, tree, bytes);
    T* object = ObjectCast<T>(LoadObjectOfBuiltFile(writer.Build(), 1));
    // A fatal ASSERT cannot be used in a function that returns a value, so the caller has to check
    // for null itself.
    EXPECT_NE(object, nullptr);
    return ObjectPtr<T>(object);
}

// The three curves differ in key count, slopes and infinities, so values landing in the wrong
// curve or field would show. The infinite slope out of the key at 0.75 has to survive storing too,
// as it holds the segment up to the key at 2.
ObjectPtr<CurveHolder> MakeFullHolder()
{
    ObjectPtr<CurveHolder> holder = CreateOwnedObject<CurveHolder>();
    holder->SetName("curves");
    holder->floatCurve = MakeCurve({{0.0f, 1.0f, -2.0f, 0.5f}, {0.75f, -3.0f, 1.0f, kInf}, {2.0f, 4.0f, 0.0f, 0.0f}},
                                   kCurveInfinityPingPong, kCurveInfinityRepeat);
    holder->vectorCurve.AddKey({0.0f, Vector3f{1, 2, 3}, Vector3f{0, 1, 0}, Vector3f{0, -1, 0}});
    holder->vectorCurve.AddKey({1.5f, Vector3f{-1, 0.5f, 9}, Vector3f{2, 2, 2}, Vector3f{3, 3, 3}});
    holder->vectorCurve.SetPostInfinity(kCurveInfinityRepeat);
    holder->rotationCurve.AddKey(
        {0.25f, Quaternionf{0, 0, 0, 1}, Quaternionf{0.1f, 0.2f, 0.3f, 0.4f}, Quaternionf{0.5f, 0.6f, 0.7f, 0.8f}});
    holder->rotationCurve.SetPreInfinity(kCurveInfinityPingPong);
    return holder;
}

TEST(AnimationCurveTransfer, TheStoredLayoutIsAVersionTwoSetOfKeyframes)
{
    ObjectPtr<CurveHolder> holder = MakeFullHolder();
    TypeTree tree;
    BuildObjectTypeTree(*holder, tree, kTransferBuildingForFile);
    const struct
    {
        const char* path;
        const char* type;
    } nodes[] = {
        {"m_FloatCurve", "AnimationCurve"},
        {"m_FloatCurve.m_Curve", "set"},
        {"m_FloatCurve.m_Curve.Array.data", "Keyframe"},
        {"m_FloatCurve.m_Curve.Array.data.time", "float"},
        {"m_FloatCurve.m_Curve.Array.data.value", "float"},
        {"m_FloatCurve.m_Curve.Array.data.outSlope", "float"},
        {"m_FloatCurve.m_PreInfinity", "int"},
        {"m_FloatCurve.m_PostInfinity", "int"},
        {"m_VectorCurve.m_Curve.Array.data.inSlope", "Vector3f"},
        {"m_RotationCurve.m_Curve.Array.data.value", "Quaternionf"},
    };
    for (const auto& node : nodes)
    {
        const TypeTree* found = FindTypeTreeNodeByPath(tree, node.path);
        // Stops the test here, as the next line reads through the pointer.
        ASSERT_NE(found, nullptr) << node.path;
        EXPECT_EQ(found->m_Type, node.type) << node.path;
    }
    // These three paths were found by the loop above, so the results can be used without a check
    // for null.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_FloatCurve")->m_Version, 2);
    // Only the lowest bit is compared; the other flags may have any value.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_FloatCurve.m_Curve")->m_MetaFlag & 1u, 1u);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_FloatCurve.m_PostInfinity")->m_MetaFlag & 1u, 1u);
}

// The numbers count upwards through each key, so a swapped or padded field would show at once in
// the bytes.
TEST(AnimationCurveTransfer, KeysAreStoredAsTheyLieInMemory)
{
    ObjectPtr<CurveHolder> holder = CreateOwnedObject<CurveHolder>();
    holder->floatCurve = MakeCurve({{0.5f, 2.0f, 3.0f, 4.0f}}, kCurveInfinityRepeat, kCurveInfinityPingPong);
    holder->vectorCurve.AddKey({1.0f, Vector3f{1, 2, 3}, Vector3f{4, 5, 6}, Vector3f{7, 8, 9}});
    holder->rotationCurve.AddKey({2.0f, Quaternionf{1, 2, 3, 4}, Quaternionf{5, 6, 7, 8}, Quaternionf{9, 10, 11, 12}});

    StoredBytes expected;
    expected.String("");
    // First the key count 1, then time 0.5, value 2 and the slopes 3 and 4, and last the two
    // infinities.
    expected.Int(1).Float(0.5f).Float(2).Float(3).Float(4).Int(1).Int(0);
    // One key at time 1, followed by nine floats: value, slope in and slope out with three
    // components each. A rotation key has twelve.
    expected.Int(1).Float(1);
    for (int i = 1; i <= 9; ++i)
        expected.Float(float(i));
    // The infinities of a curve that was never given any are stored as 2 and 2.
    expected.Int(2).Int(2);
    expected.Int(1).Float(2);
    for (int i = 1; i <= 12; ++i)
        expected.Float(float(i));
    expected.Int(2).Int(2);
    EXPECT_EQ(WriteObject(*holder), expected.Get());
}

TEST(AnimationCurveTransfer, EveryReaderInEitherByteOrderGivesBackTheWrittenCurves)
{
    for (bool bigEndian : {false, true})
    {
        for (Reader reader : {Reader::kStream, Reader::kByName})
        {
            SCOPED_TRACE(testing::Message() << (bigEndian ? "big" : "little") << "-endian, "
                                            << (reader == Reader::kStream ? "stream" : "by name"));
            ObjectPtr<CurveHolder> written = MakeFullHolder();
            // Fills the cache of the written curve, so that the invalid cache expected after
            // reading shows that it is not carried over.
            written->floatCurve.Evaluate(0.5f);
            // Must stand before the load, so that anything reported while reading is caught.
            LogCapture log;
            ObjectPtr<CurveHolder> read = LoadThroughFile(*written, bigEndian, reader);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->floatCurve.GetKeys(), written->floatCurve.GetKeys());
            EXPECT_EQ(read->floatCurve.GetPreInfinity(), kCurveInfinityPingPong);
            EXPECT_EQ(read->floatCurve.GetPostInfinity(), kCurveInfinityRepeat);
            EXPECT_EQ(read->floatCurve.GetCache().start, kInf) << "a read curve starts with an invalid cache";
            EXPECT_EQ(read->vectorCurve.GetKeys(), written->vectorCurve.GetKeys());
            EXPECT_EQ(read->vectorCurve.GetPostInfinity(), kCurveInfinityRepeat);
            EXPECT_EQ(read->rotationCurve.GetKeys(), written->rotationCurve.GetKeys());
            EXPECT_EQ(read->rotationCurve.GetPreInfinity(), kCurveInfinityPingPong);
            // The times reach each part of the curve over 0 .. 2: -1 is mirrored to 1, 0.3 lies in
            // the plain first segment, 1 in the held one, and 2.5 repeats as 0.5.
            for (float time : {-1.0f, 0.3f, 1.0f, 2.5f})
                EXPECT_NEAR(read->floatCurve.Evaluate(time), written->floatCurve.EvaluateClamped(time), 1.0e-5f)
                    << time;
            EXPECT_EQ(log.GetText(), "");
        }
    }
}

// The stored bytes of a holder whose float curve has the given stored form,
// with empty vector and rotation curves.
Bytes HolderBytesWithFloatCurve(const std::function<void(StoredBytes&)>& floatCurve, bool bigEndian)
{
    StoredBytes bytes(bigEndian);
    // The holder's name comes first, here as an empty string.
    bytes.String("");
    floatCurve(bytes);
    // An empty curve is a key count of 0 and its two infinities; once for the vector curve and
    // once for the rotation curve.
    bytes.Int(0).Int(2).Int(2);
    bytes.Int(0).Int(2).Int(2);
    return bytes.Get();
}

// The stream's own refusal, whatever its words.
constexpr const char* kSomeError = "*";

// Counts matches that do not overlap, since the search goes on behind the whole match. The part
// must not be empty: the position would never move on and the loop would not end.
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(AnimationCurveTransfer, HostileKeyListsReadIntoUsableCurves)
{
    const float nan = std::nanf("");
    const struct
    {
        const char* what;
        std::function<void(StoredBytes&)> stored;
        std::vector<float> times;
        // Three meanings: kSomeError asks for any message at all, an empty text for none, and
        // other text must appear exactly once.
        const char* logged;
    } cases[] = {
        {"a negative key count", [](StoredBytes& b) { b.Int(-1).Int(2).Int(2); }, {}, kSomeError},
        {"a key count past the bytes", [](StoredBytes& b) { b.Int(100000000).Int(2).Int(2); }, {}, kSomeError},
        {"times that are not finite",
         [&](StoredBytes& b) {
             // Three of the five keys have a time of NaN or plus or minus infinity and are
             // dropped; the keys at 0 and 1 stay, in order.
             AppendStoredFloatCurve(b, {{nan, 1, 0, 0}, {0, 2, 0, 0}, {kInf, 3, 0, 0}, {1, 4, 0, 0}, {-kInf, 5, 0, 0}},
                                    2, 2);
         },
         {0.0f, 1.0f},
         "An animation curve held 3 keys whose time is not a finite number; they are left out"},
        {"keys out of order",
         [](StoredBytes& b) {
             // Stored as 2, 0, 1 and expected as 0, 1, 2: the keys are put in order of time on
             // reading, without a message.
             AppendStoredFloatCurve(b, {{2, 1, 0, 0}, {0, 2, 0, 0}, {1, 3, 0, 0}}, 2, 2);
         },
         {0.0f, 1.0f, 2.0f},
         ""},
        {"keys of one time",
         [](StoredBytes& b) {
             // Both keys stay, neither merged nor dropped, which leaves a range of length zero to
             // evaluate.
             AppendStoredFloatCurve(b, {{1, 2, 0, 0}, {1, 3, 0, 0}}, 1, 0);
         },
         {1.0f, 1.0f},
         ""},
        {"unknown infinities",
         [](StoredBytes& b) {
             // Numbers that name no infinity are read without a message, and the curve must still
             // give finite values on both sides of its keys.
             AppendStoredFloatCurve(b, {{0, 2, 0, 1}, {1, 3, -1, 0}}, 77, -5);
         },
         {0.0f, 1.0f},
         ""},
    };
    for (const auto& c : cases)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.what << (bigEndian ? ", big-endian" : ""));
            ObjectPtr<CurveHolder> holder = CreateOwnedObject<CurveHolder>();
            LogCapture log;
            ReadObject(*holder, HolderBytesWithFloatCurve(c.stored, bigEndian), bigEndian);
            std::vector<float> times;
            for (const Keyframe<float>& key : holder->floatCurve.GetKeys())
                times.push_back(key.time);
            EXPECT_EQ(times, c.times);
            // A string object, so that the comparison below is of the text and not of two
            // pointers.
            const std::string logged = c.logged;
            if (logged == kSomeError)
            {
                EXPECT_NE(log.GetText(), "");
            }
            else if (logged.empty())
            {
                EXPECT_EQ(log.GetText(), "");
            }
            else
            {
                // One message gives the number of dropped keys; a message for each key would fail
                // here.
                EXPECT_EQ(CountOf(log.GetText(), logged), 1) << log.GetText();
            }
            // The values are not looked at: the calls only have to return, also for a curve that
            // ended up with no keys.
            for (float time : {-1.0e9f, -0.5f, 0.0f, 0.4f, 1.0f, 1.7f, 1.0e9f})
            {
                holder->floatCurve.Evaluate(time);
                holder->floatCurve.EvaluateClamped(time);
            }
            if (!times.empty())
            {
                // 0.5 and the two times well outside the keys cover the inside and both
                // infinities.
                EXPECT_TRUE(std::isfinite(holder->floatCurve.Evaluate(0.5f)));
                EXPECT_TRUE(std::isfinite(holder->floatCurve.Evaluate(7.5f)));
                EXPECT_TRUE(std::isfinite(holder->floatCurve.Evaluate(-7.5f)));
            }
        }
    }
}

TEST(AnimationCurveTransfer, StoredParticleRendererCurvesReadAndEvaluate)
{
    // As a particle renderer stores them, in either byte order.
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        ObjectPtr<ParticleCurveHolder> holder = CreateOwnedObject<ParticleCurveHolder>();
        StoredBytes stored(bigEndian);
        stored.String("");
        const Bytes curves = StoredParticleCurves(bigEndian).Get();
        Bytes bytes = stored.Get();
        // The curves' bytes come from a builder of their own, so they are joined on behind the
        // holder's name.
        bytes.insert(bytes.end(), curves.begin(), curves.end());
        LogCapture log;
        // The number of bytes read must be all of them; a field too many or too few would show
        // here even if the values looked right.
        EXPECT_EQ(ReadObject(*holder, bytes, bigEndian), int(bytes.size()));
        EXPECT_EQ(log.GetText(), "");
        EXPECT_EQ(holder->rotationCurve.GetPostWrapMode(), kWrapModeLoop);
        for (const ParticleCurveSample& sample : ParticleCurveSamples())
        {
            SCOPED_TRACE(sample.age);
            EXPECT_NEAR(holder->heightCurve.Evaluate(sample.age), sample.height, 1.0e-5f);
            EXPECT_NEAR(holder->widthCurve.Evaluate(sample.age), sample.width, 1.0e-5f);
            EXPECT_NEAR(holder->rotationCurve.Evaluate(sample.age), sample.rotation, 1.0e-3f);
        }

        // A copy carries the keys, the cache and both infinities.
        AnimationCurve<float> copy = holder->rotationCurve;
        // The samples above have left the source evaluated, so its cache is what the copy is
        // compared with.
        EXPECT_EQ(copy.GetCache().start, holder->rotationCurve.GetCache().start);
        EXPECT_EQ(copy.GetKeyCount(), 2);
        EXPECT_NEAR(copy.Evaluate(1.25f), 90.0f, 1.0e-3f);
    }
}
} // namespace

// Stands outside the unnamed namespace because the test support header declares it for other
// files.
AnimationCurve<float> CurveOfZeroLengthRange(int32_t infinity)
{
    ObjectPtr<CurveHolder> holder = CreateOwnedObject<CurveHolder>();
    ReadObject(*holder, HolderBytesWithFloatCurve(
                            [&](StoredBytes& b) {
                                AppendStoredFloatCurve(b, {{1, 2, 0, 1}, {1, 3, 1, 0}}, infinity, infinity);
                            },
                            false));
    // Returns a copy, as the holder and the curve in it go away at the end of this function.
    return holder->floatCurve;
}
