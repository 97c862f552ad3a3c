/*
 * Checks CTArray and CTBuffer, the owning containers over the allocation hooks. Arrays are checked
 * for zeroing, alignment, moves, reallocation and resizing. Buffers are checked for per-channel
 * alignment and for cleanup after each failed allocation. The fixture installs the default level
 * first because float arrays take their memory from the operation table's allocator, and one test
 * swaps that allocator for a counting one.
 */
#include "foundation/CTArray.h"
#include "foundation/CTBuffer.h"
#include "tests/support/Alignment.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace
{
class OwningArrays : public ::testing::Test
{
protected:
    void SetUp() override { vnlfInit(-1); }
};

TEST_F(OwningArrays, ArraysAreZeroedAlignedAndRejectImpossibleCounts)
{
    // INT_MAX / 4 doubles need about twice INT_MAX bytes, so, like -1, this count must be refused
    // and leave the array empty with size 0.
    struct Case
    {
        int count;
        int alignment;
        bool valid;
    } const cases[] = {
        {0, 8, true}, {1, 8, true}, {1000, 16, true}, {4097, 32, true}, {-1, 8, false}, {INT_MAX / 4, 8, false},
    };
    for (const Case& c : cases)
    {
        CTArray<double> array;
        EXPECT_EQ(array.allocate(c.count, c.alignment), c.valid) << c.count;
        EXPECT_EQ(array.empty(), !c.valid);
        EXPECT_EQ(array.size(), c.valid ? c.count : 0);
        EXPECT_TRUE(alignedTo(array.data(), c.alignment)) << c.alignment;
        // Every element of a fresh array must read as zero.
        for (int i = 0; i < array.size(); ++i)
            ASSERT_EQ(array[i], 0.0) << i;
    }
}

int tableAllocations = 0;

float* countedAllocFloats(int count)
{
    ++tableAllocations;
    // Aligns to 32 so the check below can tell that this allocator's block reached the array.
    return static_cast<float*>(vnlfMemAlloc(count * static_cast<int>(sizeof(float)), 32));
}

// Float arrays come from the operation table's allocator, which picks the
// alignment its level's kernels want; other element types do not.
TEST_F(OwningArrays, FloatArraysComeFromTheOperationTable)
{
    // The whole table is copied so the one patched entry can be put back afterwards.
    const VnlfFunctionTable saved = vnlfFunctionTable;
    vnlfFunctionTable.vnlfAllocFloats = countedAllocFloats;
    tableAllocations = 0;
    {
        CTArray<float> floats;
        CTArray<int> ints;
        EXPECT_TRUE(floats.allocate(33));
        EXPECT_TRUE(ints.allocate(33));
        EXPECT_TRUE(alignedTo(floats.data(), 32));
    }
    vnlfFunctionTable = saved;
    // Only the float array went through the table; the int array took another path.
    EXPECT_EQ(tableAllocations, 1);
}

TEST_F(OwningArrays, MovingHandsOverTheBlockAndReallocatingFreesTheOldOne)
{
    const HookFailureInjector tracker(0);
    {
        CTArray<int> first;
        ASSERT_TRUE(first.allocate(64));
        int* const block = first.data();
        // Move construction hands over the same block and leaves the source empty with size 0.
        CTArray<int> second(std::move(first));
        EXPECT_EQ(second.data(), block);
        EXPECT_TRUE(first.empty());
        EXPECT_EQ(first.size(), 0);

        CTArray<int> third;
        ASSERT_TRUE(third.allocate(8));
        // Move assignment frees the 8-int block that third held.
        third = std::move(second);
        EXPECT_EQ(third.data(), block);
        EXPECT_EQ(tracker.liveBlocks(), 1) << "the block the assignment replaced is freed";

        // Allocating again on a full array frees its old block, so one block stays live.
        ASSERT_TRUE(third.allocate(128));
        EXPECT_EQ(third.size(), 128);
        EXPECT_EQ(tracker.liveBlocks(), 1);
    }
    EXPECT_EQ(tracker.liveBlocks(), 0);
}

TEST_F(OwningArrays, ResizingKeepsTheElementsAndZeroesTheAddedOnes)
{
    CTArray<float> array;
    ASSERT_TRUE(array.allocate(4));
    for (int i = 0; i < 4; ++i)
        array[i] = static_cast<float>(i + 1);
    {
        // Failing the first allocation makes the resize fail, and the array keeps its size and
        // values.
        const HookFailureInjector injector(1);
        EXPECT_FALSE(array.resize(1000, 8));
        EXPECT_EQ(array.size(), 4);
        EXPECT_EQ(array[3], 4.0f) << "a failed resize keeps the array";
    }
    // Growing keeps the first four values, zeroes the 996 new ones, and may change the alignment.
    ASSERT_TRUE(array.resize(1000, 32));
    EXPECT_TRUE(alignedTo(array.data(), 32));
    ASSERT_EQ(array.size(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(array[i], i < 4 ? static_cast<float>(i + 1) : 0.0f) << i;
    ASSERT_TRUE(array.resize(2, 8));
    EXPECT_EQ(array[1], 2.0f);
    // Sizes 0 and -1 are refused, and the two elements stay.
    EXPECT_FALSE(array.resize(0, 8));
    EXPECT_FALSE(array.resize(-1, 8));
    EXPECT_EQ(array.size(), 2);
}

// Fails each allocation of a three-channel buffer in turn: every failure
// leaves it empty with no block behind, and the success gives three distinct
// zeroed channels.
TEST_F(OwningArrays, ChannelBufferReportsEveryFailedAllocation)
{
    constexpr int kChannels = 3;
    constexpr int kFrames = 100;
    // failAt counts up until a run finishes without the injector firing. Each failing run must
    // leave the buffer empty with no block behind. The first clean run checks the result and ends
    // the loop.
    for (long failAt = 1;; ++failAt)
    {
        const HookFailureInjector injector(failAt);
        CTBuffer<float> buffer;
        const bool made = buffer.allocate(kChannels, kFrames);
        if (injector.failed())
        {
            EXPECT_FALSE(made) << "allocation " << failAt;
            EXPECT_EQ(buffer.numChannels(), 0);
            EXPECT_EQ(buffer.numFrames(), 0);
            EXPECT_EQ(injector.liveBlocks(), 0) << "allocation " << failAt;
            continue;
        }
        ASSERT_TRUE(made);
        ASSERT_EQ(buffer.numChannels(), kChannels);
        EXPECT_EQ(buffer.numFrames(), kFrames);
        for (int c = 0; c < kChannels; ++c)
        {
            // channels() and operator[] must give the same pointers, and the channels must be
            // distinct and zeroed.
            EXPECT_EQ(buffer.channels()[c], buffer[c]);
            for (int other = 0; other < c; ++other)
                EXPECT_NE(buffer[c], buffer[other]);
            for (int i = 0; i < kFrames; ++i)
                ASSERT_EQ(buffer[c][i], 0.0f);
        }
        buffer.release();
        EXPECT_EQ(injector.liveBlocks(), 0);
        break;
    }
}

TEST_F(OwningArrays, ChannelBufferAlignsItsChannelsAsAsked)
{
    CTBuffer<float> buffer;
    // 33 floats take 132 bytes, not a multiple of 64, so each channel start is checked on its own.
    ASSERT_TRUE(buffer.allocate(4, 33, 64));
    for (int c = 0; c < buffer.numChannels(); ++c)
        EXPECT_TRUE(alignedTo(buffer[c], 64)) << c;
    // Alignment 0 is refused, and the channels from the earlier allocation are gone.
    EXPECT_FALSE(buffer.allocate(4, 33, 0));
    EXPECT_EQ(buffer.numChannels(), 0);
}
} // namespace
