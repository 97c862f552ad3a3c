/*
 * Checks the ring buffer reached through createRingBuffer and destroyObject. Sizes round up to a
 * power of two, and the contents start zeroed. Positions wrap by the mask, and the fill level tops
 * out at size − 1. An overrun drops the oldest samples and an underrun reads zeros. The read
 * position can be set behind the writer. lastPos holds the write position from before the latest
 * non-empty write. The tests also cover reset, failed allocations and allocation-free reads and
 * writes.
 */
#include "engine/ring/CRingBuffer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
// Owns one ring for a test and destroys it at scope exit; copying is deleted so the same pointer
// is never destroyed twice.
class Ring
{
public:
    explicit Ring(int requested) { status = createRingBuffer(&ring, requested); }
    // After a failed creation the ring is null, and destroyObject then only returns an
    // invalid-argument status, which is ignored here.
    ~Ring() { destroyObject(&ring); }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    CRingBuffer* operator->() const { return ring; }

    CRingBuffer* ring = nullptr;
    VnlStatus status;
};

// Consecutive values starting at first, so every sample shows where it came from.
std::vector<float> ramp(int count, float first)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

TEST(RingBuffer, SizeIsTheNextPowerOfTwoAndStartsZeroed)
{
    struct Case
    {
        int requested;
        int size;
    } const cases[] = {{1, 1}, {2, 2}, {3, 4}, {16, 16}, {17, 32}, {9216, 16384}, {16384, 16384}, {73728, 131072}};
    for (const Case& c : cases)
    {
        Ring ring(c.requested);
        ASSERT_EQ(ring.status, kStatusOk) << c.requested;
        EXPECT_EQ(ring->size(), c.size) << c.requested;
        EXPECT_EQ(ring->mask(), c.size - 1) << c.requested;
        EXPECT_EQ(ring->readPos(), 0);
        EXPECT_EQ(ring->writePos(), 0);
        EXPECT_EQ(ring->lastPos(), 0);
        EXPECT_EQ(ring->fillLevel(), 0);
        // One slot always stays free, so a ring of 16 holds at most 15 samples.
        EXPECT_EQ(ring->freeSpace(), c.size - 1);
        for (int i = 0; i < c.size; ++i)
            ASSERT_EQ(ring->data()[i], 0.0f) << i;
    }
}

TEST(RingBuffer, BadRequestsAreRefusedWithANullRing)
{
    struct Case
    {
        int requested;
        VnlStatus status;
    } const cases[] = {{0, kStatusInvalidArgument}, {-5, kStatusInvalidArgument}, {(1 << 28) + 1, kStatusOutOfMemory}};
    for (const Case& c : cases)
    {
        Ring ring(c.requested);
        EXPECT_EQ(ring.status, c.status) << c.requested;
        EXPECT_EQ(ring.ring, nullptr) << c.requested;
    }
    EXPECT_EQ(createRingBuffer(nullptr, 16), kStatusInvalidArgument);
}

TEST(RingBuffer, FailedAllocationsLeaveNothingBehind)
{
    for (long failAt = 1; failAt <= 2; ++failAt)
    {
        HookFailureInjector injector(failAt);
        // Starts from a non-null value to show that a failed creation writes null; creation makes
        // two allocations, and failing either one must free the other.
        CRingBuffer* ring = reinterpret_cast<CRingBuffer*>(&failAt);
        EXPECT_EQ(createRingBuffer(&ring, 9216), kStatusOutOfMemory) << failAt;
        EXPECT_EQ(ring, nullptr);
        EXPECT_TRUE(injector.failed());
        EXPECT_EQ(injector.liveBlocks(), 0);
    }
}

