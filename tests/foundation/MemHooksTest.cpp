/*
 * Checks the allocation hooks and the object factory built on them. Raw blocks must honour their
 * size and alignment, keep their bytes across a reallocation and survive a failed one. The factory
 * tests use a Probe object that can report a failed construction. HookFailureInjector either fails
 * a chosen allocation or, with 0, only counts live blocks.
 */
#include "foundation/CvnlfObject.h"
#include "foundation/VnlfMemHooks.h"
#include "tests/support/Alignment.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(MemHooks, AllocationsHonourSizeAndAlignment)
{
    // Zero bytes still yield a block, and negative sizes yield null.
    struct Case
    {
        int bytes;
        int alignment;
        bool valid;
    } const cases[] = {
        {0, 8, true}, {1, 4, true}, {100, 8, true}, {100, 16, true}, {4096, 32, true}, {-1, 8, false}, {-100000, 16, false},
    };
    for (const Case& c : cases)
    {
        void* block = vnlfMemAlloc(c.bytes, c.alignment);
        EXPECT_EQ(block != nullptr, c.valid) << c.bytes << " bytes";
        if (block != nullptr)
        {
            EXPECT_TRUE(alignedTo(block, c.alignment)) << c.alignment;
            // Writing every requested byte lets a bounds-checking tool flag a block shorter than
            // asked for.
            std::memset(block, 0xA5, static_cast<std::size_t>(c.bytes));
        }
        vnlfMemFree(block);
    }
    // Freeing null must be accepted.
    vnlfMemFree(nullptr);
}

TEST(MemHooks, ReallocationKeepsContentsAndAlignment)
{
    // With a null block, reallocation acts as a fresh allocation.
    void* fresh = vnlfMemRealloc(nullptr, 100, 16);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(alignedTo(fresh, 16));
    auto* bytes = static_cast<unsigned char*>(fresh);
    for (int i = 0; i < 100; ++i)
        bytes[i] = static_cast<unsigned char>(i);

    // The alignment may change between calls, and the first 100 bytes must move with the block.
    void* grown = vnlfMemRealloc(fresh, 10000, 32);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(alignedTo(grown, 32));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(grown)[i], i);

    void* shrunk = vnlfMemRealloc(grown, 10, 8);
    ASSERT_NE(shrunk, nullptr);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(shrunk)[i], i);

    EXPECT_EQ(vnlfMemRealloc(shrunk, 0, 8), nullptr);
}

TEST(MemHooks, FailedReallocationKeepsTheOldBlock)
{
    void* block = vnlfMemAlloc(16, 8);
    ASSERT_NE(block, nullptr);
    std::memset(block, 7, 16);
    // A negative size fails and returns null. The old block keeps its bytes and still belongs to
    // the caller, who frees it below.
    EXPECT_EQ(vnlfMemRealloc(block, -5, 8), nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(block)[15], 7);
    vnlfMemFree(block);
}

// setConstructionFailed marks the object as not fully built, which the factory must report as out
// of memory. The destroyed counter counts destructor runs and is reset by each test.
class Probe : public CvnlfObject
{
public:
    explicit Probe(bool failSubAllocation)
    {
        if (failSubAllocation)
            setConstructionFailed();
    }
    ~Probe() override { ++destroyed; }
    static int destroyed;
};
int Probe::destroyed = 0;


TEST(Factory, MakeObjectReportsConstructionAndAllocationFailures)
{
    Probe::destroyed = 0;
    Probe* object = nullptr;
    // The failed Probe is destroyed exactly once, and the output stays null.
    EXPECT_EQ(vnlfMakeObject<Probe>(&object, true), kStatusOutOfMemory);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(Probe::destroyed, 1);

    {
        // Failing the first allocation must also leave no block behind.
        HookFailureInjector failFirst(1);
        EXPECT_EQ(vnlfMakeObject<Probe>(&object, false), kStatusOutOfMemory);
        EXPECT_TRUE(failFirst.failed());
        EXPECT_EQ(failFirst.liveBlocks(), 0);
    }
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(vnlfMakeObject<Probe>(&object, false), kStatusOk);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(alignedTo(object, kVnlfObjectAlignment));
    EXPECT_EQ(destroyObject(&object), kStatusOk);
}

TEST(Factory, DestroyObjectReleasesThroughTheHooksOnce)
{
    Probe::destroyed = 0;
    Probe* object = nullptr;
    // Count 0 fails nothing and only tracks live blocks.
    HookFailureInjector tracking(0);
    ASSERT_EQ(vnlfMakeObject<Probe>(&object, false), kStatusOk);
    EXPECT_EQ(tracking.liveBlocks(), 1);

    EXPECT_EQ(destroyObject(&object), kStatusOk);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(tracking.liveBlocks(), 0);
    EXPECT_EQ(Probe::destroyed, 1);

    // A nulled pointer and a null pointer-to-pointer are both refused, and the destructor does not
    // run again.
    EXPECT_EQ(destroyObject(&object), kStatusInvalidArgument);
    EXPECT_EQ(destroyObject<Probe>(nullptr), kStatusInvalidArgument);
    EXPECT_EQ(Probe::destroyed, 1);
}
} // namespace
