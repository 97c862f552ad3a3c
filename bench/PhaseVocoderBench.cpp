#include "bench/LevelCap.h"
#include "engine/pvoc/CLumoraMC.h"
#include "foundation/VnlfFunctionTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kChannels = 2;
// The core's output per engine block at 44100 Hz: two hops of 512.
constexpr int kBlock = 1024;
constexpr int kSignalFrames = 1 << 16;

// A 110 Hz harmonic tone with a different phase per channel.
std::vector<float> harmonicTone(int channel)
{
    std::vector<float> x(static_cast<std::size_t>(kSignalFrames), 0.0f);
    for (int h = 1; h * 110 < 2000; ++h)
        for (int i = 0; i < kSignalFrames; ++i)
            x[static_cast<std::size_t>(i)] += static_cast<float>(
                0.2 / h * std::sin(2.0 * 3.141592653589793 * 110.0 * h * i / kRate + channel * 0.3 * h));
    return x;
}

// One stereo block through the stretcher as the engine drives it (FFT 4096,
// half hops, 2 kHz band), at the stretch given in hundredths. Items are
// frames per channel. Creation selects the best level; the table is then
// capped at maxLevel for the timed blocks. The FFT object keeps the class of
// the level it was created at, so a generic cap times the table's vector and
// spectrum operations at the generic level around the best FFT.
void stretchStereoBlocks(benchmark::State& state, int maxLevel)
{
    vnlfInit(-1);
    CLumoraMC* mc = new CLumoraMC(kBlock, kChannels, kRate, 2);
    if (mc == nullptr || mc->initialise() != kStatusOk)
    {
        delete mc;
        state.SkipWithError("no stretcher");
        return;
    }
    float stretch = static_cast<float>(state.range(0)) / 100.0f;
    mc->setStretch(&stretch);
    mc->setCutoffFrequency(2000.0f);
    const std::vector<float> left = harmonicTone(0);
    const std::vector<float> right = harmonicTone(1);
    std::vector<float> outLeft(kBlock), outRight(kBlock);
    float* out[kChannels] = {outLeft.data(), outRight.data()};
    int position = 0;
    auto oneBlock = [&] {
        const int frames = mc->getFramesNeeded();
        if (position + frames > kSignalFrames)
            position = 0;
        float* in[kChannels] = {const_cast<float*>(left.data()) + position, const_cast<float*>(right.data()) + position};
        position += frames;
        return mc->process(in, frames, out);
    };
    {
        const LevelCap level(state, maxLevel);
        for (int warmUp = 0; warmUp < 8; ++warmUp)
            oneBlock();
        for (auto _ : state)
            benchmark::DoNotOptimize(oneBlock());
        state.SetItemsProcessed(state.iterations() * kBlock);
    }
    delete mc;
}

void BM_PhaseVocoderStereoGeneric(benchmark::State& state)
{
    stretchStereoBlocks(state, 0);
}

void BM_PhaseVocoderStereoBest(benchmark::State& state)
{
    stretchStereoBlocks(state, -1);
}
} // namespace

BENCHMARK(BM_PhaseVocoderStereoGeneric)->Arg(100)->Arg(150)->Arg(200);
BENCHMARK(BM_PhaseVocoderStereoBest)->Arg(100)->Arg(150)->Arg(200);
