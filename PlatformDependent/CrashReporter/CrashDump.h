#pragma once

#include <cstdint>

struct CrashFault;

// "crash.dmp": a compact binary record of the fault for a developer's tools.
// All numbers are little-endian. The file is the eight bytes "KVDUMP01"
// followed by records, each a 32-bit type, a 32-bit payload size and the
// payload:
//   1 fault:     int32 signal, int32 signal code, uint64 fault address,
//                uint64 instruction address, int32 thread id, int32 zero.
//   2 registers: uint32 count, uint32 machine (62 for x86-64), then count
//                uint64 values in the order of the machine's signal context
//                (for x86-64: r8-r15, rdi, rsi, rbp, rbx, rdx, rax, rcx,
//                rsp, rip, eflags, cs/gs/fs, err, trapno, oldmask, cr2).
//   3 module:    uint64 begin, uint64 end, uint64 file offset, then the
//                path's bytes (the rest of the payload, no terminator); one
//                record per mapped file region.
//   4 memory:    uint64 address, then the bytes read there (the rest of the
//                payload): the code around the faulting instruction and the
//                faulting thread's stack from its stack pointer up.
// A reader skips records of types it does not know.
enum class CrashDumpRecord : uint32_t
{
    kFault = 1,
    kRegisters = 2,
    kModule = 3,
    kMemory = 4,
};

inline constexpr char kCrashDumpMagic[8] = {'K', 'V', 'D', 'U', 'M', 'P', '0', '1'};

// Writes the dump of the fault into an open file; false when a write failed.
// Safe inside a signal handler.
bool WriteCrashDump(int descriptor, const CrashFault& fault);
