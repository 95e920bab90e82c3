/*
 * Looks into the running process on behalf of a crash report: its memory, its mappings and the
 * functions its addresses belong to. MemoryMapReader turns /proc/self/maps into mappings one by
 * one; the stack-end and module lookups both walk it. A symbol lookup starts from the module found
 * that way, maps its file, converts the run-time address to the file's own numbering and searches
 * the symbol tables. NoteEnvironmentStart must run before GetReportableStackEnd can cut the
 * environment off, since the two share g_EnvironmentStart. Results go into caller-provided storage
 * or fixed buffers, without heap allocation.
 */
#include "PlatformDependent/CrashReporter/CrashMemory.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{
// Accumulates lowercase hex digits and leaves the cursor on the first other character, so the
// caller can check the separator itself. For "7f-" the value goes 7, then 7 * 16 + 15 = 127, and
// the cursor rests on '-'. False means there was no digit at all.
bool ParseHex(const char*& cursor, uint64_t& value)
{
    value = 0;
    const char* start = cursor;
    for (;; ++cursor)
    {
        const char c = *cursor;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<uint64_t>(c - 'a' + 10);
        else
            break;
    }
    return cursor != start;
}

// Moves past the current field and the spaces behind it, so the cursor ends on the next field or
// on the terminator.
void SkipField(const char*& cursor)
{
    while (*cursor != '\0' && *cursor != ' ')
        ++cursor;
    while (*cursor == ' ')
        ++cursor;
}

// A file mapped read-only for the symbol search, unmapped on the way out.
class MappedFile
{
public:
    // Any failure leaves m_Data null, which At answers with null, so callers need no separate
    // check that the file opened.
    explicit MappedFile(const char* path)
    {
        const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return;
        struct stat status;
        // An empty file cannot be mapped, and mapping something other than a regular file would
        // not give a plain image of its bytes.
        if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        {
            void* data = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (data != MAP_FAILED)
            {
                m_Data = static_cast<const unsigned char*>(data);
                m_Size = static_cast<size_t>(status.st_size);
            }
        }
        // The mapping stays valid after its descriptor is closed.
        close(descriptor);
    }
    ~MappedFile()
    {
        if (m_Data != nullptr)
            munmap(const_cast<unsigned char*>(m_Data), m_Size);
    }
    // A copy would unmap the same range a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // A record of the file, only when it lies wholly inside it.
    template <typename T> const T* At(uint64_t offset, uint64_t count = 1) const
    {
        // Dividing the space left, rather than multiplying count by the record size, keeps a huge
        // count from a damaged header from overflowing past the check. With 100 bytes, offset 40
        // and 24-byte records, 60 / 24 allows at most 2.
        if (m_Data == nullptr || offset > m_Size || count > (m_Size - offset) / sizeof(T))
            return nullptr;
        return reinterpret_cast<const T*>(m_Data + offset);
    }
    const unsigned char* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    const unsigned char* m_Data = nullptr;
    size_t m_Size = 0;
};

// The difference between where the module was loaded and the addresses its
// file names: the lowest loaded segment's address against the mapping that
// holds the file's start.
uintptr_t LoadBias(const MappedFile& file, const MappedModule& module)
{
    const Elf64_Ehdr* header = file.At<Elf64_Ehdr>(0);
    // Only ET_DYN files (shared libraries and position-independent executables) are moved when
    // loaded; otherwise the file's addresses are already the run-time ones and the bias is 0.
    if (header == nullptr || header->e_type != ET_DYN)
        return 0;
    const Elf64_Phdr* segments = file.At<Elf64_Phdr>(header->e_phoff, header->e_phnum);
    if (segments == nullptr)
        return module.base;
    for (int i = 0; i < header->e_phnum; ++i)
    {
        // ELF lists loadable segments by ascending address, so the first is the lowest. Its
        // address is rounded down to its alignment because mappings start on such a boundary: with
        // base 0x7f1200010000, p_vaddr 0x10040 and alignment 0x1000, the bias is 0x7f1200010000 -
        // 0x10000 = 0x7f1200000000.
        if (segments[i].p_type == PT_LOAD)
            return module.base - (segments[i].p_vaddr & ~static_cast<uint64_t>(segments[i].p_align - 1));
    }
    return module.base;
}

