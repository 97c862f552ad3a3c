#include "engine/PositiveZeros.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
float fromBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

// Only +0.0 counts, bit for bit, wherever the other value sits: inside or at
// the edges of a run of 16, or in the remainder after the last whole run.
TEST(PositiveZeros, AnyOtherBitPatternAnywhereIsFound)
{
    const float others[] = {-0.0f, fromBits(1), std::numeric_limits<float>::quiet_NaN(), 1.0e-30f};
    for (const int count : {1, 15, 16, 17, 31, 32, 33, 100})
    {
        std::vector<float> x(static_cast<std::size_t>(count), 0.0f);
        EXPECT_TRUE(isPositiveZero(x.data(), count)) << count;
        for (const int at : {0, 14, 15, 16, 17, 31, 32, count - 1})
        {
            if (at >= count)
                continue;
            for (const float other : others)
            {
                x[static_cast<std::size_t>(at)] = other;
                EXPECT_FALSE(isPositiveZero(x.data(), count)) << count << " at " << at;
                EXPECT_TRUE(isPositiveZero(x.data(), at)) << count << " before " << at;
                x[static_cast<std::size_t>(at)] = 0.0f;
            }
        }
    }
    EXPECT_TRUE(isPositiveZero(nullptr, 0));
}
