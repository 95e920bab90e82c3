/*
 * Exercises the preferences store through the PlayerPrefs calls a script uses and through
 * PlayerPrefKey, which opens the stored values directly. Most tests run on PlayerPrefsTest, which
 * puts the store in a folder below a temporary root. A change reads back at once in the process
 * that made it, while WritePendingPlayerPrefs brings it to the file, so tests call that before
 * they inspect the file or fork a reader. Forked children play the other processes and report
 * through their exit status or a pipe. The remaining tests cover how file names are encoded and
 * which default folder the environment gives.
 */
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Tests/PlatformDependent/PlayerPrefs/PlayerPrefsFixture.h"
#include "Tests/Support/AllocationProbe.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string ReadFileText(const std::string& path)
{
    std::string text;
    ReadWholeFile(text, path);
    return text;
}

// Runs body in a child process; the child's result is its exit status.
bool RunInChildProcess(bool (*body)())
{
    // The child leaves through _exit, so it neither runs the remaining tests nor the parent's exit
    // handlers. A failed fork gives -1 and counts as failure, as does a child that a signal ended.
    // Expectations that fail inside the child are not recorded in the parent, so body has to
    // return its verdict.
    const pid_t child = fork();
    if (child == 0)
        _exit(body() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PlayerPrefsFileName, NamesBecomeOnePlainFileName)
{
    // Letters are lowered, so "ACME" and "Acme" share a file. Bytes outside letters, digits,
    // space, '_' and '-' become %XX in these cases: "../x" turns into %2E%2E%2Fx. Because a dot
    // inside a name is escaped too, the plain dot between company and product stays unambiguous,
    // and "a.b" with "c" differs from "a" with "b.c".
    const struct
    {
        const char* company;
        const char* product;
        const char* fileName;
    } cases[] = {
        {"Acme", "Game", "acme.game.prefs"},
        {"ACME", "game", "acme.game.prefs"},
        {"Big Co_1-2", "My Game", "big co_1-2.my game.prefs"},
        {"../x", "../../y", "%2E%2E%2Fx.%2E%2E%2F%2E%2E%2Fy.prefs"},
        {"a.b", "c", "a%2Eb.c.prefs"},
        {"a", "b.c", "a.b%2Ec.prefs"},
        {"C:\\x", "100%", "c%3A%5Cx.100%25.prefs"},
        {"caf\xC3\xA9", "", "caf%C3%A9..prefs"},
        {"", "", "..prefs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodePlayerPrefsFileName(c.company, c.product), c.fileName) << c.company << " / " << c.product;
}

TEST(PlayerPrefsFileName, OverlongNamesAreCutAndStayDistinct)
{
    // Escaped in full, 300 slashes would take 900 characters, far over the 200 allowed. Both names
    // share that long company, so simply cutting the end off would drop the product and make them
    // equal. The 90 and 89 letter pair below comes to 90 + 1 + 89 + 6 = 186 characters and has to
    // stay whole.
    const std::string longCompany(300, '/');
    const std::string first = EncodePlayerPrefsFileName(longCompany, "one");
    const std::string second = EncodePlayerPrefsFileName(longCompany, "two");
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second})
    {
        EXPECT_LE(name.size(), 200u);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_TRUE(name.ends_with(".prefs"));
    }
    // A name at the limit is kept whole.
    EXPECT_EQ(EncodePlayerPrefsFileName(std::string(90, 'a'), std::string(89, 'b')),
              std::string(90, 'a') + "." + std::string(89, 'b') + ".prefs");
}

TEST_F(PlayerPrefsTest, NamesFromGameDataNeverLeaveTheStore)
{
    const char* const companies[] = {"../x", "/etc", "..", "a/../../b", ""};
    for (const char* company : companies)
    {
        SetPlayerPrefsLocation(company, "../..", GetStoreFolder());
        ASSERT_TRUE(PlayerPrefs::SetInt("a", 1)) << company;
        EXPECT_EQ(PlayerPrefs::GetInt("a", 0), 1) << company;
    }
    // This single call follows five changes of location, yet the files of all five companies are
    // expected below. Values set for an earlier location must therefore not be lost when the
    // location changes.
    WritePendingPlayerPrefs();
    std::set<std::string> expected;
    for (const char* company : companies)
    {
        const std::string base = GetStoreFolder() + "/" + EncodePlayerPrefsFileName(company, "../..");
        expected.insert(base);
        expected.insert(base + ".lock");
    }
    // The walk starts at the temporary root, not at the store folder, so a file that climbed out
    // through "../.." but stayed below the root shows up as an extra entry. Five distinct names,
    // each with its lock file, make ten entries.
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Root.GetPath()))
        if (!entry.is_directory())
            found.insert(entry.path().string());
    EXPECT_EQ(found, expected);

    for (const char* company : companies)
    {
        SetPlayerPrefsLocation(company, "../..", GetStoreFolder());
        PlayerPrefs::DeleteAll();
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    }
    EXPECT_TRUE(std::filesystem::exists(GetStoreFolder()));
}