TEST(RingBuffer, FillLevelAndPositionsFollowWritesAndReads)
{
    Ring ring(16);
    const std::vector<float> input = ramp(10, 1.0f);
    ring->write(input.data(), 10);
    std::vector<float> out(4);
    ring->read(out.data(), 4);
    EXPECT_EQ(out, ramp(4, 1.0f));
    EXPECT_EQ(ring->fillLevel(), 6);
    EXPECT_EQ(ring->lastPos(), 0);
    EXPECT_EQ(ring->readPos(), 4);
    EXPECT_EQ(ring->writePos(), 10);

    // Zero and negative counts change nothing, not even lastPos.
    ring->write(input.data(), 0);
    ring->write(input.data(), -3);
    ring->read(out.data(), 0);
    EXPECT_EQ(ring->fillLevel(), 6);
    EXPECT_EQ(ring->lastPos(), 0);
}

TEST(RingBuffer, ReadAcrossTheEndReturnsTheTailFirst)
{
    Ring ring(16);
    // Writing and reading 12 moves both positions to 12, so the next 9 samples wrap: 12 to 15,
    // then 0 to 4.
    const std::vector<float> lead = ramp(12, -100.0f);
    std::vector<float> sink(12);
    ring->write(lead.data(), 12);
    ring->read(sink.data(), 12);

    const std::vector<float> input = ramp(9, 1.0f);
    ring->write(input.data(), 9);
    EXPECT_EQ(ring->writePos(), 5);
    EXPECT_EQ(ring->lastPos(), 12);
    std::vector<float> out(9);
    ring->read(out.data(), 9);
    EXPECT_EQ(out, input);
    EXPECT_EQ(ring->readPos(), 5);
    EXPECT_EQ(ring->lastPos(), 12);
    EXPECT_EQ(ring->fillLevel(), 0);
}

TEST(RingBuffer, StreamsOfUnequalBlockSizesComeOutUnchanged)
{
    Ring ring(64);
    std::vector<float> produced;
    std::vector<float> consumed;
    float next = 0.0f;
    // Writes total 171 and reads 161; the fill level after each step peaks at 15 of 63, so nothing
    // is dropped.
    const int writes[] = {7, 31, 1, 50, 13, 0, 29, 40};
    const int reads[] = {3, 30, 4, 40, 10, 0, 30, 44};
    for (int step = 0; step < 8; ++step)
    {
        const std::vector<float> block = ramp(writes[step], next);
        next += static_cast<float>(writes[step]);
        ring->write(block.data(), writes[step]);
        produced.insert(produced.end(), block.begin(), block.end());
        ASSERT_LE(reads[step], ring->fillLevel());
        std::vector<float> out(static_cast<std::size_t>(reads[step]));
        ring->read(out.data(), reads[step]);
        consumed.insert(consumed.end(), out.begin(), out.end());
    }
    // Ten samples remain unread, so only the consumed prefix is compared.
    produced.resize(consumed.size());
    EXPECT_EQ(consumed, produced);
}

TEST(RingBuffer, OverrunKeepsTheNewestSamplesAndATrueFillLevel)
{
    struct Case
    {
        int firstWrite;
        int firstRead;
        int secondWrite;
        int writePos;
    } const cases[] = {
        {10, 4, 12, 6},  // the newest 15 of 18 unread samples survive
        {0, 0, 15, 15},  // exactly full: nothing is dropped
        {0, 0, 40, 8},   // one write larger than the whole ring
        {3, 3, 16, 3},
    };
    for (const Case& c : cases)
    {
        Ring ring(16);
        const std::vector<float> first = ramp(c.firstWrite, 1.0f);
        std::vector<float> sink(static_cast<std::size_t>(c.firstRead));
        ring->write(first.data(), c.firstWrite);
        ring->read(sink.data(), c.firstRead);
        const int previousWritePos = ring->writePos();

        const std::vector<float> second = ramp(c.secondWrite, 1.0f + static_cast<float>(c.firstWrite));
        ring->write(second.data(), c.secondWrite);
        EXPECT_EQ(ring->writePos(), c.writePos) << c.secondWrite;
        EXPECT_EQ(ring->lastPos(), previousWritePos);
        ASSERT_EQ(ring->fillLevel(), 15) << c.secondWrite;

        std::vector<float> out(15);
        ring->read(out.data(), 15);
        // Ramps start at 1, so the last value written equals the total count; for example, 22
        // means the 15 survivors are 8 through 22.
        const float newest = static_cast<float>(c.firstWrite + c.secondWrite);
        EXPECT_EQ(out, ramp(15, newest - 14.0f)) << c.secondWrite;
        EXPECT_EQ(ring->fillLevel(), 0);
    }
}

