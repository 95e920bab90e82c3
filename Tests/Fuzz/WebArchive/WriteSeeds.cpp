#include "Tests/Fuzz/SeedFile.h"
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"

#include <cstdio>
#include <string>

namespace
{
std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace

// Writes the fuzzer's seed corpus into the folder named on the command line:
// small archives with one or more levels, with and without an end marker,
// an empty table and a table that lists more than it holds.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: WebArchiveFuzzSeeds <existing folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool written = true;
    for (bool endMarker : {false, true})
    {
        WebArchiveWriter writer;
        writer.GetLzmaOptions().endMarker = endMarker;
        writer.AddFile("level0", Text("the first level's bytes"));
        writer.AddLevelAtFilesSoFar(1);
        writer.AddFile("sharedassets0", Text(std::string(200, 'x') + "shared"));
        writer.AddFile("Folder/file", Text("in a folder"));
        writer.AddLevelAtFilesSoFar(2);
        written = WriteSeed(folder + (endMarker ? "/two-levels-marker" : "/two-levels"), writer.Build()) && written;
    }
    {
        WebArchiveWriter writer;
        writer.AddLevel(1, 0);
        written = WriteSeed(folder + "/empty-table", writer.Build()) && written;
    }
    {
        WebArchiveWriter writer;
        writer.GetLzmaOptions().lc = 0;
        writer.GetLzmaOptions().lp = 2;
        writer.GetLzmaOptions().pb = 0;
        writer.AddFile("a", Text("abcabcabc"));
        writer.AddLevelAtFilesSoFar(1);
        std::vector<uint8_t> payload = writer.BuildPayload();
        // The table claims one more file than it holds.
        payload[3] = 2;
        writer.SetPayload(payload);
        written = WriteSeed(folder + "/short-table", writer.Build()) && written;
    }
    return written ? 0 : 1;
}
