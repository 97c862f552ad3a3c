#pragma once

#include "engine/psola_synthesis/GrainCursor.h"
#include "engine/psola_synthesis/GrainSettings.h"

class CPitchMarksIf;

namespace PSOLASynthForLumoraPro
{

// Which mark the next grain plays and how long its tail is.
class CMarkSelection
{
public:
    CMarkSelection(const CPitchMarksIf& marks, const GrainSettings& settings) : m_marks(marks), m_settings(settings) {}

    // The mark nearest to the cursor's read position, -1 when none is left;
    // error becomes the cursor's selection error after it.
    int select(const GrainCursor& c, double* error) const;
    // The tail of a grain at mark index, after a fade-in of grainLength;
    // carry becomes the cursor's period carry after it.
    int tailLength(int index, int grainLength, double* carry) const;
    // The input a transient grain at mark index passes through, -1 for a mark
    // that starts none.
    int transientLength(const GrainCursor& c, int index) const;
    // The cross-fade before a transient's mark at markPosition.
    int transientSpan(const GrainCursor& c, int markPosition) const;
    // How far back a grain's fade-in reaches (the fade-in times the repeats).
    int reach(int grainLength, int repeatCount) const;
    // Where the crossfades' mean lies: the read position less their lag.
    double lagged(double readPosition, int length) const;

private:
    int nearerOfPair(int index, double target) const;
    int localPeriod(int index, int distance, double* carry) const;

    const CPitchMarksIf& m_marks;
    const GrainSettings& m_settings;
};

// A read position as a search target on whole samples.
int readTarget(double position);

} // namespace PSOLASynthForLumoraPro