TEST_F(PlayerPrefsTest, AStoreThatCannotBeWrittenMakesWritesFail)
{
    // Tests run as root, which ignores permissions: block the folder with a
    // file instead, at the store itself and at one of its parents.
    const std::string blockers[] = {"config/prefs", "config"};
    for (const std::string& blocker : blockers)
    {
        TemporaryFolder root;
        const std::string file = root.WriteFile(blocker, "not a folder");
        SetPlayerPrefsLocation("Acme", "Game", root.GetPath() + "/config/prefs");
        {
            LogCapture log;
            // The failure has to show in the set itself, without waiting for
            // WritePendingPlayerPrefs, so that a script learns of it from the return value.
            EXPECT_FALSE(PlayerPrefs::SetInt("a", 1)) << blocker;
            EXPECT_FALSE(PlayerPrefs::SetString("a", "x")) << blocker;
            EXPECT_TRUE(log.Contains("Could not save player preferences to '" + root.GetPath() + "/config/prefs/"))
                << log.GetText();
        }
        // A refused set must leave nothing pending either: the read gives the default 5, not the 1
        // that was tried.
        EXPECT_EQ(PlayerPrefs::GetInt("a", 5), 5);
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        PlayerPrefs::DeleteAll();
        // Neither the failed sets nor DeleteAll may replace or remove the file that stands in the
        // way.
        EXPECT_EQ(ReadFileText(file), "not a folder");
    }
}

// A file that does not parse is reported once, in one line naming it, and
// kept aside as "<file>.corrupt" (replacing an older one); the game goes on
// with a fresh store, whether a read or a write met the file first.
TEST_F(PlayerPrefsTest, ACorruptFileIsReportedOnceAndKeptAsideForAFreshStore)
{
    // The length is given because the text contains zero bytes: without it the string would end
    // after 11 bytes, at the first zero, instead of holding 18.
    const std::string garbage("KorvaPrefs\x01\0\0\0\xFF\xFF\xFF\x7F", 18);
    const struct
    {
        const char* what;
        bool firstIsWrite;
    } cases[] = {{"a read meets it first", false}, {"a write meets it first", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a valid file that the store itself wrote. The garbage then
        // replaces its content, so values known from the valid file must not be served any more:
        // "a" was 1 and has to read as the default 9.
        PlayerPrefs::DeleteAll();
        ASSERT_TRUE(PlayerPrefs::SetInt("a", 1));
        ASSERT_TRUE(WritePendingPlayerPrefs());
        const std::string path = GetPlayerPrefsFilePath();
        const std::string aside = path + ".corrupt";
        {
            TemporaryFolder scratch;
            std::filesystem::copy_file(scratch.WriteFile("x", garbage), path,
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(scratch.WriteFile("y", "an older corrupt file"), aside,
                                       std::filesystem::copy_options::overwrite_existing);
        }

        LogCapture log;
        if (c.firstIsWrite)
        {
            EXPECT_TRUE(PlayerPrefs::SetInt("b", 2));
            EXPECT_EQ(PlayerPrefs::GetInt("b", 0), 2);
        }
        else
        {
            EXPECT_EQ(PlayerPrefs::GetInt("a", 9), 9);
            EXPECT_TRUE(PlayerPrefs::SetInt("b", 2));
        }
        // A start reads and writes many values; none reports the file again.
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_EQ(PlayerPrefs::GetInt("a", 9), 9);
            EXPECT_FALSE(PlayerPrefs::HasKey("c"));
            EXPECT_TRUE(PlayerPrefs::SetString("c" + std::to_string(i), "x"));
        }
        EXPECT_EQ(PlayerPrefs::GetInt("b", 0), 2);

        const std::string text = log.GetText();
        // The report may use the word more than once in its line, as the name of the file kept
        // aside contains it too. The second search therefore starts at the line's end, and only a
        // further line with the word counts as a second report.
        const size_t first = text.find("corrupt");
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find("corrupt", text.find('\n', first)), std::string::npos) << "reported once:\n" << text;
        EXPECT_TRUE(log.Contains("Player preferences file '" + path + "' is corrupt (")) << text;
        EXPECT_TRUE(log.Contains("'" + aside + "'")) << text;
        // The older aside file planted above had other content, so equal bytes show that it was
        // replaced by the file just found corrupt.
        EXPECT_EQ(ReadFileText(aside), garbage);
    }
}

