// Streams 60 s of 44.1 kHz stereo harmonic material up by seven semitones with
// the formants kept in place, in 512-frame blocks on one thread, through the
// pitcher and through the libraries users would otherwise pick. Reports the
// real-time factor, the 99th and 99.9th percentile of the per-block time, and
// each one's total time as a ratio to ours.
#include "engine/CLumoraRTPitcher.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kBlock = 512;
constexpr int kChannels = 2;
const double kPitch = std::pow(2.0, 7.0 / 12.0);

// A voice-like harmonic tone: 20 partials under a moving formant, a slow vibrato.
const std::vector<float>& material()
{
    static const std::vector<float> signal = [] {
        std::vector<float> x(static_cast<std::size_t>(kRate * kSeconds));
        double phase = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const double t = static_cast<double>(i) / kRate;
            const double f0 = 160.0 * (1.0 + 0.02 * std::sin(2.0 * M_PI * 5.0 * t)) * (1.0 + 0.25 * std::sin(2.0 * M_PI * 0.2 * t));
            phase += 2.0 * M_PI * f0 / kRate;
            const double formant = 900.0 + 400.0 * std::sin(2.0 * M_PI * 0.5 * t);
            double sample = 0.0;
            for (int k = 1; k <= 20; ++k)
            {
                const double d = (k * f0 - formant) / 500.0;
                sample += std::exp(-d * d) * std::sin(k * phase) / k;
            }
            x[i] = static_cast<float>(0.3 * sample);
        }
        return x;
    }();
    return signal;
}

// CPU time of this thread: a block preempted by another process costs no more.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct Timing
{
    double seconds = 0.0;
    std::vector<double> blocks;
};

// Runs process(in, out) over every block of the material and times each call.
Timing stream(const std::function<void(float* const*, float* const*, int)>& process)
{
    const std::vector<float>& x = material();
    std::vector<float> in[kChannels], out[kChannels];
    float* inPointers[kChannels];
    float* outPointers[kChannels];
    for (int c = 0; c < kChannels; ++c)
    {
        in[c].resize(kBlock);
        out[c].resize(kBlock);
        inPointers[c] = in[c].data();
        outPointers[c] = out[c].data();
    }
    Timing timing;
    for (std::size_t start = 0; start + kBlock <= x.size(); start += kBlock)
    {
        for (int c = 0; c < kChannels; ++c)
            std::copy_n(x.begin() + static_cast<long>(start), kBlock, in[c].begin());
        const double begin = threadSeconds();
        process(inPointers, outPointers, kBlock);
        const double seconds = threadSeconds() - begin;
        timing.blocks.push_back(seconds);
        timing.seconds += seconds;
        benchmark::DoNotOptimize(out[0].data());
    }
    return timing;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

double& lumoraSeconds()
{
    static double seconds = 0.0;
    return seconds;
}

void report(benchmark::State& state, const Timing& timing)
{
    state.SetIterationTime(timing.seconds);
    state.counters["realtime_x"] = kSeconds / timing.seconds;
    state.counters["p99_us"] = 1e6 * percentile(timing.blocks, 0.99);
    state.counters["p999_us"] = 1e6 * percentile(timing.blocks, 0.999);
    state.counters["median_us"] = 1e6 * percentile(timing.blocks, 0.5);
    state.counters["max_after_first_us"] = 1e6 * *std::max_element(timing.blocks.begin() + 1, timing.blocks.end());
    if (lumoraSeconds() > 0.0)
        state.counters["time_vs_lumora"] = timing.seconds / lumoraSeconds();
}

void BM_LumoraPitcher(benchmark::State& state)
{
    for (auto _ : state)
    {
        CLumoraRTPitcher* pitcher = nullptr;
        if (createRTPitcher(&pitcher, kRate, kChannels) != kStatusOk)
        {
            state.SkipWithError("no pitcher");
            return;
        }
        pitcher->setPitchFactor(static_cast<float>(kPitch));
        pitcher->setFormantFactor(static_cast<float>(kPitch));
        const Timing timing = stream([&](float* const* in, float* const* out, int frames) {
            for (int c = 0; c < kChannels; ++c)
                std::copy_n(in[c], frames, out[c]);
            pitcher->process(const_cast<float**>(out), frames, const_cast<float**>(out));
        });
        destroyObject(&pitcher);
        lumoraSeconds() = timing.seconds;
        report(state, timing);
    }
}

void runRubberBand(benchmark::State& state, RubberBand::RubberBandStretcher::Options engine)
{
    using RB = RubberBand::RubberBandStretcher;
    for (auto _ : state)
    {
        RB stretcher(kRate, kChannels,
                     RB::OptionProcessRealTime | RB::OptionThreadingNever | RB::OptionFormantPreserved | RB::OptionPitchHighConsistency | engine,
                     1.0, kPitch);
        std::vector<float> scratch[kChannels];
        for (auto& channel : scratch)
            channel.resize(8192);
        const Timing timing = stream([&](float* const* in, float* const* out, int frames) {
            stretcher.process(in, static_cast<std::size_t>(frames), false);
            const int available = std::max(0, stretcher.available());
            float* pointers[kChannels] = {scratch[0].data(), scratch[1].data()};
            stretcher.retrieve(pointers, static_cast<std::size_t>(std::min(available, 8192)));
            for (int c = 0; c < kChannels; ++c)
                std::copy_n(scratch[c].data(), frames, out[c]);
        });
        report(state, timing);
    }
}

void BM_RubberBandR2Formants(benchmark::State& state)
{
    runRubberBand(state, RubberBand::RubberBandStretcher::OptionEngineFaster);
}

void BM_RubberBandR3Formants(benchmark::State& state)
{
    runRubberBand(state, RubberBand::RubberBandStretcher::OptionEngineFiner);
}

void BM_SoundTouch(benchmark::State& state)
{
    for (auto _ : state)
    {
        soundtouch::SoundTouch touch;
        touch.setSampleRate(kRate);
        touch.setChannels(kChannels);
        touch.setPitchSemiTones(7.0);
        std::vector<float> interleaved(2 * kBlock * kChannels);
        const Timing timing = stream([&](float* const* in, float* const* out, int frames) {
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < kChannels; ++c)
                    interleaved[static_cast<std::size_t>(i * kChannels + c)] = in[c][i];
            touch.putSamples(interleaved.data(), static_cast<unsigned>(frames));
            touch.receiveSamples(interleaved.data(), static_cast<unsigned>(frames));
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < kChannels; ++c)
                    out[c][i] = interleaved[static_cast<std::size_t>(i * kChannels + c)];
        });
        report(state, timing);
    }
}
} // namespace

BENCHMARK(BM_LumoraPitcher)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandR2Formants)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandR3Formants)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundTouch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
