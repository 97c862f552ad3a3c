#pragma once

// Sizes of FFT frames and windows must be powers of two.
constexpr bool isPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
