// Each processor level against the generic one: FFTs and the vector kernels.
// Arguments: the level cap, then the size.
#include "bench/FFTRoundTrip.h"
#include "bench/LevelCap.h"
#include "foundation/VnlfFunctionTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
// The five levels every kernel benchmark runs at; ArgsProduct crosses them with the sizes, so
// BM_LevelFFT has 5 * 2 = 10 cases.
const std::vector<std::int64_t> kLevelArgs = {kLevelGen, kLevelSSE2, kLevelSSE3, kLevelSSE4, kLevelAVX};

// A fixed seed gives the same values at every level, so timings compare like with like.
std::vector<float> values(int count, float low, float high, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(low, high);
    std::vector<float> v(static_cast<std::size_t>(count));
    for (float& x : v)
        x = uniform(random);
    return v;
}

// Whether the level of the first argument, capped for by level, is in
// effect; the benchmark is skipped where the processor lacks it.
bool levelInEffect(benchmark::State& state, const LevelCap& level)
{
    // Skipping still returns false, so callers leave the timed loop unentered.
    if (!level.reached())
        state.SkipWithError("level not supported by this processor");
    return level.reached();
}

void BM_LevelFFT(benchmark::State& state)
{
    const LevelCap level(state, static_cast<int>(state.range(0)));
    if (levelInEffect(state, level))
        timeFFTRoundTrip(state, values(static_cast<int>(state.range(1)), -1.0f, 1.0f, 1));
}

