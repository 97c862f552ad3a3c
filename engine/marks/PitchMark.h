#pragma once

#include <cstdint>

// One pitch mark. getMarks hands out arrays of these and setMarks copies them
// byte for byte, so the field order and the absence of padding are interface.
struct PitchMark
{
    std::int32_t position; // sample index on the analysis time line
    float energy;          // mean square over the segment that ends here
    float onset;           // transient measure, 0..1
    float voicing;         // 12 ordinary, 0 quiet, or the tracker's harmonicity in dB
    float trackerValue;    // handed through from the pitch tracker, else 0
    float period;          // period measured here, in samples
};

static_assert(sizeof(PitchMark) == 6 * 4, "six 32-bit fields without gaps");
