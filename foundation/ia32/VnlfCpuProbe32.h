#pragma once

#include <cstdint>

// The processor flags of the 32-bit build (kCpuFlagSSE, kCpuFlagSSE2 and
// kCpuFlagSSE3 of VnlfCpuProbe.h) for the ECX and EDX of CPUID leaf 1.
int vnlfCpuFlags32From(std::uint32_t ecx, std::uint32_t edx);
