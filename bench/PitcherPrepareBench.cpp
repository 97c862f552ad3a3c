#include "engine/pitcher/CLumoraRTPitcher.h"
#include "foundation/CvnlfObject.h"

#include <benchmark/benchmark.h>

namespace
{
// What the processor's prepareToPlay spends on the engine: creating a stereo
// pitcher (allocating and clearing its buffers, making its plans and tables)
// while the one it replaces is still alive; that one is destroyed outside the
// timing. Arg: sample rate.
void BM_PrepareStereoPitcher(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    CLumoraRTPitcher* previous = nullptr;
    for (auto _ : state)
    {
        CLumoraRTPitcher* pitcher = nullptr;
        if (createRTPitcher(&pitcher, rate, 2) != kStatusOk)
        {
            state.SkipWithError("no pitcher");
            break;
        }
        benchmark::DoNotOptimize(pitcher);
        state.PauseTiming();
        destroyObject(&previous);
        previous = pitcher;
        state.ResumeTiming();
    }
    destroyObject(&previous);
}
} // namespace

BENCHMARK(BM_PrepareStereoPitcher)->Arg(44100)->Arg(96000)->Arg(384000)->Unit(benchmark::kMillisecond);
