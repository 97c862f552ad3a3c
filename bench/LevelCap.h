#pragma once

#include <benchmark/benchmark.h>

// Caps the operation table at a level for a benchmark's timed part, names the
// level in effect in the benchmark's label and installs the best level again
// when it goes out of scope.
class LevelCap
{
public:
    // cap: a level, 0 for the generic one, -1 for the best the processor has.
    LevelCap(benchmark::State& state, int cap);
    ~LevelCap();
    LevelCap(const LevelCap&) = delete;
    LevelCap& operator=(const LevelCap&) = delete;

    // Whether the table runs at exactly the level asked for.
    bool reached() const { return m_reached; }

private:
    bool m_reached;
};
