#pragma once

#include <cstddef>
#include <cstdint>

// What a crash report needs to know about the dying process's memory, each
// safe inside a signal handler: reads that cannot fault, the mappings of
// /proc/self/maps, and symbol names from the mapped files themselves.

// Copies up to `size` bytes from `address` of this process; answers how many
// could be read (0 for an unmapped address). Never faults.
size_t ReadMemorySafely(uintptr_t address, void* output, size_t size);

// One line of /proc/self/maps. The path points into the reader's buffer and
// lives until the next line is read.
struct MemoryMapping
{
    uintptr_t begin = 0;
    uintptr_t end = 0;
    uint64_t fileOffset = 0;
    bool readable = false;
    bool executable = false;
    const char* path = "";
};

// Reads /proc/self/maps line by line through a fixed buffer.
class MemoryMapReader
{
public:
    MemoryMapReader();
    ~MemoryMapReader();
    MemoryMapReader(const MemoryMapReader&) = delete;
    MemoryMapReader& operator=(const MemoryMapReader&) = delete;

    bool IsOpen() const { return m_Descriptor >= 0; }
    // False at the end, or when the file could not be opened.
    bool Next(MemoryMapping& mapping);

private:
    bool ReadLine();

    int m_Descriptor;
    size_t m_Fill = 0;
    size_t m_LineLength = 0;
    bool m_AtEnd = false;
    // Small: the reporter may run on a signal stack of a few pages.
    char m_Buffer[2048];
    char m_Line[2048];
};

// The mapped file holding an address: its path, where its lowest mapping
// begins and where its highest one ends.
struct MappedModule
{
    char path[4097] = "";
    uintptr_t base = 0;
    uintptr_t end = 0;
};
bool FindModuleOfAddress(uintptr_t address, MappedModule& module);

// Notes where the process's environment strings begin (at the top of the
// main thread's stack), so stack copies in a report stop below them. Called
// when the reporter is installed, outside any handler.
void NoteEnvironmentStart();
// Where a report's copy of the stack that holds `stackPointer` ends: the end
// of its mapping, or the start of the environment when that lies inside.
uintptr_t GetReportableStackEnd(uintptr_t stackPointer);

// The text after the last '/' of a path.
const char* GetFileNameOfPath(const char* path);

// The function symbol of a module's file that holds the address, from its
// full symbol table when the file has one, else from its dynamic symbols.
// Copies the (undecorated) name into `name` and answers the offset of the
// address into the function; false when no symbol covers it.
bool FindSymbolOfAddress(const MappedModule& module, uintptr_t address, char* name, size_t nameCapacity,
                         uintptr_t& offset);
