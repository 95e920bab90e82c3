/*
 * Formats the crash report as text, from the headline down to the module list, through the single
 * g_ErrorLog writer. WriteCrashErrorLog points that writer at the descriptor, takes the fault's
 * details once and calls the section writers in the order of the report. Sections that need an
 * instruction or stack address are left out when it is zero. Stack and code bytes are fetched
 * through ReadMemorySafely, so an unreadable address shortens or marks a section while the later
 * ones still follow. The shared scratch records allow only one report at a time.
 */
#include "PlatformDependent/CrashReporter/CrashErrorLog.h"

#include "PlatformDependent/CrashReporter/CrashFault.h"
#include "PlatformDependent/CrashReporter/CrashMemory.h"
#include "PlatformDependent/CrashReporter/CrashText.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kAddressDigits = 16;
constexpr int kWordsPerLine = 4;
// 2048 words of 8 bytes are 16 KB; the limit holds for both the raw dump and the scan for code
// addresses.
constexpr int kMaximumStackWords = 2048;
// Code addresses found on the stack that are named, at most.
constexpr int kMaximumCallCandidates = 64;
// The user part of the x86-64 address space: 128 TB.
constexpr uint64_t kUserAddressSpace = uint64_t(1) << 47;

// Rounds up, so a single byte counts as 1 MB and only zero gives 0.
uint64_t WholeMegabytes(uint64_t bytes)
{
    return (bytes + (1u << 20) - 1) >> 20;
}

// A "Name:   1234 kB" line of a /proc file, in bytes; 0 when missing.
uint64_t ReadProcValue(const char* path, const char* key)
{
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    char text[8192];
    size_t fill = 0;
    for (;;)
    {
        // One byte is held back for the terminator. When the buffer is full the request is for
        // zero bytes, read returns 0 and the loop ends, so a longer file is cut at 8191 bytes.
        const ssize_t got = read(descriptor, text + fill, sizeof(text) - 1 - fill);
        if (got <= 0)
            break;
        fill += static_cast<size_t>(got);
    }
    close(descriptor);
    text[fill] = '\0';

    const size_t keyLength = std::strlen(key);
    for (const char* line = text; *line != '\0';)
    {
        // The colon must follow the key at once, so a key that is merely the start of a longer
        // name does not match.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':')
        {
            const char* cursor = line + keyLength + 1;
            while (*cursor == ' ' || *cursor == '\t')
                ++cursor;
            uint64_t value = 0;
            while (*cursor >= '0' && *cursor <= '9')
                value = value * 10 + static_cast<uint64_t>(*cursor++ - '0');
            // The file counts in units of 1024 bytes: "16 kB" gives 16384.
            return value * 1024;
        }
        const char* next = std::strchr(line, '\n');
        if (next == nullptr)
            break;
        line = next + 1;
    }
    return 0;
}

// "name+0x1f" when the module's file names the address.
void WriteSymbol(CrashFileWriter& log, const MappedModule& module, uintptr_t address)
{
    // Prints nothing when no symbol is found, so callers can add it to any line that already shows
    // the address.
    char name[512];
    uintptr_t offset = 0;
    if (FindSymbolOfAddress(module, address, name, sizeof(name), offset))
        log.Text(" (").Text(name).Text("+0x").Hex(offset, 1).Text(")");
}