// A named pipe in the store file's place: reads and writes are refused at
// once with the reason instead of waiting for a writer to the pipe.
TEST_F(PlayerPrefsTest, APipeInPlaceOfTheStoreIsRefusedWithoutWaiting)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("a", 1));
    ASSERT_TRUE(WritePendingPlayerPrefs());
    const std::string path = GetPlayerPrefsFilePath();
    // mkfifo fails when the path exists, so the regular file has to go first. Opening a pipe for
    // reading normally blocks until a writer comes; here none does, and a store that simply opened
    // the path would hang the test.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("a", 7), 7);
    EXPECT_FALSE(PlayerPrefs::SetInt("a", 2));
    EXPECT_TRUE(log.Contains("'" + path + "': it is not a regular file")) << log.GetText();
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

// A writer killed between making its temporary file and renaming it leaves
// the file behind; the next write removes every such file of this store and
// nothing else.
TEST_F(PlayerPrefsTest, TheNextWriteRemovesTemporaryFilesThatKilledWritersLeft)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("a", 1));
    ASSERT_TRUE(WritePendingPlayerPrefs());
    const std::string path = GetPlayerPrefsFilePath();
    const std::string folder = GetStoreFolder();
    // The part after the store folder and its slash, which is the bare file name that temporary
    // files are derived from.
    const std::string name = path.substr(folder.size() + 1);
    // The names to be removed are the store's file name, ".writing-" and exactly six characters.
    // Each of the others misses that in some way: no ".writing-", five characters ("short"), eight
    // ("toolong1"), or another store's file name in front. A looser match would delete files that
    // belong to someone else.
    const std::vector<std::string> stale = {name + ".writing-a1B2c3", name + ".writing-ZZZZZZ"};
    const std::vector<std::string> others = {name + ".a1B2c3",
                                             name + ".backup",
                                             name + ".writing-short",
                                             name + ".writing-toolong1",
                                             "other.prefs.writing-a1B2c3",
                                             "notes.txt"};
    for (const std::string& file : stale)
        m_Root.WriteFile("config/prefs/" + file, "left by a killed writer");
    for (const std::string& file : others)
        m_Root.WriteFile("config/prefs/" + file, "not ours");

    ASSERT_TRUE(PlayerPrefs::SetInt("b", 2));
    ASSERT_TRUE(WritePendingPlayerPrefs());
    for (const std::string& file : stale)
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + file)) << file;
    for (const std::string& file : others)
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + file)) << file;
    EXPECT_EQ(PlayerPrefs::GetInt("a", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("b", 0), 2);
}

