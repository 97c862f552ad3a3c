#pragma once

// The analysis windows that an FFT object applies before its forward transform.
enum VnlfWindowType : int
{
    kWindowRect = 0,
    kWindowSine = 1,
    kWindowHann = 2,
    kWindowHamming = 3,
    kWindowBlackman = 4,
    kWindowTriangle = 5,
    kWindowTriangleSquared = 6,
    kWindowZero = 7,
};

constexpr int kVnlfWindowTypeCount = 8;

constexpr bool vnlfIsWindowType(int windowType)
{
    return windowType >= 0 && windowType < kVnlfWindowTypeCount;
}

// Fills window[0 .. length-1] with the window of the type, in single precision.
// length is a multiple of 4 and windowType one of the eight types.
void vnlfComputeWindow(float* window, int windowType, int length);
