/*
 * The abstract list of pitch marks, created by createPitchMarks as a CPitchMarks and owned through
 * CvnlfObject. Adds and setMarks return VnlStatus; clear, keepLast and removeLast return 0.
 */
#pragma once

#include "engine/marks/PitchMark.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

// The list of pitch marks that links the PSOLA analysis to the PSOLA synthesis.
// Index arguments are record indices 0..count-1; out-of-range reads give -1.
class CPitchMarksIf : public CvnlfObject
{
public:
    ~CPitchMarksIf() override = default;

    virtual int clear() = 0;
    virtual int keepLast(int n) = 0;
    virtual VnlStatus allocate(int capacity) = 0;
    // Returns the count and, if out is non-null, a pointer into the list's own storage.
    virtual int getMarks(PitchMark** out) = 0;
    virtual int getCount() const = 0;
    virtual VnlStatus setMarks(const PitchMark* marks, int n) = 0;
    // The argument order differs from PitchMark's field order.
    virtual VnlStatus addMark(int position, float voicing, float energy, float onset, float trackerValue,
                              float period) = 0;
    virtual VnlStatus addMarkNoPeriod(int position, float voicing, float energy, float onset,
                                      float trackerValue) = 0;
    virtual int removeLast() = 0;
    virtual int getLastPosition() const = 0;
    virtual int getPosition(int i) const = 0;
    virtual int getDistanceToNext(int i) const = 0;
    virtual int getPeriod(int i) const = 0;
    virtual float getOnset(int i) const = 0;
    virtual float getEnergy(int i) const = 0;
    virtual float getVoicing(int i) const = 0;
    virtual float getTrackerValue(int i) const = 0;
    virtual int findNearest(int start, int target) const = 0;
    virtual int findNextBeyond(int* index, int distance) const = 0;
};
