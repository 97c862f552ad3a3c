/*
 * Times a two-channel split at three formant factors and a spectral envelope at three orders. Both
 * are fed a synthetic harmonic tone with one resonance, and each run labels the operation-table
 * level in effect. The split streams 512-frame blocks through a rotating read position. The
 * envelope's input spectrum is computed once, outside the timing.
 */
#include "engine/split/CFFTSplit.h"
#include "engine/split/CSpectralEnvelope.h"
#include "foundation/VnlfFunctionTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kFrameSize = 1024;
constexpr int kBlock = 512;
constexpr int kChannels = 2;

// A 150 Hz harmonic tone with one resonance, the kind of frame the warp sees.
std::vector<float> voiceLike(int frames)
{
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    // Harmonics run while h * 150 is below 22050: h = 146 (21900 Hz) is the last one, and h = 147
    // would land exactly on 22050.
    for (int h = 1; h * 150 < kRate / 2; ++h)
    {
        const double f = h * 150.0;
        // A peak centred on 900 Hz: at 900 Hz the gain is 1, and at 1100 Hz it is 1 / (1 + 1) =
        // 0.5.
        const double gain = 1.0 / (1.0 + std::pow((f - 900.0) / 200.0, 2.0));
        for (int i = 0; i < frames; ++i)
            x[i] += static_cast<float>(0.1 * gain * std::sin(2.0 * 3.141592653589793 * f * i / kRate + h));
    }
    return x;
}

// Two channels at 44100 Hz in host-sized blocks; the argument is the formant
// factor in hundredths (100: no warp). Items are frames per channel.
void BM_FFTSplitProcess(benchmark::State& state)
{
    CFFTSplit* split = nullptr;
    if (createFFTSplit(&split, kRate, kChannels, 2000.0f, kFrameSize, 0) != kStatusOk)
    {
        state.SkipWithError("no split");
        return;
    }
    split->setFormantFactor(static_cast<float>(state.range(0)) / 100.0f);
    // The signal is 64 blocks long, but the position wraps at 63 blocks, so the last start is 62 *
    // 512 = 31744 and a read ends at 32256, within 32768.
    const std::vector<float> signal = voiceLike(64 * kBlock);
    std::vector<float> low(kChannels * 2 * kFrameSize), high(low.size());
    float* lowOut[kChannels] = {low.data(), low.data() + 2 * kFrameSize};
    float* highOut[kChannels] = {high.data(), high.data() + 2 * kFrameSize};
    int position = 0;
    for (auto _ : state)
    {
        // Both channels read the same samples, so the two channels get identical input.
        float* in[kChannels] = {const_cast<float*>(signal.data()) + position, const_cast<float*>(signal.data()) + position};
        benchmark::DoNotOptimize(split->process(in, lowOut, highOut, kBlock, 0.0f));
        position = (position + kBlock) % (63 * kBlock);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.SetLabel("level " + std::to_string(vnlfGetLevel()));
    destroyObject(&split);
}

// One envelope of a frame of the voice-like tone; the argument is the order.
void BM_SpectralEnvelopeCompute(benchmark::State& state)
{
    CSpectralEnvelope* envelope = nullptr;
    if (createSpectralEnvelope(&envelope, kFrameSize) != kStatusOk)
    {
        state.SkipWithError("no envelope");
        return;
    }
    envelope->setOrder(static_cast<int>(state.range(0)));
    const std::vector<float> signal = voiceLike(kFrameSize);
    std::vector<float> magnitudes(kFrameSize), result(kFrameSize);
    // A direct DFT of the sine-windowed frame fills only the first 512 bins; the upper half of
    // magnitudes stays zero.
    for (int k = 0; k < kFrameSize / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int j = 0; j < kFrameSize; ++j)
        {
            const double w = std::sin(3.141592653589793 * j / kFrameSize) * signal[j];
            re += w * std::cos(2.0 * 3.141592653589793 * j * k / kFrameSize);
            im -= w * std::sin(2.0 * 3.141592653589793 * j * k / kFrameSize);
        }
        magnitudes[k] = static_cast<float>(std::hypot(re, im));
    }
    std::vector<float> work(kFrameSize);
    for (auto _ : state)
    {
        // The copy is reset each pass, so every call starts from the same magnitudes whatever
        // compute does to its first argument.
        work = magnitudes;
        envelope->compute(work.data(), result.data());
        benchmark::DoNotOptimize(result.data());
    }
    // Reports the count from the last timed call only.
    state.counters["passes"] = envelope->getLastIterations();
    state.SetLabel("level " + std::to_string(vnlfGetLevel()));
    destroyObject(&envelope);
}
} // namespace

BENCHMARK(BM_FFTSplitProcess)->Arg(100)->Arg(150)->Arg(70);
BENCHMARK(BM_SpectralEnvelopeCompute)->Arg(16)->Arg(128)->Arg(256);
