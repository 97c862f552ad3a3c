#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// One forward and one inverse transform of a block, at the level the cap
// selects (0: generic, -1: the best the processor supports). The best level
// is installed again afterwards for the benchmarks that follow.
void forwardInverse(benchmark::State& state, int levelCap)
{
    vnlfInit(levelCap);
    const int n = static_cast<int>(state.range(0));
    CvnlfFFT_If* fft = nullptr;
    if (vnlfFunctionTable.vnlfCreateFFT(&fft, n, 1, kWindowRect) != kStatusOk)
    {
        state.SkipWithError("no FFT object");
        return;
    }
    std::vector<float> signal(static_cast<std::size_t>(n)), spectrum(signal.size()), restored(signal.size());
    for (int i = 0; i < n; ++i)
        signal[i] = std::sin(0.01f * static_cast<float>(i));
    for (auto _ : state)
    {
        fft->forward(spectrum.data(), signal.data());
        fft->inverse(restored.data(), spectrum.data());
        benchmark::DoNotOptimize(restored.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel("level " + std::to_string(vnlfGetLevel()));
    vnlfFunctionTable.vnlfDestroyFFT(&fft);
    vnlfInit(-1);
}

void BM_FFTForwardInverseGeneric(benchmark::State& state)
{
    forwardInverse(state, kLevelGen);
}

void BM_FFTForwardInverseBestLevel(benchmark::State& state)
{
    forwardInverse(state, -1);
}
} // namespace

BENCHMARK(BM_FFTForwardInverseGeneric)->Arg(1024)->Arg(4096);
BENCHMARK(BM_FFTForwardInverseBestLevel)->Arg(1024)->Arg(4096);
