#pragma once

#include <complex>
#include <vector>

// The spectrum of a real signal in long double, far below float rounding:
// the reference against which float transforms are measured.
class ReferenceDFT
{
public:
    // X[k] = sum x[j]·e^(-2πi·jk/N) for k = 0 .. N/2 (N even); the direct sum up
    // to N = 4096, a recursive long-double FFT above (N a power of two there).
    static std::vector<std::complex<long double>> spectrum(const std::vector<float>& x);

    // The packed real layout of such a spectrum, rounded to float: DC, Nyquist,
    // then re and im of bins 1 .. N/2-1.
    static std::vector<float> packed(const std::vector<std::complex<long double>>& spectrum);
};
