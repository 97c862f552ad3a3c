/*
 * Times five meter types on stereo 1024-frame blocks at 48 kHz, under both the generic level and
 * the best. Each pass processes in place a fresh copy of a fixed sine.
 */
#include "bench/LevelCap.h"
#include "metering/CMeteringIf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kBlock = 1024;
constexpr int kChannels = 2;

// A stereo block of the given meter type at 48 kHz, in dB, in place. Args:
// the meter type, the level cap.
void BM_MeterStereo(benchmark::State& state)
{
    CMeteringIf* meter = nullptr;
    if (CMeteringIf::createInstance(&meter, 48000, kChannels, static_cast<MeterType>(state.range(0))) != kStatusOk)
    {
        state.SkipWithError("no meter");
        return;
    }
    {
        const LevelCap level(state, static_cast<int>(state.range(1)));
        std::vector<float> input(static_cast<std::size_t>(kChannels * kBlock));
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = 0.5f * std::sin(0.0654f * static_cast<float>(i));
        std::vector<float> buffer(input.size());
        for (auto _ : state)
        {
            // Processing is in place, so the input is copied back each pass; otherwise the meter
            // would read its own dB output.
            std::copy(input.begin(), input.end(), buffer.begin());
            meter->process(buffer.data(), buffer.data(), kBlock);
            benchmark::DoNotOptimize(buffer.data());
        }
        // Items are frames per channel, 1024 per pass.
        state.SetItemsProcessed(state.iterations() * kBlock);
    }
    CMeteringIf::destroyInstance(&meter);
}
BENCHMARK(BM_MeterStereo)->ArgsProduct({{kMeterTypePPM, kMeterTypeLEQA, kMeterTypeLeq1770, kMeterTypeFastTruePeak, kMeterTypeTruePeak}, {0, -1}});
} // namespace
