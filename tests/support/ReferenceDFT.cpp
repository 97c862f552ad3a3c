/*
 * Computes the reference spectrum in long double by one of two paths, chosen by length: a direct
 * sum for up to 4096 samples, and above that a recursive radix-2 FFT whose full output is cut to
 * bins 0 to N/2. packed then rounds such a spectrum to float in the layout that keeps DC and
 * Nyquist, both purely real, in the first two slots.
 */
#include "tests/support/ReferenceDFT.h"

#include <cmath>

namespace
{
using Complex = std::complex<long double>;
const long double kTwoPi = 6.283185307179586476925286766559L;

// Recursive radix-2 transform in long double: its rounding lies far below float's.
std::vector<Complex> longDoubleFFT(const std::vector<Complex>& x)
{
    const std::size_t n = x.size();
    // Each level halves n, so lengths that are powers of two reach this one-sample base, which is
    // its own transform.
    if (n == 1)
        return x;
    std::vector<Complex> even(n / 2), odd(n / 2);
    for (std::size_t j = 0; j < n / 2; ++j)
    {
        even[j] = x[2 * j];
        odd[j] = x[2 * j + 1];
    }
    const std::vector<Complex> e = longDoubleFFT(even);
    const std::vector<Complex> o = longDoubleFFT(odd);
    std::vector<Complex> spectrum(n);
    for (std::size_t k = 0; k < n / 2; ++k)
    {
        // Butterfly: bins k and k + n/2 share the twiddled odd term with opposite signs; for n = 8
        // and k = 1 the twiddle is e^(-iπ/4).
        const Complex t = std::polar(1.0L, -kTwoPi * static_cast<long double>(k) / static_cast<long double>(n)) * o[k];
        spectrum[k] = e[k] + t;
        spectrum[k + n / 2] = e[k] - t;
    }
    return spectrum;
}

std::vector<Complex> directDFT(const std::vector<float>& x)
{
    const std::size_t n = x.size();
    // A table of the n roots turns the O(n²) sum into index arithmetic.
    std::vector<Complex> roots(n);
    for (std::size_t j = 0; j < n; ++j)
        roots[j] = std::polar(1.0L, -kTwoPi * static_cast<long double>(j) / static_cast<long double>(n));
    std::vector<Complex> spectrum(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        Complex sum = 0;
        std::size_t index = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            sum += roots[index] * static_cast<long double>(x[j]);
            // Keeps index equal to jk mod n without multiplying; for k = 3 and n = 8 it walks 0,
            // 3, 6, 1, 4, 7, 2, 5.
            index += k;
            if (index >= n)
                index -= n;
        }
        spectrum[k] = sum;
    }
    return spectrum;
}
} // namespace

std::vector<std::complex<long double>> ReferenceDFT::spectrum(const std::vector<float>& x)
{
    if (x.size() <= 4096)
        return directDFT(x);
    std::vector<Complex> full = longDoubleFFT(std::vector<Complex>(x.begin(), x.end()));
    // The bins above N/2 mirror the lower ones for real input, so they are dropped.
    full.resize(x.size() / 2 + 1);
    return full;
}

std::vector<float> ReferenceDFT::packed(const std::vector<std::complex<long double>>& spectrum)
{
    // N comes back from the bin count: 513 bins give N = 1024, with Nyquist at bin 512.
    const std::size_t n = 2 * (spectrum.size() - 1);
    std::vector<float> packed(n);
    packed[0] = static_cast<float>(spectrum[0].real());
    packed[1] = static_cast<float>(spectrum[n / 2].real());
    for (std::size_t k = 1; k < n / 2; ++k)
    {
        packed[2 * k] = static_cast<float>(spectrum[k].real());
        packed[2 * k + 1] = static_cast<float>(spectrum[k].imag());
    }
    return packed;
}
