/*
 * Checks each SIMD set of smoothing kernels this processor can run against plain float loops, bit
 * for bit: blendCepstrum, raiseToCurve with the excess it returns, and spreadToPairs. Inputs mix
 * random values in ±60 with zeros of both signs, infinities, NaN, a denormal and a huge negative.
 * They run over lengths that stop short of, meet and pass whole vectors. With neither SSE nor AVX
 * flagged the list of sets is empty and nothing is checked.
 */
#include "engine/split/SmoothingKernels.h"
#include "foundation/VnlfCpuProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// The reference's starting excess. It stays if no entry's excess compares greater, as when every
// excess is NaN.
constexpr float kNoExcess = -1.0e37f;

std::uint32_t bitsOf(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Values of every kind the log spectra and cepstra can hold, specials included.
std::vector<float> valuesFor(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                              1.0e-40f, -3.0e38f};
    std::vector<float> values(static_cast<std::size_t>(count));
    // Every 11th entry from index 5 is a special, cycling through all seven; the rest are random.
    for (int i = 0; i < count; ++i)
        values[i] = i % 11 == 5 ? specials[(i / 11) % 7] : spread(random);
    return values;
}

std::vector<const SmoothingKernels*> setsOfThisProcessor()
{
    std::vector<const SmoothingKernels*> sets;
    const int flags = vnlfGetCpuFlags();
    if ((flags & kCpuFlagSSE) != 0)
        sets.push_back(&smoothingKernelsSSE);
#if !defined(__i386__)
    if ((flags & kCpuFlagAVX) != 0)
        sets.push_back(&smoothingKernelsAVX);
#endif
    return sets;
}

// Lengths below, at and past whole vectors of every level.
const int kCounts[] = {1, 2, 3, 4, 5, 8, 13, 16, 64, 67, 2048};

// The table's separate operations, each rounded to float.
TEST(SmoothingKernels, BlendRoundsAsSubtractMultiplyAdd)
{
    for (const SmoothingKernels* set : setsOfThisProcessor())
        for (const int count : kCounts)
        {
            std::vector<float> cepstrum = valuesFor(count, 1), previous = valuesFor(count, 2);
            const std::vector<float> lifter = valuesFor(count, 3);
            std::vector<float> expected = cepstrum;
            for (int i = 0; i < count; ++i)
            {
                // Each step is rounded to float on its own, so a kernel that fused the multiply
                // and add could differ in the last bit.
                const float step = expected[i] - previous[i];
                const float weighted = step * lifter[i];
                expected[i] = weighted + previous[i];
            }
            set->blendCepstrum(cepstrum.data(), previous.data(), lifter.data(), count);
            for (int i = 0; i < count; ++i)
            {
                EXPECT_EQ(bitsOf(cepstrum[i]), bitsOf(expected[i])) << count << " entries, entry " << i;
                // The result must land in both arrays, previous included.
                EXPECT_EQ(bitsOf(previous[i]), bitsOf(expected[i])) << count << " entries, entry " << i;
            }
        }
}

TEST(SmoothingKernels, RaiseRoundsAsScaleMaximumAndFindsTheLargestExcess)
{
    for (const SmoothingKernels* set : setsOfThisProcessor())
        for (const int count : kCounts)
        {
            std::vector<float> logSpectrum = valuesFor(count, 4), smoothed = valuesFor(count, 5);
            std::vector<float> expectedLog = logSpectrum, expectedCurve = smoothed;
            float expectedExcess = kNoExcess;
            for (int i = 0; i < count; ++i)
            {
                expectedCurve[i] = expectedCurve[i] * 0.125f;
                // A NaN on either side makes the comparison false and picks the curve value, so a
                // kernel must settle NaN the same way.
                expectedLog[i] = expectedLog[i] > expectedCurve[i] ? expectedLog[i] : expectedCurve[i];
                const float excess = expectedLog[i] - expectedCurve[i];
                // Only a strictly larger excess replaces the best, so a NaN excess never wins.
                if (excess > expectedExcess)
                    expectedExcess = excess;
            }
            const float excess = set->raiseToCurve(logSpectrum.data(), smoothed.data(), 0.125f, count);
            EXPECT_EQ(excess, expectedExcess) << count << " entries";
            for (int i = 0; i < count; ++i)
            {
                EXPECT_EQ(bitsOf(smoothed[i]), bitsOf(expectedCurve[i])) << count << " entries, entry " << i;
                EXPECT_EQ(bitsOf(logSpectrum[i]), bitsOf(expectedLog[i])) << count << " entries, entry " << i;
            }
        }
}

TEST(SmoothingKernels, ExcessOfAFlatSpectrumOnItsCurveIsZero)
{
    for (const SmoothingKernels* set : setsOfThisProcessor())
    {
        std::vector<float> logSpectrum(64, 2.0f), smoothed(64, 16.0f);
        // 16 x 0.125 = 2 equals the log value everywhere, so every maximum keeps 2 and every
        // excess is 0.
        EXPECT_EQ(set->raiseToCurve(logSpectrum.data(), smoothed.data(), 0.125f, 64), 0.0f);
    }
}

TEST(SmoothingKernels, SpreadPutsEachValueIntoBothEntriesOfItsPair)
{
    for (const SmoothingKernels* set : setsOfThisProcessor())
        for (const int count : kCounts)
        {
            std::vector<float> values = valuesFor(2 * count, 6);
            const std::vector<float> original = values;
            // Works in place over 2 x count entries. Pair k lands on entries 2k and 2k + 1, which
            // for k of 1 or more held later source values, so the check catches any order that
            // reads a source after writing over it.
            set->spreadToPairs(values.data(), count);
            for (int k = 0; k < count; ++k)
            {
                EXPECT_EQ(bitsOf(values[2 * k]), bitsOf(original[k])) << count << " pairs, pair " << k;
                EXPECT_EQ(bitsOf(values[2 * k + 1]), bitsOf(original[k])) << count << " pairs, pair " << k;
            }
        }
}
} // namespace
