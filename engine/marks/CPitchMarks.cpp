/*
 * Stores an ordered list of pitch-mark records in one aligned array, with m_count records in use.
 * The array can be reserved once by allocate, replaced by setMarks, or grown one record at a time
 * by addMark; each of these keeps the count within the capacity. Reads take a record index and
 * give -1 when it is out of range. findNearest and findNextBeyond walk forward through the
 * positions.
 */
#include "engine/marks/CPitchMarks.h"

#include "foundation/VnlfFunctionTable.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
constexpr int kMarkAlignment = 8;
// Caps record counts so that bytesFor stays within int: INT_MAX divided by the 24-byte record.
constexpr int kMaxRecords = INT_MAX / static_cast<int>(sizeof(PitchMark));

int bytesFor(int records)
{
    return records * static_cast<int>(sizeof(PitchMark));
}
} // namespace

int CPitchMarks::clear()
{
    // Zeroes the whole storage, not just the records in use, and keeps both the storage and the
    // reservation.
    if (!m_items.empty())
        std::memset(m_items, 0, static_cast<std::size_t>(bytesFor(m_items.size())));
    m_count = 0;
    return 0;
}

int CPitchMarks::keepLast(int n)
{
    // n is clamped to 0..count. keepLast(3) on 10 records moves records 7 to 9 to the front, using
    // memmove because the ranges may overlap.
    const int kept = n < 0 ? 0 : (n > m_count ? m_count : n);
    if (kept > 0)
        std::memmove(m_items, m_items + (m_count - kept), static_cast<std::size_t>(bytesFor(kept)));
    m_count = kept;
    return 0;
}

VnlStatus CPitchMarks::replaceStorage(int capacity, const PitchMark* source, int keep)
{
    CTArray<PitchMark> items;
    if (!items.allocate(capacity, kMarkAlignment))
        return kStatusOutOfMemory;
    // The copy finishes before m_items is replaced, which is why allocate can pass the old array
    // as source.
    if (keep > 0)
        std::memcpy(items, source, static_cast<std::size_t>(bytesFor(keep)));
    m_items = std::move(items);
    return kStatusOk;
}

VnlStatus CPitchMarks::allocate(int capacity)
{
    // A second reservation, or one after setMarks, is refused.
    if (m_allocated)
        return kStatusNotAllowed;
    if (capacity < 0 || capacity > kMaxRecords)
        return kStatusInvalidArgument;
    // Records appended before the reservation survive it, as far as they fit.
    const int kept = m_count < capacity ? m_count : capacity;
    const VnlStatus status = replaceStorage(capacity, m_items, kept);
    if (status != kStatusOk)
        return status;
    m_count = kept;
    m_allocated = true;
    return kStatusOk;
}

int CPitchMarks::getMarks(PitchMark** out)
{
    // The count is returned even when out is null; the pointer aliases the storage that allocate,
    // setMarks and a growing addMark replace.
    if (out != nullptr)
        *out = m_items;
    return m_count;
}

VnlStatus CPitchMarks::setMarks(const PitchMark* marks, int n)
{
    if (n < 0 || n > kMaxRecords || (marks == nullptr && n > 0))
        return kStatusInvalidArgument;
    // Before a reservation, existing storage can only be overwritten by a list of the same size.
    if (!m_allocated && m_items.size() != 0 && m_items.size() != n)
        return kStatusInvalidArgument;
    const VnlStatus status = replaceStorage(n, marks, n);
    if (status != kStatusOk)
        return status;
    m_count = n;
    m_allocated = true;
    return kStatusOk;
}

VnlStatus CPitchMarks::addMark(int position, float voicing, float energy, float onset, float trackerValue,
                               float period)
{
    if (m_count >= m_items.size())
    {
        // Full storage grows by a single record per append; kMaxRecords keeps the byte count
        // within int.
        if (m_count >= kMaxRecords || !m_items.resize(m_count + 1, kMarkAlignment))
            return kStatusOutOfMemory;
    }
    // The arguments come in a different order from PitchMark's fields. The braces follow field
    // order, so voicing goes into the fourth field.
    m_items[m_count] = PitchMark{position, energy, onset, voicing, trackerValue, period};
    ++m_count;
    return kStatusOk;
}

VnlStatus CPitchMarks::addMarkNoPeriod(int position, float voicing, float energy, float onset,
                                       float trackerValue)
{
    return addMark(position, voicing, energy, onset, trackerValue, 0.0f);
}

int CPitchMarks::removeLast()
{
    if (m_count > 0)
        --m_count;
    return 0;
}

int CPitchMarks::getLastPosition() const
{
    return m_count > 0 ? m_items[m_count - 1].position : -1;
}

int CPitchMarks::getPosition(int i) const
{
    return inRange(i) ? m_items[i].position : -1;
}

int CPitchMarks::getDistanceToNext(int i) const
{
    return i >= 0 && i < m_count - 1 ? m_items[i + 1].position - m_items[i].position : -1;
}

int CPitchMarks::getPeriod(int i) const
{
    // The float period is truncated toward zero.
    return inRange(i) ? static_cast<int>(m_items[i].period) : -1;
}

float CPitchMarks::getOnset(int i) const
{
    return inRange(i) ? m_items[i].onset : -1.0f;
}

float CPitchMarks::getEnergy(int i) const
{
    return inRange(i) ? m_items[i].energy : -1.0f;
}

float CPitchMarks::getVoicing(int i) const
{
    return inRange(i) ? m_items[i].voicing : -1.0f;
}

float CPitchMarks::getTrackerValue(int i) const
{
    return inRange(i) ? m_items[i].trackerValue : -1.0f;
}

int CPitchMarks::findNearest(int start, int target) const
{
    const int n = m_count;
    // A start before the first record searches from the first.
    const int from = start < 0 ? 0 : start;
    // With fewer than two records, or a start at or past the last record, the result is -1.
    if (n < 2 || from >= n - 1)
        return -1;
    long long best = std::llabs(static_cast<long long>(m_items[from].position) - target);
    // Moves forward while the distance shrinks and returns the record before it stops; on a tie
    // the earlier record wins. With positions 0, 100, 200, 300 and target 170, the distances are
    // 170, 70, 30, 130, so the result is 2.
    for (int i = from + 1; i < n; ++i)
    {
        const long long distance = std::llabs(static_cast<long long>(m_items[i].position) - target);
        if (distance >= best)
            return i - 1;
        best = distance;
    }
    return n - 1;
}

int CPitchMarks::findNextBeyond(int* index, int distance) const
{
    if (index == nullptr || !inRange(*index))
        return -1;
    const int first = *index;
    // The limit is computed in 64 bits so that adding distance cannot overflow. With positions 0,
    // 100, 200, index 0 and distance 150, *index becomes 2 and the result is 200; if no record
    // lies beyond, *index is left unchanged.
    const long long limit = static_cast<long long>(m_items[first].position) + distance;
    for (int i = first; i < m_count; ++i)
    {
        if (m_items[i].position > limit)
        {
            *index = i;
            return m_items[i].position - m_items[first].position;
        }
    }
    return -1;
}

VnlStatus createPitchMarks(CPitchMarksIf** out)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    vnlfInit(-1);
    return vnlfMakeObject<CPitchMarks>(out);
}