// A settings menu or a high-score list sets many values in one frame: they
// read back at once, and the store is written once, when the frame ends.
// Each write replaces the file by a rename, so an untouched file is one that
// was not written.
TEST_F(PlayerPrefsTest, AFramesManySetsCostOneWriteOfTheStore)
{
    ASSERT_TRUE(PlayerPrefs::SetString("big", std::string(1 << 20, 'b')));
    ASSERT_TRUE(WritePendingPlayerPrefs());
    const std::string path = GetPlayerPrefsFilePath();
    struct stat before = {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::string bytesBefore = ReadFileText(path);

    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_TRUE(PlayerPrefs::SetInt("score" + std::to_string(i), i));
        ASSERT_TRUE(PlayerPrefs::SetFloat("volume", float(i) / 1000.0f));
    }
    PlayerPrefs::DeleteKey("score7");
    EXPECT_EQ(PlayerPrefs::GetInt("score999", -1), 999);
    EXPECT_FALSE(PlayerPrefs::HasKey("score7"));
    EXPECT_EQ(PlayerPrefs::GetString("big", "").size(), size_t(1 << 20));
    struct stat during = {};
    ASSERT_EQ(stat(path.c_str(), &during), 0);
    // The inode would change if the file had been replaced by a rename, and the bytes would change
    // if it had been written in place. Together they show that the thousand sets left the file
    // alone.
    EXPECT_EQ(during.st_ino, before.st_ino);
    EXPECT_EQ(ReadFileText(path), bytesBefore);

    ASSERT_TRUE(WritePendingPlayerPrefs());
    struct stat after = {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    const PlayerPrefKey key(PlayerPrefKey::kReadAccess);
    ASSERT_TRUE(key.IsOpen());
    // The thousand scores without the deleted score7 are 999, and "volume", set a thousand times
    // but kept once, and "big" bring the count to 1001.
    EXPECT_EQ(key.GetValues().GetValues().size(), 1000u + 1u);
    EXPECT_EQ(key.GetValues().Find("score7"), nullptr);
    ASSERT_NE(key.GetValues().Find("score999"), nullptr);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.0f), 0.999f);
    // Nothing left to write.
    ASSERT_TRUE(WritePendingPlayerPrefs());
    struct stat idle = {};
    ASSERT_EQ(stat(path.c_str(), &idle), 0);
    EXPECT_EQ(idle.st_ino, after.st_ino);
}

// A game killed (SIGKILL) while it writes a frame's values each frame leaves
// a store that parses and holds one frame's values whole: the last frame
// written or a later one. The game's process tells the test after each frame
// it wrote; the test kills it after a chosen number of frames, wherever the
// next write has got to.
TEST_F(PlayerPrefsTest, AGameKilledWhileItWritesLeavesTheValuesOfOneWholeFrame)
{
    // The letter follows the frame, so a payload left from a neighbouring frame is noticed: frame
    // 1 gives 'b', frame 2 gives 'c', and frame 27 gives 'b' again.
    const auto payloadOf = [](int frame) { return std::string(200000, char('a' + frame % 26)); };
    for (const int framesBeforeKill : {0, 1, 2, 5, 20})
    {
        SCOPED_TRACE(framesBeforeKill);
        // Clears what the previous round's game left, so that the frame number found later comes
        // from this round.
        PlayerPrefs::DeleteAll();
        ASSERT_TRUE(WritePendingPlayerPrefs());
        int toldWritten[2];
        ASSERT_EQ(pipe(toldWritten), 0);
        const pid_t game = fork();
        ASSERT_GE(game, 0);
        if (game == 0)
        {
            close(toldWritten[0]);
            for (int frame = 1; frame < 100000; ++frame)
            {
                PlayerPrefs::SetInt("frame", frame);
                PlayerPrefs::SetString("payload", payloadOf(frame));
                PlayerPrefs::SetInt("check", frame);
                if (!WritePendingPlayerPrefs())
                    _exit(1);
                const char written = 1;
                if (write(toldWritten[1], &written, 1) != 1)
                    _exit(1);
            }
            _exit(0);
        }
        // With the parent's copy of the write end closed, the game holds the only one. If the game
        // dies early, the read below returns 0 and fails the test; with the copy open it would
        // wait forever.
        close(toldWritten[1]);
        // Each byte is sent after a write of the store has succeeded, so once this loop ends at
        // least framesBeforeKill frames are in the file. The game does not wait for the test and
        // may be further ahead, which is why the frame is checked with "at least".
        for (int frame = 0; frame < framesBeforeKill; ++frame)
        {
            char written = 0;
            ASSERT_EQ(read(toldWritten[0], &written, 1), 1);
        }
        kill(game, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(game, &status, 0), game);
        close(toldWritten[0]);
        // The game must have died from the signal. Had it left by itself, for example with status
        // 1 after a failed write, the round would show nothing about being killed.
        ASSERT_TRUE(WIFSIGNALED(status));

        // The capture has to exist before the key opens the file, or a report about a corrupt
        // store would be missed.
        LogCapture log;
        const PlayerPrefKey key(PlayerPrefKey::kReadAccess);
        EXPECT_EQ(log.GetText(), "") << "the store parses";
        EXPECT_FALSE(std::filesystem::exists(GetPlayerPrefsFilePath() + ".corrupt"));
        const int frame = PlayerPrefs::GetInt("frame", 0);
        EXPECT_GE(frame, framesBeforeKill);
        // "frame" is set first and "check" last in each frame, so a store mixing two frames would
        // show different numbers here. With frame 0 nothing was stored before the kill, and the
        // store must be missing or empty.
        EXPECT_EQ(PlayerPrefs::GetInt("check", 0), frame);
        if (frame > 0)
            EXPECT_EQ(PlayerPrefs::GetString("payload", ""), payloadOf(frame));
        else
            EXPECT_FALSE(key.IsOpen() && !key.GetValues().GetValues().empty());
    }
}