// Scans the whole table, as its symbols need not be sorted by address. Writes the name only once a
// match is found, cut to nameCapacity - 1 characters; the capacity must be at least 1 for the
// terminator.
bool SearchSymbolTable(const MappedFile& file, const Elf64_Shdr& table, const Elf64_Shdr* sections, int sectionCount,
                       uint64_t fileAddress, char* name, size_t nameCapacity, uintptr_t& offset)
{
    // sh_link is the index of the string table that holds this table's names; it comes from the
    // file, so it is checked before it is used as an index.
    if (table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= static_cast<uint32_t>(sectionCount))
        return false;
    const Elf64_Shdr& strings = sections[table.sh_link];
    const Elf64_Sym* symbols = file.At<Elf64_Sym>(table.sh_offset, table.sh_size / sizeof(Elf64_Sym));
    const char* names = file.At<char>(strings.sh_offset, strings.sh_size);
    if (symbols == nullptr || names == nullptr)
        return false;

    const Elf64_Sym* best = nullptr;
    for (uint64_t i = 0; i < table.sh_size / sizeof(Elf64_Sym); ++i)
    {
        const Elf64_Sym& symbol = symbols[i];
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_value > fileAddress)
            continue;
        // A size of 0 means the extent is unknown, so such a symbol stays a candidate for every
        // address above it.
        if (symbol.st_size != 0 && fileAddress - symbol.st_value >= symbol.st_size)
            continue;
        // The closest start below the address wins. With one function at 0x1000 of size 0x40 and
        // another at 0x1020 of size 0, address 0x1030 goes to the second, at offset 0x10.
        if (best == nullptr || symbol.st_value > best->st_value)
            best = &symbol;
    }
    if (best == nullptr || best->st_name >= strings.sh_size)
        return false;
    const char* found = names + best->st_name;
    // Bounds the copy by the string table as well, in case the last name has no terminator.
    const size_t limit = strings.sh_size - best->st_name;
    size_t length = 0;
    while (length < limit && found[length] != '\0' && length + 1 < nameCapacity)
    {
        name[length] = found[length];
        ++length;
    }
    name[length] = '\0';
    offset = static_cast<uintptr_t>(fileAddress - best->st_value);
    return length > 0;
}
} // namespace

namespace
{
// Stays 0 until noted, and then GetReportableStackEnd falls back to the end of the mapping.
uintptr_t g_EnvironmentStart = 0;
} // namespace

void NoteEnvironmentStart()
{
    // Field 50 of /proc/self/stat, counted from the first field after the
    // command name, which ends with the last ')'.
    const int descriptor = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    char text[2048];
    const ssize_t got = read(descriptor, text, sizeof(text) - 1);
    close(descriptor);
    if (got <= 0)
        return;
    text[got] = '\0';
    // The command name may itself contain spaces and parentheses, so only the last ')' is a
    // dependable place to start counting.
    const char* cursor = std::strrchr(text, ')');
    if (cursor == nullptr)
        return;
    ++cursor;
    // The first field after the name is number 3, the process state; each round without a return
    // steps over one field.
    for (int field = 3; field <= 50; ++field)
    {
        while (*cursor == ' ')
            ++cursor;
        if (field == 50)
        {
            uint64_t value = 0;
            while (*cursor >= '0' && *cursor <= '9')
                value = value * 10 + static_cast<uint64_t>(*cursor++ - '0');
            g_EnvironmentStart = static_cast<uintptr_t>(value);
            return;
        }
        while (*cursor != '\0' && *cursor != ' ')
            ++cursor;
        if (*cursor == '\0')
            return;
    }
}

