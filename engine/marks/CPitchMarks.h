/*
 * Declares the list implementation of CPitchMarksIf, which owns an aligned array of PitchMark
 * records and a count of those in use. A flag records whether the storage has been reserved or
 * replaced, and that flag decides what allocate and setMarks accept. Copying is deleted because
 * the array is owned.
 */
#pragma once

#include "engine/marks/CPitchMarksIf.h"
#include "foundation/CTArray.h"

class CPitchMarks final : public CPitchMarksIf
{
public:
    CPitchMarks() = default;
    CPitchMarks(const CPitchMarks&) = delete;
    CPitchMarks& operator=(const CPitchMarks&) = delete;

    int clear() override;
    int keepLast(int n) override;
    VnlStatus allocate(int capacity) override;
    int getMarks(PitchMark** out) override;
    int getCount() const override { return m_count; }
    VnlStatus setMarks(const PitchMark* marks, int n) override;
    VnlStatus addMark(int position, float voicing, float energy, float onset, float trackerValue,
                      float period) override;
    VnlStatus addMarkNoPeriod(int position, float voicing, float energy, float onset,
                              float trackerValue) override;
    int removeLast() override;
    int getLastPosition() const override;
    int getPosition(int i) const override;
    int getDistanceToNext(int i) const override;
    int getPeriod(int i) const override;
    float getOnset(int i) const override;
    float getEnergy(int i) const override;
    float getVoicing(int i) const override;
    float getTrackerValue(int i) const override;
    int findNearest(int start, int target) const override;
    int findNextBeyond(int* index, int distance) const override;

private:
    bool inRange(int i) const { return i >= 0 && i < m_count; }
    // Replaces the array by a new one of the given capacity holding the first
    // keep records; on failure nothing changes.
    VnlStatus replaceStorage(int capacity, const PitchMark* source, int keep);

    // Records in use; it never exceeds the array's size.
    int m_count = 0;
    CTArray<PitchMark> m_items;
    // Set by allocate or setMarks. Once set, allocate is refused, and setMarks accepts any size.
    bool m_allocated = false;
};

// Makes an empty list through the allocation hooks.
VnlStatus createPitchMarks(CPitchMarksIf** out);