TEST_F(PlayerPrefsTest, ValuesOfOtherKindsAreReadByTheirSize)
{
    // As another program may have stored them.
    {
        // The values go in through the key because PlayerPrefs itself offers no way to store such
        // kinds. The block closes the key before the reads below.
        PlayerPrefKey key(PlayerPrefKey::kWriteAccess);
        ASSERT_TRUE(key.IsOpen());
        PrefValues& values = key.GetValues();
        values.Set("binary4", kPrefValueBinary, std::string("\x01\x02\x03\x04", 4));
        values.Set("binary3", kPrefValueBinary, "abc");
        values.Set("shortDWORD", kPrefValueDWORD, "ab");
        values.Set("unknownKind", 7, "1234");
        values.Set("unterminated", kPrefValueString, "no end");
        values.Set("emptyString", kPrefValueString, "");
        ASSERT_TRUE(key.Save());
    }
    // Four bytes of binary data are read as a little-endian integer: 01 02 03 04 gives 0x04030201.
    // Data of another length or an unknown kind gives the caller's default. A string without a
    // terminator is read to its end, while one with no bytes at all gives the default, although
    // HasKey still finds it.
    EXPECT_EQ(PlayerPrefs::GetInt("binary4", 0), 0x04030201);
    EXPECT_EQ(PlayerPrefs::GetInt("binary3", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("shortDWORD", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("unknownKind", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("unknownKind", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetString("unterminated", "d"), "no end");
    EXPECT_EQ(PlayerPrefs::GetString("emptyString", "d"), "d");
    for (const char* name : {"binary4", "binary3", "shortDWORD", "unknownKind", "unterminated", "emptyString"})
        EXPECT_TRUE(PlayerPrefs::HasKey(name)) << name;

    // Our own writes keep what we do not understand.
    ASSERT_TRUE(PlayerPrefs::SetInt("ours", 1));
    const PlayerPrefKey key(PlayerPrefKey::kReadAccess);
    ASSERT_TRUE(key.IsOpen());
    ASSERT_NE(key.GetValues().Find("unknownKind"), nullptr);
    EXPECT_EQ(key.GetValues().Find("unknownKind")->type, 7u);
    EXPECT_EQ(key.GetValues().Find("unknownKind")->data, "1234");
}

TEST_F(PlayerPrefsTest, TwoProcessesSeeEachOthersWrites)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("fromParent", 1));
    // Written before the fork, because the child gets a copy of the parent's memory. A value still
    // pending there would be found without the file, and the child's read would say nothing about
    // sharing between processes.
    ASSERT_TRUE(WritePendingPlayerPrefs());
    const bool childSawAndWrote = RunInChildProcess(
        []
        {
            return PlayerPrefs::GetInt("fromParent", 0) == 1 && PlayerPrefs::SetString("fromChild", "hello") &&
                   WritePendingPlayerPrefs();
        });
    EXPECT_TRUE(childSawAndWrote);
    // The parent made no change itself since its write, so it has to notice that the file is no
    // longer the one it knew.
    EXPECT_EQ(PlayerPrefs::GetString("fromChild", ""), "hello");
}

// A game reads its values over and over; whatever changed the file between
// two reads shows on the second: another process's write, another file
// copied over it in place, its removal.
TEST_F(PlayerPrefsTest, EachReadSeesTheFileAsItIsThen)
{
    const struct
    {
        const char* what;
        void (*change)(const std::string& path);
        // The score a read gives after the change; -1 is also the default passed to GetInt and so
        // stands for an absent value.
        int score;
    } cases[] = {
        {"another process writes",
         [](const std::string&) {
             ASSERT_TRUE(
                 RunInChildProcess([] { return PlayerPrefs::SetInt("score", 2) && WritePendingPlayerPrefs(); }));
         },
         2},
        {"another file is copied over it in place",
         [](const std::string& path)
         {
             PrefValues values;
             values.Set("score", kPrefValueDWORD, std::string("\x03\0\0\0", 4));
             values.Set("bonus", kPrefValueDWORD, std::string("\x01\0\0\0", 4));
             const std::string bytes = values.Serialize();
             // Truncating and writing keeps the same inode, unlike the store's own rename, so a
             // check of the inode alone would miss this change. The score's bytes 03 00 00 00 are
             // the 3 expected below.
             std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
         },
         3},
        {"it is removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerPrefs::DeleteAll();
        ASSERT_TRUE(PlayerPrefs::SetInt("score", 1));
        ASSERT_TRUE(WritePendingPlayerPrefs());
        // Reading before the change lets the store remember the value. If it trusted that memory
        // afterwards, the next read would give 1 and the test would fail.
        ASSERT_EQ(PlayerPrefs::GetInt("score", -1), 1);
        c.change(GetPlayerPrefsFilePath());
        EXPECT_EQ(PlayerPrefs::GetInt("score", -1), c.score);
        EXPECT_EQ(PlayerPrefs::HasKey("score"), c.score != -1);
    }
}

// A table kept one value a key (a tile map, a list of scores) is read key by
// key, often every frame: reading the whole file again for each key made
// one pass over a 128 x 128 map take seconds. While the file is unchanged a
// read parses nothing, which shows in what it allocates: a parse of this
// file allocates for each of its values.
TEST_F(PlayerPrefsTest, ReadingATableOfAnUnchangedFileParsesItOnce)
{
    if (!AllocationProbe::IsAvailable())
        GTEST_SKIP() << "allocations are watched through the address sanitizer's hooks";
    constexpr int kKeys = 300;
    std::vector<std::string> names;
    for (int i = 0; i < kKeys; ++i)
        names.push_back("tile_" + std::to_string(i));
    for (int i = 0; i < kKeys; ++i)
        ASSERT_TRUE(PlayerPrefs::SetInt(names[size_t(i)], i));
    ASSERT_TRUE(WritePendingPlayerPrefs());
    // This read comes before the probe starts, so the one parse of the newly written file is not
    // counted.
    ASSERT_EQ(PlayerPrefs::GetInt(names.back(), -1), kKeys - 1);

    AllocationProbe probe;
    // Mismatches are only counted in the loop and checked after Stop, which keeps assertions out
    // of the measured stretch.
    int wrong = 0;
    probe.Start();
    for (int i = 0; i < kKeys; ++i)
        wrong += PlayerPrefs::GetInt(names[size_t(i)], -1) != i ? 1 : 0;
    probe.Stop();

    EXPECT_EQ(wrong, 0);
    // Allocations the probe could not record are added, so they cannot hide a parse. The limit is
    // 10 for each of 300 reads, 3000 in all; parsing at each read would cost at least 300 × 300 =
    // 90000.
    const size_t allocations = probe.GetAllocationsOutside({}).size() + probe.GetUnrecordedCount();
    EXPECT_LT(allocations, size_t(10 * kKeys)) << "reading " << kKeys << " values";
}

TEST_F(PlayerPrefsTest, ConcurrentWritersLoseNoValues)
{
    constexpr int kWritesPerProcess = 25;
    pid_t children[2];
    for (int child = 0; child < 2; ++child)
    {
        // The children and the parent write the same file at the same time, each under a name
        // prefix of its own. A writer that replaced the file with an older view of it would drop
        // values the others had just stored.
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0)
        {
            // A frame a value.
            bool ok = true;
            // The earlier result stands last in the chain, so the set and the write are still
            // tried after a failure, and one failure keeps ok false to the end.
            for (int i = 0; i < kWritesPerProcess; ++i)
                ok = PlayerPrefs::SetInt("child" + std::to_string(child) + "_" + std::to_string(i), i) &&
                     WritePendingPlayerPrefs() && ok;
            _exit(ok ? 0 : 1);
        }
    }
    for (int i = 0; i < kWritesPerProcess; ++i)
    {
        ASSERT_TRUE(PlayerPrefs::SetInt("parent_" + std::to_string(i), i));
        ASSERT_TRUE(WritePendingPlayerPrefs());
    }
    for (const pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Checked only after both children have ended. Three prefixes with 25 values each make 75
    // values that must have survived.
    for (const std::string prefix : {"child0_", "child1_", "parent_"})
        for (int i = 0; i < kWritesPerProcess; ++i)
            EXPECT_EQ(PlayerPrefs::GetInt(prefix + std::to_string(i), -1), i) << prefix << i;
}

TEST_F(PlayerPrefsTest, RelativeStoreFoldersAreRefused)
{
    const std::string before = GetPlayerPrefsFilePath();
    for (const char* folder : {"relative/prefs", ""})
    {
        LogCapture log;
        SetPlayerPrefsLocation("Other", "Game", folder);
        EXPECT_TRUE(log.Contains("Player preferences need an absolute store folder")) << log.GetText();
        // The whole call is refused, not just its folder: the path must not take up the company
        // "Other" either.
        EXPECT_EQ(GetPlayerPrefsFilePath(), before);
    }
}

// Keeps the two environment variables the default folder depends on and puts them back after the
// test, as they belong to the whole process and later tests would otherwise see the values set
// here.
class DefaultFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
            if (const char* value = getenv(name))
                m_Saved.emplace_back(name, value);
            else
                m_Saved.emplace_back(name, std::nullopt);
    }
    void TearDown() override
    {
        // A variable that was not set is remembered as nullopt and unset again; restoring it as an
        // empty string would be a different state.
        for (const auto& [name, value] : m_Saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

TEST_F(DefaultFolderTest, ConfigHomeElseHomeConfig)
{
    // An absolute XDG_CONFIG_HOME wins. When it is unset, empty or relative, HOME with "/.config"
    // takes its place, and when HOME is missing or relative too, the result is an empty string,
    // which SetPlayerPrefsLocation refuses as a folder.
    const struct
    {
        const char* configHome;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/korva/PlayerPrefs"},
        {nullptr, "/home/u", "/home/u/.config/korva/PlayerPrefs"},
        {"relative", "/home/u", "/home/u/.config/korva/PlayerPrefs"},
        {"", "/home/u", "/home/u/.config/korva/PlayerPrefs"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases)
    {
        // A null entry has to unset the variable, since an earlier row may have set it: the second
        // row would otherwise still see "/cfg".
        c.configHome ? setenv("XDG_CONFIG_HOME", c.configHome, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(GetDefaultPlayerPrefsFolder(), c.folder)
            << (c.configHome ? c.configHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}
} // namespace
