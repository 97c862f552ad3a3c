/*
 * Checks the generic level's real FFT against hand-worked spectra and a long-double DFT, and
 * checks its inverse, zero padding, in-place use and allocation behaviour. Each test installs the
 * generic level in SetUp, then builds objects through ScopedFFT or forwardOf. Spectra use the
 * packed layout that relativeError reads: float 0 is the DC value, float 1 the Nyquist value, and
 * floats 2k and 2k+1 are the real and imaginary parts of bin k. Neither direction scales, so
 * inverse(forward(x)) returns the block size times x.
 */
#include "FFTTestSupport.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/ReferenceDFT.h"
#include "tests/support/SignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
class GenericFFT : public ::testing::Test
{
protected:
    // Every test starts with the generic level installed, so the factory and table entries used
    // below are that level's.
    void SetUp() override { vnlfInit(kLevelGen); }
};

// Forward transform of in with a rectangular window; the output holds in.size() × factor floats,
// the padded block size.
std::vector<float> forwardOf(const std::vector<float>& in, int factor = 1)
{
    ScopedFFT fft(static_cast<int>(in.size()), factor, kWindowRect);
    std::vector<float> out(in.size() * static_cast<std::size_t>(factor));
    fft->forward(out.data(), in.data());
    return out;
}

TEST_F(GenericFFT, ExactSmallTransforms)
{
    // For N = 8 an impulse at sample 1 gives bins e^(−2πik/8), whose parts at k = 1 and 3 are ±h.
    const float h = std::sqrt(0.5f);
    struct Case
    {
        std::vector<float> in, spectrum;
    } const cases[] = {
        {{0, 1, 0, -1}, {0, 0, 0, -2}},
        {{1, 2, 3, 4}, {10, -2, -2, 2}},
        {{1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 0, 1, 0}},
        {{0, 1, 0, 0, 0, 0, 0, 0}, {1, -1, h, -h, 0, -1, -h, -h}},
    };
    // Worked case {0, 1, 0, −1}: bin 1 is −i − i = −2i and bins 0 and 2 cancel, so the packed
    // result is DC 0, Nyquist 0, then (0, −2).
    for (const Case& c : cases)
    {
        const std::vector<float> out = forwardOf(c.in);
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.spectrum[i], 1e-6f) << "N " << c.in.size() << " index " << i;
    }
}

TEST_F(GenericFFT, InverseOfSmallSpectraCarriesTheFactorN)
{
    ScopedFFT fft(4, 1, kWindowRect);
    // The forward of {0, 1, 0, −1}; with no 1/N applied the inverse returns 4 × that signal, and
    // the last check shows the inverse leaves its input unchanged.
    const std::vector<float> spectrum = {0, 0, 0, -2};
    std::vector<float> out(4);
    fft->inverse(out.data(), spectrum.data());
    const std::vector<float> expected = {0, 4, 0, -4};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(spectrum, (std::vector<float>{0, 0, 0, -2}));
}

// ‖FFT − DFT‖ / ‖DFT‖ over the packed floats, the DFT in long double.
double relativeError(const std::vector<float>& packed, const std::vector<std::complex<long double>>& reference)
{
    // n floats hold n/2 + 1 bins, so reference needs at least n/2 + 1 entries; the real parts of
    // bins 0 and n/2 sit at floats 0 and 1.
    const std::size_t n = packed.size();
    auto term = [&](long double got, long double want, long double& err, long double& norm) {
        err += (got - want) * (got - want);
        norm += want * want;
    };
    long double err = 0, norm = 0;
    term(packed[0], reference[0].real(), err, norm);
    term(packed[1], reference[n / 2].real(), err, norm);
    for (std::size_t k = 1; k < n / 2; ++k)
    {
        term(packed[2 * k], reference[k].real(), err, norm);
        term(packed[2 * k + 1], reference[k].imag(), err, norm);
    }
    // Both sums are of squares, so the root of their ratio is the L2 relative error.
    return static_cast<double>(std::sqrt(err / norm));
}

TEST_F(GenericFFT, ForwardMatchesAHighPrecisionDFT)
{
    // Sizes 4 to 32768 in doublings; the bound runs from about 1.1e-7 at N = 4 to about 3.1e-7 at
    // N = 32768.
    for (int n = 4; n <= 32768; n *= 2)
    {
        // Seeded by n, so each size gets its own fixed noise.
        const std::vector<float> x = SignalGenerator::uniformNoise(n, static_cast<unsigned>(n), 1.0f);
        const double error = relativeError(forwardOf(x), ReferenceDFT::spectrum(x));
        // Float rounding grows with the root of the number of stages.
        EXPECT_LT(error, 8e-8 * std::sqrt(std::log2(n))) << "N " << n;
    }
}

