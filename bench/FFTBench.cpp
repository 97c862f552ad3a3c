#include "bench/FFTRoundTrip.h"
#include "bench/LevelCap.h"
#include "foundation/VnlfFunctionTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// One forward and one inverse transform of a block, at the level the cap
// selects (0: generic, -1: the best the processor supports). The best level
// is installed again afterwards for the benchmarks that follow.
void forwardInverse(benchmark::State& state, int levelCap)
{
    const LevelCap level(state, levelCap);
    const int n = static_cast<int>(state.range(0));
    std::vector<float> signal(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        signal[i] = std::sin(0.01f * static_cast<float>(i));
    if (!timeFFTRoundTrip(state, signal))
        state.SkipWithError("no FFT object");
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