// Walks the mappings for the one holding the stack pointer. With the pointer at 0x7ffc1000, the
// mapping's end at 0x7ffc9000 and the environment at 0x7ffc8000, the answer is 0x7ffc8000. Another
// thread's stack lies in a different mapping, so there the mapping's end is used.
uintptr_t GetReportableStackEnd(uintptr_t stackPointer)
{
    MemoryMapReader maps;
    MemoryMapping mapping;
    while (maps.Next(mapping))
    {
        if (stackPointer >= mapping.begin && stackPointer < mapping.end)
        {
            if (g_EnvironmentStart > stackPointer && g_EnvironmentStart < mapping.end)
                return g_EnvironmentStart;
            return mapping.end;
        }
    }
    // No mapping holds the pointer: the range from it to this end is empty, so nothing gets
    // copied.
    return stackPointer;
}

// Asks the kernel to do the copy, because a bad address then comes back as an error instead of a
// signal. The count may be short, so callers must use only that many bytes of the output.
size_t ReadMemorySafely(uintptr_t address, void* output, size_t size)
{
    if (size == 0)
        return 0;
    struct iovec local = {output, size};
    struct iovec remote = {reinterpret_cast<void*>(address), size};
    const ssize_t copied = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (copied >= 0)
        return static_cast<size_t>(copied);
    // Other errors, such as EFAULT, concern the address itself, and the pipe could not read it
    // either.
    if (errno != ENOSYS && errno != EPERM)
        return 0;

    // Where the system refuses the call: a pipe takes the bytes from the
    // address and fails cleanly on memory that cannot be read.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return 0;
    size_t total = 0;
    while (total < size)
    {
        // Each piece is read back before the next is written, so the pipe is empty every round and
        // at most 4096 bytes wait in it. Being non-blocking, it cannot hang the handler.
        const size_t piece = size - total < 4096 ? size - total : 4096;
        const ssize_t moved = write(ends[1], reinterpret_cast<const char*>(address) + total, piece);
        if (moved <= 0)
            break;
        const ssize_t back = read(ends[0], static_cast<char*>(output) + total, static_cast<size_t>(moved));
        if (back != moved)
            break;
        total += static_cast<size_t>(moved);
    }
    close(ends[0]);
    close(ends[1]);
    return total;
}

MemoryMapReader::MemoryMapReader()
    : m_Descriptor(open("/proc/self/maps", O_RDONLY | O_CLOEXEC))
{
}

MemoryMapReader::~MemoryMapReader()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
}

// Delivers the next line in m_Line, refilling m_Buffer until it holds a newline, is full or the
// file ends. Bytes behind the newline move to the front for the next call.
bool MemoryMapReader::ReadLine()
{
    for (;;)
    {
        char* newline = static_cast<char*>(std::memchr(m_Buffer, '\n', m_Fill));
        // A last line without a newline still counts. A full buffer without one is handed out as
        // it is, since waiting for more could never succeed; the rest of that line comes back as a
        // separate one, which Next drops unless it parses as a mapping.
        if (newline != nullptr || (m_AtEnd && m_Fill > 0) || m_Fill == sizeof(m_Buffer))
        {
            const size_t lineEnd = newline != nullptr ? static_cast<size_t>(newline - m_Buffer) : m_Fill;
            m_LineLength = lineEnd < sizeof(m_Line) - 1 ? lineEnd : sizeof(m_Line) - 1;
            std::memcpy(m_Line, m_Buffer, m_LineLength);
            m_Line[m_LineLength] = '\0';
            const size_t consumed = newline != nullptr ? lineEnd + 1 : lineEnd;
            std::memmove(m_Buffer, m_Buffer + consumed, m_Fill - consumed);
            m_Fill -= consumed;
            return true;
        }
        if (m_AtEnd)
            return false;
        const ssize_t got = read(m_Descriptor, m_Buffer + m_Fill, sizeof(m_Buffer) - m_Fill);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            m_AtEnd = true;
        else
            m_Fill += static_cast<size_t>(got);
    }
}

