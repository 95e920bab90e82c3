/*
 * Writes small PCM clips into serialized files in memory, loads them again and checks which
 * format, frequency and sample bytes come out. Every test takes the type tree and the object bytes
 * from one clip, alters one of the two by hand and hands both to LoadStoredClip. Tree and bytes
 * have to stay in step, because the tree tells the reader where each field lies.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Audio/AudioFixture.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The clip stored alone in a file of either byte order under tree, and read
// back as a load reads it.
ObjectPtr<AudioClip> LoadStoredClip(const TypeTree& tree, const std::vector<uint8_t>& bytes, bool bigEndian)
{
    SerializedFileWriter writer(6, bigEndian);
    writer.AddObject(1, AudioClip::kClassID, AudioClip::kClassID, tree, bytes);
    const std::vector<uint8_t> file = writer.Build();
    // Declared after file, so it is destroyed first: the bytes it was opened on by pointer outlive
    // it.
    SerializedFile serialized;
    EXPECT_TRUE(serialized.OpenFromMemory("stored", file.data(), static_cast<int>(file.size()), 0));
    Object* object = serialized.ReadStoredObject(1, 0, kCreateObjectUnregistered);
    // Callers assert on the result before using it, so a failed read ends the test instead of
    // crashing it.
    if (object == nullptr)
        return nullptr;
    object->CheckConsistency();
    return ObjectPtr<AudioClip>(ObjectCast<AudioClip>(object));
}

ObjectPtr<AudioClip> MakePCMClip(AudioClip::Format format, const std::vector<uint8_t>& data)
{
    ObjectPtr<AudioClip> clip(CreateObject<AudioClip>(0, kCreateObjectUnregistered));
    EXPECT_TRUE(clip->InitFromPCM(format, 8000, data.data(), data.size()));
    return clip;
}

// One stored format, and whether a big-endian file hands its samples over with their two bytes
// exchanged.
struct SwapCase
{
    AudioClip::Format format;
    bool samplesSwapped;
};

class AudioClipSwapTest : public ::testing::TestWithParam<SwapCase>
{
};

// 16-bit samples of a big-endian file arrive reversed; bytes and Ogg data
// keep their order.
TEST_P(AudioClipSwapTest, OnlySixteenBitSamplesAreSwapped)
{
    // Eight bytes hold whole frames in each PCM format, down to two frames of 16-bit stereo, and
    // as no value repeats, any exchange shows.
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    ObjectPtr<AudioClip> written = MakePCMClip(AudioClip::kFormatMono8, data);
    // The format decides the swap; set it as stored.
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    std::vector<uint8_t> bytes = WriteObjectBytes(*written, {});
    // The same bytes go into both files. The frequency must read 8000 from either, so the byte
    // order may show in the samples alone.
    for (const bool bigEndian : {false, true})
    {
        // m_Format follows the name string: 4 bytes of length, "" padded.
        bytes[4] = uint8_t(GetParam().format);
        ObjectPtr<AudioClip> read = LoadStoredClip(tree, bytes, bigEndian);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetFormat(), GetParam().format);
        EXPECT_EQ(read->GetFrequency(), 8000);
        const std::vector<uint8_t> swapped = {2, 1, 4, 3, 6, 5, 8, 7};
        EXPECT_EQ(read->GetAudioData(), bigEndian && GetParam().samplesSwapped ? swapped : data)
            << (bigEndian ? "big-endian" : "little-endian");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioClipSwapTest,
                         ::testing::Values(SwapCase{AudioClip::kFormatMono8, false},
                                           SwapCase{AudioClip::kFormatMono16, true},
                                           SwapCase{AudioClip::kFormatStereo8, false},
                                           SwapCase{AudioClip::kFormatStereo16, true},
                                           SwapCase{AudioClip::kFormatOggVorbis, false}));

TEST(AudioClipFile, AnOlderClipKeepsItsFrequencyUnderItsFirstName)
{
    ObjectPtr<AudioClip> written = MakePCMClip(AudioClip::kFormatMono16, {1, 2, 3, 4});
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    // Makes the tree look like an older one. The object bytes stay as they are, since a new name
    // moves no field.
    tree.m_Version = 1;
    bool renamed = false;
    for (TypeTree& field : tree.m_Children)
    {
        if (field.m_Name == "m_Frequency")
        {
            field.m_Name = "m_Freq";
            renamed = true;
        }
    }
    // Without a renamed field the clip would load under the current name, and the test would pass
    // without trying the old one.
    ASSERT_TRUE(renamed);
    ObjectPtr<AudioClip> read = LoadStoredClip(tree, WriteObjectBytes(*written, {}), false);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFrequency(), 8000);
    EXPECT_EQ(read->GetAudioData(), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(AudioClipFile, AFormatOutsideTheTableBecomesNone)
{
    ObjectPtr<AudioClip> written = MakePCMClip(AudioClip::kFormatMono8, {1, 2});
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    std::vector<uint8_t> bytes = WriteObjectBytes(*written, {});
    // The first byte of m_Format, behind the four length bytes of the empty name.
    bytes[4] = 9;
    ObjectPtr<AudioClip> read = LoadStoredClip(tree, bytes, false);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFormat(), AudioClip::kFormatNone);
    EXPECT_EQ(read->GetALFormat(), 0);
}
} // namespace
