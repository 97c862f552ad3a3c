/*
 * Checks CSlidingBlock, a window of a stream's newest samples. allocate sizes it and may refuse,
 * clear zeroes it, and advance drops the oldest hop samples so the caller can write that many new
 * ones at the end of data(). The tests slide over a ramp for many hops and rounds. They also
 * require a refused allocate to leave length zero and advance never to allocate.
 */
#include "engine/ring/CSlidingBlock.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Slides a block over the stream 1, 2, 3, ... by the given hops, writing each
// hop's new samples at its end, and checks after every hop that it holds the
// stream's newest samples in order.
void slideOverRamp(CSlidingBlock& block, const std::vector<int>& hops, int rounds)
{
    const int length = block.length();
    float next = 1.0f;
    for (int round = 0; round < rounds; ++round)
        for (const int hop : hops)
        {
            block.advance(hop);
            float* tail = block.data() + length - hop;
            for (int i = 0; i < hop; ++i)
                tail[i] = next++;
            for (int i = 0; i < length; ++i)
            {
                // The newest sample, next - 1, sits at index length - 1, and samples from before
                // the stream began read as the zeros clear left. E.g. length 8, first hop 3: next
                // becomes 4, so index 5 expects 1 and index 4 expects 0.
                const float expected = std::max(next - static_cast<float>(length - i), 0.0f);
                ASSERT_EQ(block.data()[i], expected) << "round " << round << " hop " << hop << " index " << i;
            }
        }
}
} // namespace

TEST(SlidingBlock, HoldsTheNewestSamplesOfTheStreamAcrossRelocations)
{
    struct Case
    {
        int length;
        int spans;
        std::vector<int> hops;
    } const cases[] = {
        {8, 2, {1}},          {8, 2, {3}},          {8, 2, {8}},           {8, 2, {7, 1, 5}},
        {16, 4, {4}},         {16, 4, {5, 11, 16}}, {2048, 4, {766, 512}}, {2048, 4, {382}},
        {1, 2, {1}},          {6, 3, {2, 6, 1}},
    };
    for (const Case& c : cases)
    {
        CSlidingBlock block;
        ASSERT_TRUE(block.allocate(c.length, c.spans)) << c.length;
        block.clear();
        // 3 x spans rounds of the hop list, so each case slides many times past its first fill.
        slideOverRamp(block, c.hops, 3 * c.spans);
    }
}

TEST(SlidingBlock, ClearZeroesAndBadSizesAreRefused)
{
    CSlidingBlock block;
    ASSERT_TRUE(block.allocate(16, 4));
    block.clear();
    slideOverRamp(block, {5}, 4);
    block.clear();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block.data()[i], 0.0f) << i;

    struct Case
    {
        int length;
        int spans;
    } const refused[] = {{0, 4}, {-8, 4}, {16, 1}, {16, 0}, {1 << 30, 4}};
    for (const Case& c : refused)
    {
        EXPECT_FALSE(block.allocate(c.length, c.spans)) << c.length << " " << c.spans;
        // The block held length 16 from the earlier allocate, so a refused allocate leaves it
        // empty rather than as it was.
        EXPECT_EQ(block.length(), 0);
    }
}

TEST(SlidingBlock, SlidingNeverAllocates)
{
    CSlidingBlock block;
    ASSERT_TRUE(block.allocate(64, 2));
    block.clear();
    const AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        block.advance(1 + i % 64);
    EXPECT_EQ(counter.total(), 0);
}