void WriteMachine(CrashFileWriter& log, const CrashErrorLogTexts& texts)
{
    log.Text("Error occurred at ").Text(texts.time).Text(".\r\n");
    log.Text(texts.executablePath).Text(", run by ").Text(texts.userName).Text(".\r\n");

    const uint64_t physical = ReadProcValue("/proc/meminfo", "MemTotal");
    const uint64_t available = ReadProcValue("/proc/meminfo", "MemAvailable");
    const uint64_t swap = ReadProcValue("/proc/meminfo", "SwapTotal");
    const uint64_t swapFree = ReadProcValue("/proc/meminfo", "SwapFree");
    const uint64_t addressSpaceUsed = ReadProcValue("/proc/self/status", "VmSize");
    // Available memory is capped at the total so that the unsigned subtraction cannot wrap, and a
    // total of 0 gives 0 instead of a division by zero. A total of 16000 with 4000 available gives
    // 12000 * 100 / 16000 = 75.
    const uint64_t inUse =
        physical > 0 ? (physical - (available < physical ? available : physical)) * 100 / physical : 0;
    log.Decimal(static_cast<int64_t>(inUse)).Text("% memory in use.\r\n");
    log.Decimal(static_cast<int64_t>(WholeMegabytes(physical))).Text(" MB physical memory [");
    log.Decimal(static_cast<int64_t>(WholeMegabytes(available))).Text(" MB free].\r\n");
    log.Decimal(static_cast<int64_t>(WholeMegabytes(swap))).Text(" MB paging file [");
    log.Decimal(static_cast<int64_t>(WholeMegabytes(swapFree))).Text(" MB free].\r\n");
    const uint64_t addressSpaceFree = addressSpaceUsed < kUserAddressSpace ? kUserAddressSpace - addressSpaceUsed : 0;
    log.Decimal(static_cast<int64_t>(WholeMegabytes(kUserAddressSpace))).Text(" MB user address space [");
    log.Decimal(static_cast<int64_t>(WholeMegabytes(addressSpaceFree))).Text(" MB free].\r\n");
}

void WriteRegisters(CrashFileWriter& log, const CrashFault& fault)
{
    uint64_t values[32];
    const int count = GetCrashFaultRegisters(fault, values);
    log.Text("\r\nContext:\r\n");
#if defined(__x86_64__)
    // Names in the order of the signal context's register array.
    static constexpr const char* kNames[] = {"R8",  "R9",  "R10",    "R11", "R12",    "R13",     "R14", "R15",
                                             "RDI", "RSI", "RBP",    "RBX", "RDX",    "RAX",     "RCX", "RSP",
                                             "RIP", "EFL", "CSGSFS", "ERR", "TRAPNO", "OLDMASK", "CR2"};
    // The names are indexed by register number, so the build stops if the table and the context's
    // register array differ in length.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == NGREG);
    for (int i = 0; i < count; ++i)
    {
        const size_t nameLength = std::strlen(kNames[i]);
        // Pads so that the values line up: "R8" gets 6 blanks and "OLDMASK" gets 1. A name longer
        // than 8 characters would make the count negative.
        log.Text(kNames[i])
            .Text(":")
            .Blanks(8 - static_cast<int>(nameLength))
            .Text("0x")
            .Hex(values[i], kAddressDigits);
        // Three registers a line, with a break after the last one too: 23 registers give seven
        // full lines and one of two.
        log.Text((i % 3 == 2 || i + 1 == count) ? "\r\n" : "  ");
    }
#else
    (void)values;
#endif
    if (count == 0)
        log.Text("(no register context)\r\n");
}

void WriteCodeBytes(CrashFileWriter& log, uintptr_t instruction)
{
    log.Text("\r\nBytes at the instruction pointer:\r\n");
    for (int i = 0; i < 16; ++i)
    {
        unsigned char byte = 0;
        if (ReadMemorySafely(instruction + static_cast<uintptr_t>(i), &byte, 1) == 1)
            log.Hex(byte, 2).Character(' ');
        else
            log.Text("?? ");
    }
}

// Four words a line, each line closed by the words' bytes as characters (low
// byte first, "." for bytes that do not print).
void WriteStack(CrashFileWriter& log, uintptr_t stackPointer)
{
    log.Text("\r\n\r\nStack:\r\n");
    const uintptr_t top = GetReportableStackEnd(stackPointer);
    // The division drops a partial word at the top of the stack.
    const uintptr_t available = (top - stackPointer) / sizeof(uint64_t);
    const int words = static_cast<int>(available < kMaximumStackWords ? available : kMaximumStackWords);
    for (int first = 0; first < words; first += kWordsPerLine)
    {
        uint64_t line[kWordsPerLine];
        const int count = words - first < kWordsPerLine ? words - first : kWordsPerLine;
        const uintptr_t address = stackPointer + static_cast<uintptr_t>(first) * sizeof(uint64_t);
        // A line is printed only if all its words could be read. The return ends just this
        // section; the scan for code addresses still runs afterwards.
        if (ReadMemorySafely(address, line, static_cast<size_t>(count) * sizeof(uint64_t)) !=
            static_cast<size_t>(count) * sizeof(uint64_t))
        {
            log.Text("Exception encountered during stack dump.\r\n");
            return;
        }
        log.Text("0x").Hex(address, kAddressDigits).Text(": ");
        for (int i = 0; i < count; ++i)
            log.Hex(line[i], kAddressDigits).Character(' ');
        // Each absent word leaves 16 digits and a space, so a last line of 3 words gets 17 blanks
        // and its characters stay in their column.
        log.Blanks((kWordsPerLine - count) * (kAddressDigits + 1));
        for (int i = 0; i < count; ++i)
        {
            for (int b = 0; b < 8; ++b)
            {
                // Shifting from the low byte up gives the order in memory on a little-endian
                // machine: the word 0x4241 starts with "AB".
                const unsigned char byte = static_cast<unsigned char>(line[i] >> (8 * b));
                log.Character(byte < 32 || byte >= 127 ? '.' : static_cast<char>(byte));
            }
        }
        log.Text("\r\n");
    }
    log.Text("\r\n");
}