TEST_F(GenericFFT, InverseOfForwardGivesNTimesTheSignal)
{
    for (int n = 4; n <= 8192; n *= 2)
    {
        const std::vector<float> x = SignalGenerator::uniformNoise(n, 7u + static_cast<unsigned>(n), 1.0f);
        ScopedFFT fft(n, 1, kWindowRect);
        std::vector<float> spectrum(n), back(n);
        fft->forward(spectrum.data(), x.data());
        fft->inverse(back.data(), spectrum.data());
        double err = 0, norm = 0;
        for (int i = 0; i < n; ++i)
        {
            // The inverse is unscaled, so the target is n × x; at n = 4 each sample should come
            // back four times larger.
            const double want = static_cast<double>(n) * x[i];
            err += (back[i] - want) * (back[i] - want);
            norm += want * want;
        }
        EXPECT_LT(std::sqrt(err / norm), 1e-7 * std::sqrt(std::log2(n))) << "N " << n;
    }
}

TEST_F(GenericFFT, ZeroPaddingTransformsTheLongerBlock)
{
    const std::vector<float> x = {1, -2, 3, 0.5f};
    ScopedFFT fft(4, 2, kWindowRect);
    // Filled with 42 so any of the 8 floats the forward left unwritten would differ from the
    // reference.
    std::vector<float> spectrum(8, 42.0f);
    fft->forward(spectrum.data(), x.data());
    // The reference is the 8-point DFT of the four samples followed by four zeros.
    const std::vector<float> expected = ReferenceDFT::packed(ReferenceDFT::spectrum({1, -2, 3, 0.5f, 0, 0, 0, 0}));
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(spectrum[i], expected[i], 1e-5f) << i;

    std::vector<float> back(8);
    fft->inverse(back.data(), spectrum.data());
    // The inverse scale is the padded size 8, not the 4 input samples; only the first 4 outputs
    // are checked.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], 8.0f * x[i], 1e-5f) << i;
}

TEST_F(GenericFFT, InPlaceEqualsOutOfPlaceAndRepeats)
{
    const int n = 512;
    const std::vector<float> x = SignalGenerator::uniformNoise(n, 11, 1.0f);
    ScopedFFT fft(n, 1, kWindowRect);
    // inPlace starts as a copy of x and is transformed over itself.
    std::vector<float> first(n), second(n), inPlace(x);
    fft->forward(first.data(), x.data());
    fft->forward(second.data(), x.data());
    fft->forward(inPlace.data(), inPlace.data());
    // Exact equality: a second call on the same object must give the same bits, so nothing carried
    // between calls changes results.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, inPlace);

    std::vector<float> back(n);
    fft->inverse(back.data(), first.data());
    fft->inverse(inPlace.data(), inPlace.data());
    EXPECT_EQ(back, inPlace);
}

TEST_F(GenericFFT, TransformsAllocateNothing)
{
    const int n = 1024;
    // Created before the counter so creation's allocations are not counted; a Hann window with
    // factor 2 takes the windowed, padded path.
    ScopedFFT fft(n, 2, kWindowHann);
    std::vector<float> x = SignalGenerator::uniformNoise(n, 3, 1.0f);
    std::vector<float> buffer(2 * n);
    // Counts from here on, so only the two transform calls run while it is live.
    AllocationCounter counter;
    fft->forward(buffer.data(), x.data());
    fft->inverse(buffer.data(), buffer.data());
    EXPECT_EQ(counter.total(), 0);
}

TEST_F(GenericFFT, SineLandsInItsBin)
{
    const int n = 256;
    const int bin = 37;
    std::vector<float> x(n);
    // A cosine exactly at bin 37 of 256 puts real part N/2 = 128 in packed bin 37 and nothing
    // elsewhere.
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::cos(2.0 * 3.14159265358979323846 * bin * i / n));
    const std::vector<float> spectrum = forwardOf(x);
    EXPECT_NEAR(spectrum[2 * bin], n / 2.0f, 1e-3f);
    // Only bins 1 to N/2 − 1 are checked; the DC and Nyquist floats are not.
    for (int k = 1; k < n / 2; ++k)
    {
        if (k == bin)
            continue;
        EXPECT_NEAR(spectrum[2 * k], 0.0f, 1e-3f) << k;
        EXPECT_NEAR(spectrum[2 * k + 1], 0.0f, 1e-3f) << k;
    }
}
} // namespace
