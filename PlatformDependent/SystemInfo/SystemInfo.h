#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Queries about the machine for the scripts' system information and the job
// scheduler. None of them logs or keeps state; each answers a fixed fallback
// when the system does not tell. Safe from any thread.

// Processors online, at least 1.
int GetProcessorCount();
// Processors the calling thread may run on (its affinity mask, which a
// process started pinned to a few cores inherits), at least 1 and at most
// GetProcessorCount(): how many threads can really run at once.
int GetUsableProcessorCount();

// Total physical memory in megabytes, rounded up; 0 when the system does not
// tell.
int GetSystemMemorySizeMB();
// Bytes to megabytes, rounded up.
int MemoryBytesToMegabytes(uint64_t bytes);

// The kernel's name and release with the release's leading version numbers in
// parentheses, e.g. "Linux 6.1.0-13-amd64 (6.1.0)"; "unknown operating
// system" when the kernel cannot be asked.
std::string GetOperatingSystemName();
std::string FormatOperatingSystemName(std::string_view systemName, std::string_view release);

// The first processor's model name with its white space folded, "Unknown"
// when the system names none.
std::string GetProcessorType();
// The same over the text of /proc/cpuinfo.
std::string ParseProcessorType(std::string_view cpuInfo);
// Drops white space before the first other character and replaces every
// other run of white space (also one at the very end) by its last character.
std::string FoldProcessorNameWhiteSpace(std::string_view name);