// The file-backed code mappings, read once for the stack scan.
struct CodeRanges
{
    static constexpr int kCapacity = 1024;
    uintptr_t begin[kCapacity];
    uintptr_t end[kCapacity];
    int count = 0;

    void Load()
    {
        MemoryMapReader maps;
        MemoryMapping mapping;
        // The count is tested first, so no entry is stored past the arrays. Mappings after the
        // first 1024 matches are left out, and addresses in them are not listed.
        while (count < kCapacity && maps.Next(mapping))
        {
            if (mapping.executable && mapping.path[0] == '/')
            {
                begin[count] = mapping.begin;
                end[count] = mapping.end;
                ++count;
            }
        }
    }
    bool Contains(uint64_t address) const
    {
        for (int i = 0; i < count; ++i)
        {
            // The end is exclusive, as in the kernel's map, so an address where two mappings meet
            // belongs to the upper one.
            if (address >= begin[i] && address < end[i])
                return true;
        }
        return false;
    }
};

// Only one report is ever written at a time: the large scratch records live
// here rather than on the small signal stack.
CodeRanges g_CodeRanges;
MappedModule g_ScanModule;
// Has no file until Restart gives it one, which must happen before any text is written.
CrashFileWriter g_ErrorLog(-1);

// Without frame records the chain of calls cannot be walked for certain; the
// words on the stack that point into code are the return addresses among
// them (and some stale ones), named where the module's file allows.
void WriteCodeAddressesOnStack(CrashFileWriter& log, uintptr_t stackPointer)
{
    log.Text("Code addresses on the stack (most recent first; may include stale entries):\r\n");
    // Load appends after the current count, so without this reset a second report would keep the
    // ranges of the first.
    g_CodeRanges.count = 0;
    g_CodeRanges.Load();
    const uintptr_t top = GetReportableStackEnd(stackPointer);
    const uintptr_t last = stackPointer + kMaximumStackWords * sizeof(uint64_t);
    int named = 0;
    // Stops at the stack's end, after 2048 words or after 64 named addresses, whichever comes
    // first. The first test counts the whole word, so none is read across the end.
    for (uintptr_t address = stackPointer;
         address + sizeof(uint64_t) <= top && address < last && named < kMaximumCallCandidates;
         address += sizeof(uint64_t))
    {
        uint64_t word = 0;
        if (ReadMemorySafely(address, &word, sizeof(word)) != sizeof(word))
            break;
        MappedModule& module = g_ScanModule;
        // The table loaded above turns down words that are plain data before a module is looked up
        // for them.
        if (!g_CodeRanges.Contains(word) || !FindModuleOfAddress(static_cast<uintptr_t>(word), module))
            continue;
        log.Text("  0x").Hex(word, kAddressDigits).Text(" ").Text(GetFileNameOfPath(module.path));
        WriteSymbol(log, module, static_cast<uintptr_t>(word));
        log.Text("\r\n");
        ++named;
    }
}