TEST(RingBuffer, UnderrunGivesSilenceAndStopsAtTheWritePosition)
{
    Ring ring(16);
    const std::vector<float> input = ramp(5, 1.0f);
    ring->write(input.data(), 5);
    std::vector<float> out(8, -1.0f);
    // peek fills past the fill level with zeros and consumes nothing.
    ring->peek(out.data(), 8);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(ring->fillLevel(), 5);

    std::fill(out.begin(), out.end(), -1.0f);
    // read also pads with zeros but advances only to the write position, 5 rather than 8.
    ring->read(out.data(), 8);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(ring->fillLevel(), 0);
    EXPECT_EQ(ring->readPos(), ring->writePos());
    EXPECT_EQ(ring->lastPos(), 0);
}

TEST(RingBuffer, ReadPositionPlacedBehindTheWriterExposesTheZeroedStart)
{
    // A consumer of 12-sample frames with a hop of 4 completes its first
    // frame after only 4 new samples.
    Ring ring(16);
    // -8 masked by 15 gives 8; slots 8 to 15, still zero, count as unread, so the fill level is 8.
    ring->setReadPos(4 - 12);
    EXPECT_EQ(ring->readPos(), 8);
    EXPECT_EQ(ring->fillLevel(), 8);
    const std::vector<float> input = ramp(4, 1.0f);
    ring->write(input.data(), 4);
    ASSERT_EQ(ring->fillLevel(), 12);
    std::vector<float> frame(12);
    ring->peek(frame.data(), 12);
    EXPECT_EQ(frame, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    // Moves the read position by one hop; (4 − 12) mod 16 leaves 8 samples unread.
    ring->setReadPos(ring->readPos() + 4);
    EXPECT_EQ(ring->readPos(), 12);
    EXPECT_EQ(ring->fillLevel(), 8);
}

TEST(RingBuffer, ResetEmptiesAndZeroes)
{
    Ring ring(16);
    const std::vector<float> input = ramp(11, 1.0f);
    ring->write(input.data(), 11);
    std::vector<float> out(3);
    ring->read(out.data(), 3);
    // Reset must clear all three positions and zero every slot, not just the unread ones.
    ring->reset();
    EXPECT_EQ(ring->readPos(), 0);
    EXPECT_EQ(ring->writePos(), 0);
    EXPECT_EQ(ring->lastPos(), 0);
    EXPECT_EQ(ring->fillLevel(), 0);
    for (int i = 0; i < ring->size(); ++i)
        ASSERT_EQ(ring->data()[i], 0.0f) << i;
}

TEST(RingBuffer, WritesAndReadsAllocateNothing)
{
    // Rounds up to 16384, so each 9000-sample write fits and later passes wrap around the end.
    Ring ring(9216);
    const std::vector<float> input = ramp(9000, 0.0f);
    std::vector<float> out(9000);
    // Counts allocations made from here on; all buffers are already allocated.
    AllocationCounter counter;
    for (int pass = 0; pass < 4; ++pass)
    {
        ring->write(input.data(), 9000);
        ring->peek(out.data(), 100);
        ring->read(out.data(), 9000);
    }
    ring->reset();
    EXPECT_EQ(counter.total(), 0);
}

TEST(RingBuffer, DestroyReleasesEverythingAndRefusesNull)
{
    // With 0 no failure is injected; the injector only counts live blocks.
    HookFailureInjector tracker(0);
    CRingBuffer* ring = nullptr;
    ASSERT_EQ(createRingBuffer(&ring, 100), kStatusOk);
    EXPECT_EQ(tracker.liveBlocks(), 2);
    EXPECT_EQ(destroyObject(&ring), kStatusOk);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(tracker.liveBlocks(), 0);
    // destroyObject nulled the pointer, so a second call is refused.
    EXPECT_EQ(destroyObject(&ring), kStatusInvalidArgument);
}
}
