/*
 * Stores one text asset in twelve files, six versions in two byte orders each, and returns 1 if
 * one of them could not be written. A new writer per file keeps entries from carrying over.
 */
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdio>
#include <string>

// Writes the fuzzer's seed corpus into the folder named on the command
// line: a small file of every accepted version in both byte orders.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: SerializedFileFuzzSeeds <existing folder>\n");
        return 2;
    }
    GetClassRegistry().RegisterAllClasses();
    TextAsset* text = CreateObject<TextAsset>(0, kCreateObjectUnregistered);
    text->SetName("seed");
    text->SetScript("a text asset\n");
    bool written = true;
    for (int version : {0, 2, 3, 4, 5, 6})
    {
        for (bool swapped : {false, true})
        {
            SerializedFileWriter writer(version, swapped);
            // The same object goes in under two local IDs, giving the file two entries.
            writer.AddEngineObject(1, *text);
            writer.AddEngineObject(2, *text);
            ExternalFileRef reference;
            reference.pathName = "level1";
            reference.extraText = "x";
            reference.guid.data[1] = 7;
            writer.AddExternalRef(reference);
            writer.SetTrailingText("seed");
            const std::string path =
                std::string(argv[1]) + "/version" + std::to_string(version) + (swapped ? "-big" : "-little");
            // WriteFile stands left of the &&, so it runs even after a failure: if version0-little
            // fails, the other eleven are still tried and the result stays false.
            written = writer.WriteFile(path) && written;
        }
    }
    DestroyObject(text);
    return written ? 0 : 1;
}