void WriteModule(CrashFileWriter& log, int number, const char* path, uintptr_t base, uintptr_t end, int64_t utcOffset)
{
    struct stat status;
    // If the file cannot be examined, for instance because it was deleted after loading, the entry
    // stays with size 0 and an empty time.
    const bool known = stat(path, &status) == 0;
    log.Text("Module ").Decimal(number).Text("\r\n").Text(path).Text("\r\n");
    log.Text("Image Base: 0x").Hex(base, kAddressDigits).Text("  Image Size: 0x").Hex(end - base, kAddressDigits);
    log.Text("\r\nFile Size:  ").DecimalPadded(known ? static_cast<int64_t>(status.st_size) : 0, 10);
    log.Text("  File Time:  ");
    if (known)
    {
        char storage[32];
        CrashTextBuffer time(storage, sizeof(storage));
        // The offset is added before the time is split into fields, so a shift past midnight
        // changes the date as well.
        AppendReportTime(time, CrashReportTimeFromSeconds(static_cast<int64_t>(status.st_mtime) + utcOffset));
        log.Text(time.GetText());
    }
    log.Text("\r\n\r\n");
}

// Every mapped file with code in it, in address order.
void WriteModuleList(CrashFileWriter& log, int64_t utcOffset)
{
    log.Text("\r\nModules:\r\n");
    MemoryMapReader maps;
    MemoryMapping mapping;
    char current[4097] = "";
    uintptr_t base = 0;
    uintptr_t end = 0;
    bool hasCode = false;
    int number = 0;
    // Closes the run of mappings gathered so far. Runs without a file or without code are dropped
    // and use up no number.
    const auto finish = [&]()
    {
        if (current[0] == '/' && hasCode)
            WriteModule(log, ++number, current, base, end, utcOffset);
    };
    while (maps.Next(mapping))
    {
        // Neighbouring mappings with the same path are merged into one module reaching from the
        // first begin to the last end. finish must run before the lines below overwrite the state
        // it reads.
        if (std::strcmp(mapping.path, current) != 0)
        {
            finish();
            std::strncpy(current, mapping.path, sizeof(current) - 1);
            current[sizeof(current) - 1] = '\0';
            base = mapping.begin;
            hasCode = false;
        }
        end = mapping.end;
        hasCode = hasCode || mapping.executable;
    }
    // The last run has no change of path after it to close it.
    finish();
}
} // namespace

void WriteCrashErrorLog(int descriptor, const CrashFault& fault, const MappedModule* module,
                        const CrashErrorLogTexts& texts)
{
    CrashFileWriter& log = g_ErrorLog;
    // Must come before the first text, as the writer is reused from report to report.
    log.Restart(descriptor);
    const CrashFaultDetails details = GetCrashFaultDetails(fault);
    const char* moduleName = module != nullptr ? GetFileNameOfPath(module->path) : "Unknown";

    log.Text(texts.applicationName).Text(" [version: ").Text(texts.information).Text("]\r\n\r\n");
    log.Text(moduleName).Text(" caused ");
    log.Text(DescribeCrashFault(fault.signalNumber, details.signalCode, details.faultAddress, details.stackPointer));
    log.Text(" (signal ").Decimal(fault.signalNumber).Text(", code ").Decimal(details.signalCode).Text(")\r\n");
    log.Text("  in module ").Text(moduleName).Text(" at 0x").Hex(details.instructionAddress, kAddressDigits);
    if (module != nullptr)
    {
        // The offset is counted from the module's base: an instruction at 0x401234 with base
        // 0x400000 prints 0x1234.
        log.Text(" (module offset 0x").Hex(details.instructionAddress - module->base, 1).Text(")");
        WriteSymbol(log, *module, details.instructionAddress);
    }
    log.Text(".\r\n\r\n");

    WriteMachine(log, texts);

    // Without signal information there is no fault address to print, so the sentence is left out.
    if (fault.signalNumber == SIGSEGV && fault.signalInfo != nullptr)
    {
        log.Text(details.isWrite ? "Write to" : "Read from").Text(" location ");
        log.Hex(details.faultAddress, kAddressDigits).Text(" caused an access violation.\r\n");
    }

    WriteRegisters(log, fault);
    if (details.instructionAddress != 0)
        WriteCodeBytes(log, details.instructionAddress);
    if (details.stackPointer != 0)
    {
        WriteStack(log, details.stackPointer);
        WriteCodeAddressesOnStack(log, details.stackPointer);
    }
    WriteModuleList(log, texts.utcOffset);
    log.Text("\r\n== [end of error.log] ==\r\n");
    // Text still held in the writer's buffer would be lost without this.
    log.Flush();
}
