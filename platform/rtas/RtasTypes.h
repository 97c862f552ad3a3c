#pragma once

#include <cstdint>

// The integer widths of the RTAS host interface: its "long" is 32 bits on
// every platform it runs on, its "short" 16.
using RtasLong = std::int32_t;
using RtasShort = std::int16_t;

constexpr std::uint32_t kRtasCategoryPitchShift = 4;
