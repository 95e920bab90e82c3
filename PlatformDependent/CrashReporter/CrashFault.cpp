/*
 * Turns the raw signal information and machine context of a fault into plain values and wording.
 * GetCrashFaultDetails gathers the code and addresses, GetCrashFaultRegisters copies the register
 * array, and DescribeCrashFault picks a phrase from those values. The phrases carry their own
 * article because they are set into a sentence. Either pointer in the fault may be null, and what
 * depends on it is then left at its default.
 */
#include "PlatformDependent/CrashReporter/CrashFault.h"

#include <csignal>
#include <ucontext.h>

namespace
{
// A fault this close below the stack pointer ran off the end of the stack.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;
// The page-fault error code's bit for a write access.
constexpr uint64_t kPageFaultWriteBit = 2;

const char* DescribeFloatingPoint(int signalCode)
{
    switch (signalCode)
    {
    case FPE_INTDIV:
        return "an Integer Divide by Zero";
    case FPE_INTOVF:
        return "an Integer Overflow";
    case FPE_FLTDIV:
        return "a Float Divide by Zero";
    case FPE_FLTOVF:
        return "a Float Overflow";
    case FPE_FLTUND:
        return "a Float Underflow";
    case FPE_FLTRES:
        return "a Float Inexact Result";
    case FPE_FLTINV:
        return "a Float Invalid Operation";
    case FPE_FLTSUB:
        return "a Array Bounds Exceeded";
    default:
        return "an Unknown exception type";
    }
}
} // namespace

CrashFaultDetails GetCrashFaultDetails(const CrashFault& fault)
{
    CrashFaultDetails details;
    if (const siginfo_t* info = static_cast<const siginfo_t*>(fault.signalInfo))
    {
        details.signalCode = info->si_code;
        // Only these signals carry an address in si_addr. For others, such as an abort, the same
        // storage holds different data, so the address is left alone.
        if (fault.signalNumber == SIGSEGV || fault.signalNumber == SIGBUS || fault.signalNumber == SIGILL ||
            fault.signalNumber == SIGFPE)
            details.faultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    }
#if defined(__x86_64__)
    if (const ucontext_t* context = static_cast<const ucontext_t*>(fault.context))
    {
        const greg_t* registers = context->uc_mcontext.gregs;
        details.instructionAddress = static_cast<uintptr_t>(registers[REG_RIP]);
        details.stackPointer = static_cast<uintptr_t>(registers[REG_RSP]);
        // Error code 6, a user write to an absent page, has the bit set; 4, a read, does not.
        details.isWrite = (static_cast<uint64_t>(registers[REG_ERR]) & kPageFaultWriteBit) != 0;
    }
#endif
    return details;
}

int GetCrashFaultRegisters(const CrashFault& fault, uint64_t* values)
{
#if defined(__x86_64__)
    const ucontext_t* context = static_cast<const ucontext_t*>(fault.context);
    if (context == nullptr)
        return 0;
    // The caller's array must hold NGREG values; this check lets callers rely on 32 being enough.
    static_assert(NGREG <= 32);
    for (int i = 0; i < NGREG; ++i)
        values[i] = static_cast<uint64_t>(context->uc_mcontext.gregs[i]);
    return NGREG;
#else
    (void)fault;
    (void)values;
    return 0;
#endif
}

const char* DescribeCrashFault(int signalNumber, int signalCode, uintptr_t faultAddress, uintptr_t stackPointer)
{
    switch (signalNumber)
    {
    case SIGSEGV:
        // Testing that the address is below the stack pointer first keeps the subtraction from
        // wrapping. With the stack pointer at 0x20000, faults from 0x10000 to 0x1ffff count as an
        // overflow, and a null address never does.
        if (faultAddress != 0 && faultAddress < stackPointer && stackPointer - faultAddress <= kStackOverflowReach)
            return "a Stack Overflow";
        return "an Access Violation";
    case SIGBUS:
        return signalCode == BUS_ADRALN ? "a Datatype Misalignment" : "an In Page Error";
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? "a Privileged Instruction"
                                                                    : "an Illegal Instruction";
    case SIGFPE:
        return DescribeFloatingPoint(signalCode);
    case SIGABRT:
        return "an Abort";
    case SIGTRAP:
        return "a Breakpoint";
    default:
        return "an Unknown exception type";
    }
}
