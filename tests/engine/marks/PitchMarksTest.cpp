/*
 * Tests the pitch-mark list behind CPitchMarksIf, a growable array of PitchMark records made by
 * createPitchMarks and freed by destroyObject, both of which return status codes. The fixture
 * creates one list per test in SetUp and destroys it in TearDown. addPositions appends marks that
 * carry only a position, and positions reads them back in order. AllocationCounter and
 * HookFailureInjector watch or fail allocations. They show that appends inside a reservation
 * allocate nothing, and that a failed growth, reservation, copy or creation leaves everything as
 * it was. The tests also fix the out-of-range results, the edge cases of the two searches and the
 * rule that allocate succeeds only once.
 */
#include "engine/marks/CPitchMarks.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace
{
class PitchMarks : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running on a null list.
    void SetUp() override { ASSERT_EQ(createPitchMarks(&marks), kStatusOk); }
    void TearDown() override { EXPECT_EQ(destroyObject(&marks), kStatusOk); }

    void addPositions(std::initializer_list<int> positions)
    {
        for (int position : positions)
            ASSERT_EQ(marks->addMarkNoPeriod(position, 0.0f, 0.0f, 0.0f, 0.0f), kStatusOk);
    }

    std::vector<int> positions() const
    {
        std::vector<int> out;
        for (int i = 0; i < marks->getCount(); ++i)
            out.push_back(marks->getPosition(i));
        return out;
    }

    CPitchMarksIf* marks = nullptr;
};

TEST_F(PitchMarks, EmptyListAndOutOfRangeReadsGiveMinusOne)
{
    EXPECT_EQ(marks->getCount(), 0);
    EXPECT_EQ(marks->getLastPosition(), -1);
    // The pointer starts non-null, so the test proves that getMarks writes nullptr for an empty
    // list instead of leaving it unchanged.
    PitchMark* items = reinterpret_cast<PitchMark*>(&marks);
    EXPECT_EQ(marks->getMarks(&items), 0);
    EXPECT_EQ(items, nullptr);
    EXPECT_EQ(marks->removeLast(), 0);
    EXPECT_EQ(marks->getCount(), 0);

    addPositions({10, 30});
    // -1 lies before the first record, 2 just past the last and 1000 far past the end.
    for (int i : {-1, 2, 1000})
    {
        EXPECT_EQ(marks->getPosition(i), -1) << i;
        EXPECT_EQ(marks->getPeriod(i), -1) << i;
        EXPECT_EQ(marks->getOnset(i), -1.0f) << i;
        EXPECT_EQ(marks->getEnergy(i), -1.0f) << i;
        EXPECT_EQ(marks->getVoicing(i), -1.0f) << i;
        EXPECT_EQ(marks->getTrackerValue(i), -1.0f) << i;
    }
    // 30 - 10 = 20. The last mark has no next one, and a negative index has none either.
    EXPECT_EQ(marks->getDistanceToNext(0), 20);
    EXPECT_EQ(marks->getDistanceToNext(1), -1);
    EXPECT_EQ(marks->getDistanceToNext(-1), -1);
}

TEST_F(PitchMarks, EachValueLandsInTheFieldOfItsName)
{
    // After the position, the arguments go to voicing, energy, onset, tracker value and period, in
    // that order, as the field checks below show.
    ASSERT_EQ(marks->addMark(512, 12.0f, 0.25f, 0.8f, 3.5f, 99.9f), kStatusOk);
    ASSERT_EQ(marks->addMark(700, 0.0f, 1.0f, 0.0f, 0.0f, -0.5f), kStatusOk);
    ASSERT_EQ(marks->addMarkNoPeriod(900, 1.0f, 2.0f, 3.0f, 4.0f), kStatusOk);

    PitchMark* items = nullptr;
    ASSERT_EQ(marks->getMarks(&items), 3);
    EXPECT_EQ(items[0].position, 512);
    EXPECT_EQ(items[0].energy, 0.25f);
    EXPECT_EQ(items[0].onset, 0.8f);
    EXPECT_EQ(items[0].voicing, 12.0f);
    EXPECT_EQ(items[0].trackerValue, 3.5f);
    EXPECT_EQ(items[0].period, 99.9f);
    // getPeriod truncates the stored 99.9 to 99.
    EXPECT_EQ(marks->getPeriod(0), 99);
    EXPECT_EQ(marks->getPeriod(1), 0);
    EXPECT_EQ(marks->getEnergy(2), 2.0f);
    EXPECT_EQ(marks->getOnset(2), 3.0f);
    EXPECT_EQ(marks->getVoicing(2), 1.0f);
    EXPECT_EQ(marks->getTrackerValue(2), 4.0f);
    EXPECT_EQ(items[2].period, 0.0f);
    EXPECT_EQ(marks->getLastPosition(), 900);
}

