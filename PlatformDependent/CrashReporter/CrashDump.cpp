/*
 * Writes the fault as a flat run of typed records: the magic, the fault, the registers if there
 * are any, the file mappings, then code and stack memory. DumpWriter sends each piece straight to
 * the descriptor and remembers the first failure, so WriteCrashDump needs to ask for the outcome
 * only once, at the end. Each header goes out before its payload, so the payload size must be
 * known beforehand and match the bytes that follow.
 */
#include "PlatformDependent/CrashReporter/CrashDump.h"

#include "PlatformDependent/CrashReporter/CrashFault.h"
#include "PlatformDependent/CrashReporter/CrashMemory.h"
#include "PlatformDependent/CrashReporter/CrashText.h"

#include <cstring>
#include <elf.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// The stack is kept up to this far above the stack pointer, the code this far
// on each side of the faulting instruction.
constexpr size_t kStackBytes = 32 * 1024;
constexpr size_t kCodeBytes = 128;

class DumpWriter
{
public:
    explicit DumpWriter(int descriptor)
        : m_Descriptor(descriptor)
    {
    }

    void Bytes(const void* data, size_t size)
    {
        // After one failed write nothing more is attempted, and m_Ok never returns to true.
        if (m_Ok)
            m_Ok = WriteAllToFile(m_Descriptor, data, size);
    }
    // Writes the value's bytes in the machine's own order, so the argument's type decides the
    // field's width; hence the casts at the calls.
    template <typename T> void Value(T value) { Bytes(&value, sizeof(value)); }
    void Header(CrashDumpRecord type, size_t payloadSize)
    {
        Value(static_cast<uint32_t>(type));
        Value(static_cast<uint32_t>(payloadSize));
    }
    bool IsOk() const { return m_Ok; }

private:
    int m_Descriptor;
    bool m_Ok = true;
};

// Memory records of the readable pieces of [address, address + size).
void WriteMemory(DumpWriter& writer, uintptr_t address, size_t size)
{
    unsigned char chunk[4096];
    while (size > 0)
    {
        const size_t wanted = size < sizeof(chunk) ? size : sizeof(chunk);
        // The read comes before the header because a short read changes the payload size. The next
        // turn goes on right after the bytes obtained, and a read of nothing ends the walk.
        const size_t read = ReadMemorySafely(address, chunk, wanted);
        if (read == 0)
            return;
        writer.Header(CrashDumpRecord::kMemory, sizeof(uint64_t) + read);
        writer.Value(static_cast<uint64_t>(address));
        writer.Bytes(chunk, read);
        address += read;
        size -= read;
    }
}

} // namespace

bool WriteCrashDump(int descriptor, const CrashFault& fault)
{
    DumpWriter writer(descriptor);
    writer.Bytes(kCrashDumpMagic, sizeof(kCrashDumpMagic));

    const CrashFaultDetails details = GetCrashFaultDetails(fault);
    // Four 32-bit and two 64-bit values: 4 * 4 + 2 * 8 = 32.
    writer.Header(CrashDumpRecord::kFault, 32);
    writer.Value(static_cast<int32_t>(fault.signalNumber));
    writer.Value(static_cast<int32_t>(details.signalCode));
    writer.Value(static_cast<uint64_t>(details.faultAddress));
    writer.Value(static_cast<uint64_t>(details.instructionAddress));
    writer.Value(static_cast<int32_t>(syscall(SYS_gettid)));
    writer.Value(static_cast<int32_t>(0));

    uint64_t registers[32];
    const int registerCount = GetCrashFaultRegisters(fault, registers);
    if (registerCount > 0)
    {
        // The count and machine fields take 8 bytes, so 23 registers make a payload of 8 + 184 =
        // 192.
        writer.Header(CrashDumpRecord::kRegisters, 8 + 8 * static_cast<size_t>(registerCount));
        writer.Value(static_cast<uint32_t>(registerCount));
        writer.Value(static_cast<uint32_t>(EM_X86_64));
        writer.Bytes(registers, 8 * static_cast<size_t>(registerCount));
    }

    MemoryMapReader maps;
    MemoryMapping mapping;
    while (maps.Next(mapping))
    {
        // Anonymous memory and names such as [stack] do not start with a slash and get no module
        // record.
        if (mapping.path[0] != '/')
            continue;
        const size_t pathLength = std::strlen(mapping.path);
        writer.Header(CrashDumpRecord::kModule, 24 + pathLength);
        writer.Value(static_cast<uint64_t>(mapping.begin));
        writer.Value(static_cast<uint64_t>(mapping.end));
        writer.Value(static_cast<uint64_t>(mapping.fileOffset));
        writer.Bytes(mapping.path, pathLength);
    }

    // The test keeps the subtraction from wrapping for a jump to a very low address; such a fault
    // gets no code record.
    if (details.instructionAddress >= kCodeBytes)
        WriteMemory(writer, details.instructionAddress - kCodeBytes, 2 * kCodeBytes);
    if (details.stackPointer != 0)
    {
        const uintptr_t top = GetReportableStackEnd(details.stackPointer);
        const size_t available = top - details.stackPointer;
        WriteMemory(writer, details.stackPointer, available < kStackBytes ? available : kStackBytes);
    }
    return writer.IsOk();
}
