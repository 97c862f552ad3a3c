/*
 * Checks that CFractionalReader's taps, applied by its static read, evaluate a sampled cosine at
 * points a given fraction of a sample away from each input sample. For each frequency and
 * fraction, the worst error over 256 outputs is taken relative to the 0.5 amplitude and expressed
 * in dB. It must be below −70, or below −130 for a constant signal.
 */
#include "engine/psola_synthesis/CFractionalReader.h"
#include "foundation/VnlfFunctionTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using PSOLASynthForLumoraPro::CFractionalReader;

constexpr double kRate = 44100.0;

// A tone read between its samples is the tone that fraction later, within
// -70 dB of it up to 12 kHz; a steady level stays where it is.
TEST(FractionalReader, ReadsAToneAFractionLater)
{
    vnlfInit(-1);
    CFractionalReader reader;
    ASSERT_TRUE(reader.initialise());
    constexpr int kCount = 256;
    constexpr int kStart = 32;
    for (const double hz : {0.0, 110.0, 1000.0, 5000.0, 12000.0})
        for (const double fraction : {-0.5, -0.3125, 0.0, 0.001953125, 0.25, 0.5})
        {
            SCOPED_TRACE(::testing::Message() << hz << " Hz, " << fraction << " samples later");
            const double w = 2.0 * M_PI * hz / kRate;
            // kStart samples of margin on each side of the 256 read positions give the taps input
            // both before and after them.
            std::vector<float> x(kCount + 2 * kStart);
            for (std::size_t n = 0; n < x.size(); ++n)
                x[n] = static_cast<float>(0.5 * std::cos(w * static_cast<double>(n) + 0.3));
            std::vector<float> read(kCount);
            CFractionalReader::read(x.data() + kStart, reader.taps(fraction), read.data(), kCount);
            double worst = 0.0;
            for (int j = 0; j < kCount; ++j)
                worst = std::max(worst, std::fabs(read[static_cast<std::size_t>(j)] -
                                                  0.5 * std::cos(w * (kStart + j + fraction) + 0.3)));
            // The 1e-12 keeps log10 finite when the error is exactly zero.
            EXPECT_LT(20.0 * std::log10(worst / 0.5 + 1e-12), hz == 0.0 ? -130.0 : -70.0);
        }
}
} // namespace
