#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Times one forward and one inverse transform of the signal per iteration at
// the level installed now. False, and nothing timed, when no FFT object of the
// signal's size can be made.
bool timeFFTRoundTrip(benchmark::State& state, const std::vector<float>& signal);