TEST_F(PitchMarks, AppendsWithinTheReservationAllocateNothing)
{
    ASSERT_EQ(marks->allocate(2048), kStatusOk);
    int failures = 0;
    int nearest = 0;
    long allocations = 0;
    {
        AllocationCounter counter;
        // 2048 appends fill the reservation exactly. The counter must see no allocation from them,
        // nor from keepLast, removeLast or findNearest.
        for (int i = 0; i < 2048; ++i)
            failures += marks->addMark(i * 256, 12.0f, 1.0f, 0.0f, 0.0f, 256.0f) != kStatusOk;
        // keepLast(1920) drops the 128 oldest marks and moves the rest to the front, so index 0
        // then holds 128 x 256. removeLast leaves 1919 marks.
        marks->keepLast(1920);
        marks->removeLast();
        // 100000 / 256 = 390.6, so the mark at 391 x 256 = 100096 is 96 away and the one at 390 x
        // 256 = 99840 is 160 away. After keepLast, mark 391 sits at index 391 - 128.
        nearest = marks->findNearest(0, 100000);
        allocations = counter.total();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(nearest, 391 - 128) << "100000 lies nearest to the mark at 391 x 256";
    EXPECT_EQ(marks->getPosition(0), 128 * 256);
}

TEST_F(PitchMarks, AppendBeyondTheReservationGrowsByOneAndKeepsEveryRecord)
{
    // The reservation of 3 is filled exactly, so each later append must grow the array.
    ASSERT_EQ(marks->allocate(3), kStatusOk);
    addPositions({0, 100, 200});
    for (int extra = 1; extra <= 3; ++extra)
    {
        AllocationCounter counter;
        addPositions({200 + 100 * extra});
        EXPECT_EQ(counter.hookAllocations(), 1) << "one reallocation per append beyond the capacity";
    }
    EXPECT_EQ(positions(), (std::vector<int>{0, 100, 200, 300, 400, 500}));
}

TEST_F(PitchMarks, FailedGrowthLeavesTheListUnchanged)
{
    addPositions({0, 100});
    {
        // The injector makes the growth allocation fail; the append must then report out of memory
        // and keep the two marks.
        HookFailureInjector failing(1);
        EXPECT_EQ(marks->addMark(200, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f), kStatusOutOfMemory);
        EXPECT_TRUE(failing.failed());
    }
    EXPECT_EQ(positions(), (std::vector<int>{0, 100}));
    addPositions({200});
    EXPECT_EQ(positions(), (std::vector<int>{0, 100, 200}));
}

TEST_F(PitchMarks, FindNearestReturnsTheFirstLocalMinimumOfTheDistance)
{
    addPositions({0, 100, 200, 300});
    // findNearest walks on from start while the distance to the target shrinks. For 150, the marks
    // at 100 and 200 tie at 50 and the earlier index 1 wins. A start on the last mark or past the
    // end gives -1.
    struct Case
    {
        int start;
        int target;
        int expected;
    } const cases[] = {
        {0, 190, 2}, {0, 150, 1}, {0, 1000, 3}, {0, -50, 0}, {1, 0, 1}, {2, 260, 3}, {3, 300, -1}, {9, 300, -1},
        {-5, 190, 2}, {-1, -1000, 0}, // a start before the first record searches from the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(marks->findNearest(c.start, c.target), c.expected) << c.start << " -> " << c.target;
}

TEST_F(PitchMarks, FindNearestNeedsTwoMarks)
{
    // With fewer than two marks the result is -1, even on an exact hit.
    EXPECT_EQ(marks->findNearest(0, 0), -1);
    addPositions({50});
    EXPECT_EQ(marks->findNearest(0, 50), -1);
}

TEST_F(PitchMarks, FindNextBeyondFindsTheFirstMarkPastTheDistance)
{
    addPositions({0, 100, 200});
    // The search measures from the mark at index and returns the first position, from that mark
    // on, more than distance beyond it, moving index to that record. With distance 100 from 0, the
    // mark at 100 is not beyond, so 200 at index 2 is found; with -1, the start mark itself
    // qualifies. With no match or a bad index, the result is -1 and index is left as it was.
    struct Case
    {
        int index;
        int distance;
        int expected;
        int indexAfter;
    } const cases[] = {
        {0, 150, 200, 2}, {0, 250, -1, 0}, {0, 99, 100, 1}, {0, 100, 200, 2}, {1, 50, 100, 2}, {2, 0, -1, 2},
        {0, -1, 0, 0}, {-1, 0, -1, -1}, {3, 0, -1, 3}, {1000, 0, -1, 1000},
    };
    for (const Case& c : cases)
    {
        int index = c.index;
        EXPECT_EQ(marks->findNextBeyond(&index, c.distance), c.expected) << c.index << " + " << c.distance;
        EXPECT_EQ(index, c.indexAfter) << c.index << " + " << c.distance;
    }
    // A null index pointer gives -1.
    EXPECT_EQ(marks->findNextBeyond(nullptr, 0), -1);
}

TEST_F(PitchMarks, KeepLastMovesTheNewestRecordsToTheFront)
{
    ASSERT_EQ(marks->allocate(8), kStatusOk);
    addPositions({0, 10, 20, 30, 40, 50});
    PitchMark* before = nullptr;
    marks->getMarks(&before);

    // Keeping 4 of the 6 moves 20 to 50 to the front of the same buffer, as the later pointer
    // comparison shows.
    EXPECT_EQ(marks->keepLast(4), 0);
    EXPECT_EQ(positions(), (std::vector<int>{20, 30, 40, 50}));
    EXPECT_EQ(marks->keepLast(9), 0) << "more than the count keeps everything";
    EXPECT_EQ(positions(), (std::vector<int>{20, 30, 40, 50}));
    EXPECT_EQ(marks->keepLast(0), 0);
    EXPECT_EQ(marks->getCount(), 0);

    PitchMark* after = nullptr;
    marks->getMarks(&after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(after[0].position, 20) << "emptying does not touch the records";
    addPositions({60});
    // A negative count empties the list, just as 0 does.
    EXPECT_EQ(marks->keepLast(-3), 0);
    EXPECT_EQ(marks->getCount(), 0);
}

TEST_F(PitchMarks, ClearZeroesTheWholeCapacity)
{
    ASSERT_EQ(marks->allocate(4), kStatusOk);
    addPositions({7, 8, 9});
    EXPECT_EQ(marks->clear(), 0);
    EXPECT_EQ(marks->getCount(), 0);
    PitchMark* items = nullptr;
    marks->getMarks(&items);
    // All 4 reserved records, including the never-used fourth, must be zero bytes.
    const std::vector<unsigned char> zeros(4 * sizeof(PitchMark), 0);
    EXPECT_EQ(std::memcmp(items, zeros.data(), zeros.size()), 0);
}

TEST_F(PitchMarks, AllocateSucceedsOnceAndKeepsEarlierRecords)
{
    addPositions({5, 6, 7});
    // Reserving 2 on a list of 3 cuts it to the first 2. allocate succeeds only once per list, so
    // the next call is refused.
    ASSERT_EQ(marks->allocate(2), kStatusOk);
    EXPECT_EQ(positions(), (std::vector<int>{5, 6})) << "records beyond the new capacity cannot stay";
    EXPECT_EQ(marks->allocate(100), kStatusNotAllowed);
    EXPECT_EQ(positions(), (std::vector<int>{5, 6}));
}

TEST_F(PitchMarks, AllocateRejectsImpossibleCapacities)
{
    EXPECT_EQ(marks->allocate(-1), kStatusInvalidArgument);
    // The largest int is refused as a capacity, just as a negative one is.
    EXPECT_EQ(marks->allocate(0x7fffffff), kStatusInvalidArgument);
    EXPECT_EQ(marks->allocate(16), kStatusOk);
}

TEST_F(PitchMarks, FailedAllocateLeavesTheListUsable)
{
    addPositions({1, 2});
    {
        HookFailureInjector failing(1);
        EXPECT_EQ(marks->allocate(64), kStatusOutOfMemory);
        // The failed reservation leaves no block behind.
        EXPECT_EQ(failing.liveBlocks(), 0);
    }
    EXPECT_EQ(positions(), (std::vector<int>{1, 2}));
    EXPECT_EQ(marks->allocate(64), kStatusOk) << "a failed reservation does not count";
    EXPECT_EQ(positions(), (std::vector<int>{1, 2}));
}

TEST_F(PitchMarks, SetMarksCopiesRecordsAndFollowsTheCapacityRule)
{
    const PitchMark source[3] = {{0, 1.0f, 0.0f, 12.0f, 0.0f, 256.0f},
                                 {256, 2.0f, 0.9f, 12.0f, 0.5f, 256.0f},
                                 {512, 3.0f, 0.0f, 0.0f, 0.0f, 128.0f}};
    ASSERT_EQ(marks->setMarks(source, 3), kStatusOk);
    PitchMark* items = nullptr;
    ASSERT_EQ(marks->getMarks(&items), 3);
    // setMarks copies byte for byte into the list's own storage rather than keeping the caller's
    // pointer.
    EXPECT_EQ(std::memcmp(items, source, sizeof(source)), 0);
    EXPECT_NE(items, source);

    ASSERT_EQ(marks->setMarks(source + 1, 2), kStatusOk) << "with the flag set any count is accepted";
    EXPECT_EQ(positions(), (std::vector<int>{256, 512}));
    // After setMarks, the one-time allocate is spent as well.
    EXPECT_EQ(marks->allocate(10), kStatusNotAllowed);
    // Bad arguments are rejected without touching the two stored records.
    EXPECT_EQ(marks->setMarks(nullptr, 1), kStatusInvalidArgument);
    EXPECT_EQ(marks->setMarks(source, -1), kStatusInvalidArgument);
    EXPECT_EQ(positions(), (std::vector<int>{256, 512}));
}

TEST_F(PitchMarks, SetMarksOnAGrownListNeedsTheSameCount)
{
    const PitchMark source[2] = {{40, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {80, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    addPositions({1, 2, 3});
    // With no reservation and 3 records, a copy of 2 is refused. A list that already holds the
    // same count, like other below with 2, accepts it.
    EXPECT_EQ(marks->setMarks(source, 2), kStatusInvalidArgument);
    EXPECT_EQ(positions(), (std::vector<int>{1, 2, 3}));
    // Removing and re-adding the third mark shows that the refused copy left the list usable.
    marks->removeLast();
    addPositions({3});
    CPitchMarksIf* other = nullptr;
    ASSERT_EQ(createPitchMarks(&other), kStatusOk);
    other->addMarkNoPeriod(9, 0.0f, 0.0f, 0.0f, 0.0f);
    other->addMarkNoPeriod(10, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(other->setMarks(source, 2), kStatusOk);
    EXPECT_EQ(other->getPosition(1), 80);
    EXPECT_EQ(destroyObject(&other), kStatusOk);
}

TEST_F(PitchMarks, FailedSetMarksLeavesTheListUnchanged)
{
    const PitchMark source[2] = {{40, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {80, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    ASSERT_EQ(marks->allocate(4), kStatusOk);
    addPositions({1, 2, 3});
    {
        HookFailureInjector failing(1);
        // The copy asks for an allocation even with room reserved, and its failure leaves both the
        // records and the reservation of 4 in place.
        EXPECT_EQ(marks->setMarks(source, 2), kStatusOutOfMemory);
    }
    EXPECT_EQ(positions(), (std::vector<int>{1, 2, 3}));
    addPositions({4});
    EXPECT_EQ(positions(), (std::vector<int>{1, 2, 3, 4})) << "the reservation is intact";
}

TEST(PitchMarksFactory, FailedCreationLeavesANullPointerAndNoBlock)
{
    // The pointer starts non-null, so the test proves that a failed create writes nullptr.
    CPitchMarksIf* marks = reinterpret_cast<CPitchMarksIf*>(&marks);
    {
        HookFailureInjector failing(1);
        EXPECT_EQ(createPitchMarks(&marks), kStatusOutOfMemory);
        EXPECT_EQ(marks, nullptr);
        EXPECT_EQ(failing.liveBlocks(), 0);
    }
    {
        // Here creation succeeds under the injector, which tracks live blocks: the object and its
        // 2048-record buffer make 2.
        HookFailureInjector tracking(0);
        ASSERT_EQ(createPitchMarks(&marks), kStatusOk);
        ASSERT_EQ(marks->allocate(2048), kStatusOk);
        marks->addMarkNoPeriod(0, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(tracking.liveBlocks(), 2);
        EXPECT_EQ(destroyObject(&marks), kStatusOk);
        EXPECT_EQ(marks, nullptr);
        EXPECT_EQ(tracking.liveBlocks(), 0);
    }
    // destroyObject nulls the caller's pointer, so a second call sees null and is rejected.
    EXPECT_EQ(destroyObject(&marks), kStatusInvalidArgument);
    EXPECT_EQ(createPitchMarks(nullptr), kStatusInvalidArgument);
}
} // namespace
