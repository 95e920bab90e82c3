#pragma once

#include <cstdint>

struct CrashFault;
struct MappedModule;

// What the error log says besides the fault itself; all texts UTF-8, owned
// by the caller.
struct CrashErrorLogTexts
{
    const char* applicationName = "";
    const char* information = "";
    // The report time ("2009-01-30_130506").
    const char* time = "";
    const char* executablePath = "Unknown";
    const char* userName = "Unknown";
    // Seconds to add to UTC for local time (file times of the modules).
    int64_t utcOffset = 0;
};

// "error.log": the fault and where it happened (with the symbol when the
// module's file names one), the machine's memory, the registers, the code
// bytes at the faulting instruction, the raw stack with the code addresses
// found on it, and every mapped module. Text with CRLF line ends, written
// through a fixed buffer; safe inside a signal handler. `module` is the
// faulting instruction's module, or null when no file holds it.
void WriteCrashErrorLog(int descriptor, const CrashFault& fault, const MappedModule* module,
                        const CrashErrorLogTexts& texts);