// Lines that do not parse are skipped rather than ending the walk. The path is whatever remains of
// the line, so spaces in it survive, and it is empty for an anonymous mapping.
bool MemoryMapReader::Next(MemoryMapping& mapping)
{
    if (m_Descriptor < 0)
        return false;
    while (ReadLine())
    {
        // "begin-end perms offset device inode   path"
        const char* cursor = m_Line;
        uint64_t begin = 0;
        uint64_t end = 0;
        uint64_t offset = 0;
        if (!ParseHex(cursor, begin) || *cursor++ != '-' || !ParseHex(cursor, end) || *cursor++ != ' ')
            continue;
        // The permission letters are read by position below, so all four must be there.
        if (std::strlen(cursor) < 4)
            continue;
        mapping.begin = static_cast<uintptr_t>(begin);
        mapping.end = static_cast<uintptr_t>(end);
        mapping.readable = cursor[0] == 'r';
        mapping.executable = cursor[2] == 'x';
        SkipField(cursor);
        if (!ParseHex(cursor, offset))
            continue;
        mapping.fileOffset = offset;
        while (*cursor == ' ')
            ++cursor;
        SkipField(cursor); // device
        SkipField(cursor); // inode
        mapping.path = cursor;
        return true;
    }
    return false;
}

// Needs two walks: mappings of a file that lie below the address have already gone by when the
// first walk finds its path. Anonymous memory belongs to no module and gives false.
bool FindModuleOfAddress(uintptr_t address, MappedModule& module)
{
    MemoryMapping mapping;
    bool found = false;
    {
        MemoryMapReader maps;
        while (maps.Next(mapping))
        {
            if (address >= mapping.begin && address < mapping.end && mapping.path[0] != '\0')
            {
                // The path is copied because mapping.path points into the reader's line, which the
                // next read overwrites.
                std::strncpy(module.path, mapping.path, sizeof(module.path) - 1);
                module.path[sizeof(module.path) - 1] = '\0';
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;

    // The module's extent: every mapping of the same file.
    MemoryMapReader maps;
    module.base = 0;
    module.end = 0;
    while (maps.Next(mapping))
    {
        if (std::strcmp(mapping.path, module.path) != 0)
            continue;
        if (module.base == 0 || mapping.begin < module.base)
            module.base = mapping.begin;
        if (mapping.end > module.end)
            module.end = mapping.end;
    }
    return module.base != 0;
}

const char* GetFileNameOfPath(const char* path)
{
    const char* name = path;
    for (const char* cursor = path; *cursor != '\0'; ++cursor)
    {
        if (*cursor == '/')
            name = cursor + 1;
    }
    return name;
}

// Names like "[vdso]" come from the kernel and have no file to open, hence the test for a leading
// '/'.
bool FindSymbolOfAddress(const MappedModule& module, uintptr_t address, char* name, size_t nameCapacity,
                         uintptr_t& offset)
{
    if (nameCapacity == 0 || module.path[0] != '/')
        return false;
    name[0] = '\0';
    const MappedFile file(module.path);
    const Elf64_Ehdr* header = file.At<Elf64_Ehdr>(0);
    if (header == nullptr || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_shentsize != sizeof(Elf64_Shdr))
        return false;
    const Elf64_Shdr* sections = file.At<Elf64_Shdr>(header->e_shoff, header->e_shnum);
    if (sections == nullptr)
        return false;

    // Symbol values use the file's own numbering, so the load bias is taken off first.
    const uint64_t fileAddress = address - LoadBias(file, module);
    // All full symbol tables are tried before any dynamic one, as the dynamic table lists only
    // what linking at run time needs and would miss internal functions.
    for (const uint32_t wanted : {static_cast<uint32_t>(SHT_SYMTAB), static_cast<uint32_t>(SHT_DYNSYM)})
    {
        for (int i = 0; i < header->e_shnum; ++i)
        {
            if (sections[i].sh_type == wanted && SearchSymbolTable(file, sections[i], sections, header->e_shnum,
                                                                   fileAddress, name, nameCapacity, offset))
                return true;
        }
    }
    return false;
}
