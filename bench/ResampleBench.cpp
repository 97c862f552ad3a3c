/*
 * Times three resamplers on stereo 1024-frame blocks of fixed pseudo-random noise. They are a sinc
 * resampler at four ratios, an oversampler at factors 4 and 6, and a Hermite resampler at one
 * fixed ratio. The first two also run under the generic and the best table level.
 */
#include "bench/LevelCap.h"
#include "engine/resample/CFastResample.h"
#include "engine/resample/CResampleBase.h"
#include "engine/resample/CSimpleUpsample.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kBlock = 1024;

std::vector<float> stereoNoise(int frames)
{
    std::vector<float> x(static_cast<std::size_t>(2 * frames));
    unsigned state = 12345u;
    for (float& v : x)
    {
        // A fixed-seed linear congruential step. The top 24 bits divided by 2^24 give [0, 1), and
        // the shift moves the value into [-0.5, 0.5).
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

// The engine's final resampler: quality 3, stereo, in place, 1024-frame
// blocks. Args: inRate / outRate in percent, the level cap (its filter uses
// no table operation, so the level should not matter).
void BM_SincQuality3Stereo(benchmark::State& state)
{
    const float ratio = static_cast<float>(state.range(0)) / 100.0f;
    CResampleBase* r = nullptr;
    createResampler(&r, 3, kBlock, 2, 0, 1);
    {
        const LevelCap level(state, static_cast<int>(state.range(1)));
        const std::vector<float> input = stereoNoise(kBlock);
        // The buffer holds three stereo blocks, but only the first block's worth is refilled each
        // pass.
        std::vector<float> buffer(static_cast<std::size_t>(2 * kBlock * 3));
        for (auto _ : state)
        {
            // Input and output share the buffer, so the noise is restored before each call.
            std::copy(input.begin(), input.end(), buffer.begin());
            benchmark::DoNotOptimize(resampleProcess(r, buffer.data(), buffer.data(), ratio, 1.0f, 2, kBlock));
        }
        state.SetItemsProcessed(state.iterations() * kBlock);
    }
    destroyResampler(&r);
}
BENCHMARK(BM_SincQuality3Stereo)->ArgsProduct({{50, 100, 150, 200}, {0, -1}});

// The true-peak meter's oversampler at the generic level and at the best one
// (its dot products go through the operation table).
void BM_SimpleUpsampleStereo(benchmark::State& state)
{
    CSimpleUpsample u;
    u.init(2, kBlock, static_cast<int>(state.range(0)));
    const LevelCap level(state, static_cast<int>(state.range(1)));
    const std::vector<float> input = stereoNoise(kBlock);
    // Each channel gets six blocks of output, enough at both registered factors, 4 and 6; dst[1]
    // therefore starts kBlock * 6 in.
    std::vector<float> out(static_cast<std::size_t>(2 * kBlock * 6));
    const float* in[] = {input.data(), input.data() + kBlock};
    float* dst[] = {out.data(), out.data() + kBlock * 6};
    for (auto _ : state)
        benchmark::DoNotOptimize(u.process(const_cast<float**>(in), kBlock, dst));
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_SimpleUpsampleStereo)->Args({4, 0})->Args({4, -1})->Args({6, 0})->Args({6, -1});

void BM_FastResampleHermiteStereo(benchmark::State& state)
{
    CFastResample r(2, kBlock, 1);
    r.init();
    const std::vector<float> input = stereoNoise(kBlock);
    // Each channel gets five blocks of output, and the second channel's pointer starts kBlock * 5
    // in.
    std::vector<float> out(static_cast<std::size_t>(2 * kBlock * 5));
    const float* in[] = {input.data(), input.data() + kBlock};
    float* dst[] = {out.data(), out.data() + kBlock * 5};
    for (auto _ : state)
        benchmark::DoNotOptimize(r.process(const_cast<float**>(in), kBlock, dst, 1.0f / 4.13f));
    // Items count input frames per channel, not output frames.
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FastResampleHermiteStereo);
} // namespace
