#include "engine/EngineSizes.h"
#include "engine/RateBand.h"

#include <gtest/gtest.h>

// The sizes double per octave of rate from 32000 Hz; the PSOLA analysis's
// windows an octave later. The plug-in's rates sit inside the bands, the
// edges are where a size doubles.
TEST(RateBand, SizesDoublePerOctaveOfRateAndTheAnalysisWindowsAnOctaveLater)
{
    const struct
    {
        float sampleRate;
        int band;
        int windowBand;
        int frameSize;
    } cases[] = {
        {8000.0f, 1, 1, 512},      {31999.0f, 1, 1, 512},    {32000.0f, 2, 1, 1024},   {44100.0f, 2, 1, 1024},
        {63999.0f, 2, 1, 1024},    {64000.0f, 4, 2, 2048},   {96000.0f, 4, 2, 2048},   {128000.0f, 8, 4, 4096},
        {192000.0f, 8, 4, 4096},   {256000.0f, 16, 8, 8192}, {384000.0f, 16, 8, 8192},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(rateBand(c.sampleRate), c.band) << c.sampleRate;
        EXPECT_EQ(windowRateBand(c.sampleRate), c.windowBand) << c.sampleRate;
        EXPECT_EQ(EngineSizes(c.sampleRate).frameSize, c.frameSize) << c.sampleRate;
    }
}
