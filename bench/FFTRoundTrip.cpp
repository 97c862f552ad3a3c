/*
 * Builds one FFT object of the signal's length with kWindowRect, then times a forward and an
 * inverse transform per iteration, counts samples per pass and destroys the object after the loop.
 */
#include "bench/FFTRoundTrip.h"

#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

bool timeFFTRoundTrip(benchmark::State& state, const std::vector<float>& signal)
{
    const int n = static_cast<int>(signal.size());
    CvnlfFFT_If* fft = nullptr;
    // A failed creation returns before any timing, so the caller can mark the benchmark skipped.
    if (vnlfFunctionTable.vnlfCreateFFT(&fft, n, 1, kWindowRect) != kStatusOk)
        return false;
    std::vector<float> spectrum(signal.size()), restored(signal.size());
    for (auto _ : state)
    {
        fft->forward(spectrum.data(), signal.data());
        fft->inverse(restored.data(), spectrum.data());
        benchmark::DoNotOptimize(restored.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    vnlfFunctionTable.vnlfDestroyFFT(&fft);
    return true;
}
