// Streams 60 s of 44.1 kHz stereo harmonic material up by seven and down by
// five semitones, in 512-frame blocks on one thread, through the pitcher (with
// the formants kept and without; the same stereo pair handed over in 8 buffers,
// 6 of them silent; the generic level of the operation table) and through the
// libraries users would otherwise pick. Reports the real-time factor, the 99th
// and 99.9th percentile of the per-block time, and each one's total time as a
// ratio to ours with the formants kept at the same shift.
#include "VoiceMaterial.h"
#include "engine/pitcher/CLumoraRTPitcher.h"
#include "foundation/VnlfFunctionTable.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kBlock = 512;
constexpr int kChannels = 2;
constexpr int kMaxBuffers = 8;

double pitchFor(int semitones)
{
    return std::pow(2.0, semitones / 12.0);
}

const std::vector<float>& material()
{
    static const std::vector<float> signal = voiceMaterial(kRate, kRate * kSeconds);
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

// Runs process(in, out) over every block of the material, the stereo pair in
// the first two of buffers and silence in the others, and times each call.
Timing stream(const std::function<void(float* const*, float* const*, int)>& process, int buffers = kChannels)
{
    const std::vector<float>& x = material();
    std::vector<float> in[kMaxBuffers], out[kMaxBuffers];
    float* inPointers[kMaxBuffers];
    float* outPointers[kMaxBuffers];
    for (int c = 0; c < buffers; ++c)
    {
        in[c].assign(kBlock, 0.0f);
        out[c].assign(kBlock, 0.0f);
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

// Ours with the formants kept, per shift: the reference of every ratio.
std::map<int, double>& lumoraSeconds()
{
    static std::map<int, double> seconds;
    return seconds;
}

void report(benchmark::State& state, const Timing& timing, int semitones)
{
    state.SetIterationTime(timing.seconds);
    state.counters["realtime_x"] = kSeconds / timing.seconds;
    state.counters["p99_us"] = 1e6 * percentile(timing.blocks, 0.99);
    state.counters["p999_us"] = 1e6 * percentile(timing.blocks, 0.999);
    state.counters["median_us"] = 1e6 * percentile(timing.blocks, 0.5);
    state.counters["max_after_first_us"] = 1e6 * *std::max_element(timing.blocks.begin() + 1, timing.blocks.end());
    const auto reference = lumoraSeconds().find(semitones);
    if (reference != lumoraSeconds().end())
        state.counters["time_vs_lumora"] = timing.seconds / reference->second;
}

// Arguments: semitones, formants kept (0 or 1), buffers, level cap (-1: the
// best level, 0: the generic one, installed after creation).
void BM_LumoraPitcher(benchmark::State& state)
{
    const int semitones = static_cast<int>(state.range(0));
    const bool formantsKept = state.range(1) != 0;
    const int buffers = static_cast<int>(state.range(2));
    const int level = static_cast<int>(state.range(3));
    const float pitch = static_cast<float>(pitchFor(semitones));
    for (auto _ : state)
    {
        CLumoraRTPitcher* pitcher = nullptr;
        if (createRTPitcher(&pitcher, kRate, buffers) != kStatusOk)
        {
            state.SkipWithError("no pitcher");
            return;
        }
        vnlfInit(level);
        state.SetLabel("level " + std::to_string(vnlfGetLevel()));
        pitcher->setPitchFactor(pitch);
        if (formantsKept)
            pitcher->setFormantFactor(pitch);
        const Timing timing = stream(
            [&](float* const* in, float* const* out, int frames) {
                for (int c = 0; c < buffers; ++c)
                    std::copy_n(in[c], frames, out[c]);
                pitcher->process(const_cast<float**>(out), frames, const_cast<float**>(out));
            },
            buffers);
        destroyObject(&pitcher);
        vnlfInit(-1);
        const bool reference = formantsKept && buffers == kChannels && level < 0;
        if (reference)
            lumoraSeconds()[semitones] = timing.seconds;
        report(state, timing, semitones);
    }
}

void runRubberBand(benchmark::State& state, RubberBand::RubberBandStretcher::Options engine)
{
    using RB = RubberBand::RubberBandStretcher;
    const int semitones = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        RB stretcher(kRate, kChannels,
                     RB::OptionProcessRealTime | RB::OptionThreadingNever | RB::OptionFormantPreserved | RB::OptionPitchHighConsistency | engine,
                     1.0, pitchFor(semitones));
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
        report(state, timing, semitones);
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
    const int semitones = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        soundtouch::SoundTouch touch;
        touch.setSampleRate(kRate);
        touch.setChannels(kChannels);
        touch.setPitchSemiTones(static_cast<double>(semitones));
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
        report(state, timing, semitones);
    }
}
} // namespace

// Ours with the formants kept runs first at each shift: every ratio refers to it.
void lumoraArguments(benchmark::internal::Benchmark* bench)
{
    for (const int semitones : {7, -5})
    {
        bench->Args({semitones, 1, kChannels, -1});
        bench->Args({semitones, 0, kChannels, -1});
        bench->Args({semitones, 1, kMaxBuffers, -1});
        bench->Args({semitones, 1, kChannels, 0});
    }
}

BENCHMARK(BM_LumoraPitcher)->Apply(lumoraArguments)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandR2Formants)->Arg(7)->Arg(-5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandR3Formants)->Arg(7)->Arg(-5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundTouch)->Arg(7)->Arg(-5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
