#pragma once

#include <cstdint>

// Processor-feature word of the primitive layer, as the 64-bit probe reads it.
constexpr std::uint64_t kPrimFeatureAVX = 0x100;            // the processor executes AVX
constexpr std::uint64_t kPrimFeatureAVXEnabledBySystem = 0x200; // and the system saves its state

// Fills mask and the four registers (EAX, EBX, ECX, EDX) of CPUID leaf 1; returns 0.
int ippGetCpuFeatures(std::uint64_t* mask, std::uint32_t cpuidRegs[4]);

// The feature word for the given leaf-1 registers; readXcr0 is called only once
// the registers report OSXSAVE, as XGETBV faults without it.
std::uint64_t primFeatureMask(const std::uint32_t cpuidRegs[4], std::uint64_t (*readXcr0)());

// XGETBV with index 0.
std::uint64_t primReadXcr0();