// The kernels run on the same arrays every time, so b undoes a where a
// kernel accumulates: reciprocals of a, or as pairs the conjugates of unit
// complex numbers in a; results never drift into denormals or infinities.
template <class Kernel>
void runKernel(benchmark::State& state, Kernel kernel)
{
    const LevelCap level(state, static_cast<int>(state.range(0)));
    if (!levelInEffect(state, level))
        return;
    const int n = static_cast<int>(state.range(1));
    // Holds 2n floats, enough for n interleaved pairs for the kernels that read complex data.
    std::vector<float> a = values(2 * n, 0.5f, 2.0f, 2);
    std::vector<float> b(a.size());
    // For each i, a[i] * b[i] is about 1, so multiplying out by a and then by b leaves out roughly
    // unchanged.
    for (std::size_t i = 0; i < a.size(); ++i)
        b[i] = 1.0f / a[i];
    // out starts in [0.5, 2] with its own seed, distinct from a.
    std::vector<float> out = values(2 * n, 0.5f, 2.0f, 4);
    for (auto _ : state)
    {
        kernel(out.data(), a.data(), b.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Items count n per pass, whether a kernel makes one call or two.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_LevelWrapPhase(benchmark::State& state)
{
    runKernel(state, [](float* out, const float* a, const float*, int n) {
        vnlfFunctionTable.vnlfWrapPhase(out, a, n);
    });
}

void BM_LevelPhase(benchmark::State& state)
{
    runKernel(state, [](float* out, const float* a, const float*, int n) { vnlfFunctionTable.vnlfPhase(out, a, n); });
}

void BM_LevelMagnitude(benchmark::State& state)
{
    runKernel(state, [](float* out, const float* a, const float*, int n) {
        vnlfFunctionTable.vnlfMagnitude(out, a, n);
    });
}

void BM_LevelMulComplex(benchmark::State& state)
{
    // Gives 1024 unit complex numbers and their conjugates; each product u * conj(u) = 1, so two
    // multiplications keep out at its size. The registered size is 1024, so the lambda never reads
    // past these arrays.
    const std::vector<float> turns = values(1024, -3.0f, 3.0f, 5);
    std::vector<float> unit(2 * turns.size()), conjugate(unit.size());
    for (std::size_t k = 0; k < turns.size(); ++k)
    {
        unit[2 * k] = conjugate[2 * k] = std::cos(turns[k]);
        unit[2 * k + 1] = std::sin(turns[k]);
        conjugate[2 * k + 1] = -unit[2 * k + 1];
    }
    runKernel(state, [&unit, &conjugate](float* out, const float*, const float*, int n) {
        vnlfFunctionTable.vnlfMulComplex(out, unit.data(), n);
        vnlfFunctionTable.vnlfMulComplex(out, conjugate.data(), n);
    });
}

void BM_LevelMul(benchmark::State& state)
{
    runKernel(state, [](float* out, const float* a, const float* b, int n) {
        vnlfFunctionTable.vnlfMul(out, a, n);
        // out * a * (1 / a) returns out to about its start, so repeated passes don't grow or
        // shrink it.
        vnlfFunctionTable.vnlfMul(out, b, n);
    });
}

void BM_LevelMulAdd(benchmark::State& state)
{
    runKernel(state, [](float* out, const float* a, const float* b, int n) {
        vnlfFunctionTable.vnlfMulAdd(out, a, b, n);
        // Because a * b is about 1 for every element, subtracting 1 after the accumulate keeps out
        // from growing by one per pass.
        vnlfFunctionTable.vnlfAddScalar(out, -1.0f, n);
    });
}

void BM_LevelDotProduct(benchmark::State& state)
{
    runKernel(state, [](float* out, const float* a, const float* b, int n) {
        vnlfFunctionTable.vnlfDotProduct(a, b, out, n);
    });
}

void BM_LevelFindMax(benchmark::State& state)
{
    runKernel(state, [](float* out, const float* a, const float*, int n) {
        // The index is kept alive as well, so the search can't be dropped when only the value is
        // used.
        int index = 0;
        vnlfFunctionTable.vnlfFindMax(a, out, &index, n);
        benchmark::DoNotOptimize(index);
    });
}

void BM_LevelThresholdBelow(benchmark::State& state)
{
    runKernel(state, [](float* out, const float*, const float*, int n) {
        // Runs in place on out, so after the first pass the kernel sees its own previous results.
        vnlfFunctionTable.vnlfThresholdBelow(out, 1.0f, 1.0f, n);
    });
}

void BM_LevelExp(benchmark::State& state)
{
    runKernel(state, [](float* out, const float* a, const float*, int n) {
        // Resetting out to a each pass keeps the input in [0.5, 2]; without the reset, 2 would
        // become exp(2) ≈ 7.39, then about 1618, and then overflow.
        vnlfFunctionTable.vnlfSetZero(out, n);
        vnlfFunctionTable.vnlfAdd(out, a, n);
        vnlfFunctionTable.vnlfExp(out, n);
    });
}

void BM_LevelThresholdLog(benchmark::State& state)
{
    runKernel(state, [](float* out, const float* a, const float*, int n) {
        // The same reset gives every pass the same input instead of the previous pass's
        // logarithms.
        vnlfFunctionTable.vnlfSetZero(out, n);
        vnlfFunctionTable.vnlfAdd(out, a, n);
        vnlfFunctionTable.vnlfThresholdLog(out, 1e-24f, 1e-24f, n);
    });
}
} // namespace

// The first argument is the level cap and the second the size, matching state.range(0) and
// range(1) in runKernel.
BENCHMARK(BM_LevelFFT)->ArgsProduct({kLevelArgs, {1024, 4096}});
BENCHMARK(BM_LevelWrapPhase)->ArgsProduct({kLevelArgs, {1024}});
BENCHMARK(BM_LevelPhase)->ArgsProduct({kLevelArgs, {512}});
BENCHMARK(BM_LevelMagnitude)->ArgsProduct({kLevelArgs, {512}});
BENCHMARK(BM_LevelMulComplex)->ArgsProduct({kLevelArgs, {1024}});
BENCHMARK(BM_LevelMul)->ArgsProduct({kLevelArgs, {1024}});
BENCHMARK(BM_LevelMulAdd)->ArgsProduct({kLevelArgs, {1024}});
BENCHMARK(BM_LevelDotProduct)->ArgsProduct({kLevelArgs, {1024}});
BENCHMARK(BM_LevelFindMax)->ArgsProduct({kLevelArgs, {1024}});
BENCHMARK(BM_LevelThresholdBelow)->ArgsProduct({kLevelArgs, {1024}});
BENCHMARK(BM_LevelExp)->ArgsProduct({kLevelArgs, {1024}});
BENCHMARK(BM_LevelThresholdLog)->ArgsProduct({kLevelArgs, {1024}});
