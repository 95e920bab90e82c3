#pragma once

#include <cstdint>

// One fault as a signal handler receives it: the signal, its siginfo_t and
// the ucontext_t of the interrupted thread (either may be null, as for a
// signal sent by another process).
struct CrashFault
{
    int signalNumber = 0;
    const void* signalInfo = nullptr;
    const void* context = nullptr;
};

// The parts of a fault a report shows, read from the signal's records.
struct CrashFaultDetails
{
    int signalCode = 0;
    uintptr_t faultAddress = 0;
    uintptr_t instructionAddress = 0;
    uintptr_t stackPointer = 0;
    // A page fault that wrote (only known for access faults).
    bool isWrite = false;
};
CrashFaultDetails GetCrashFaultDetails(const CrashFault& fault);

// The machine's register values in the order of its signal context; answers
// the count (0 when there is no context). At most 32.
int GetCrashFaultRegisters(const CrashFault& fault, uint64_t* values);

// How a report names a fault: "an Access Violation", "an Integer Divide by
// Zero", ...; "an Unknown exception type" for any other signal.
const char* DescribeCrashFault(int signalNumber, int signalCode, uintptr_t faultAddress, uintptr_t stackPointer);
