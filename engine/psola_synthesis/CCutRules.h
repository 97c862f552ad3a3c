#pragma once

#include "engine/psola_synthesis/CGuardedChannels.h"
#include "engine/psola_synthesis/CMarkSelection.h"
#include "engine/psola_synthesis/Grain.h"
#include "engine/psola_synthesis/GrainCursor.h"
#include "engine/psola_synthesis/GrainSettings.h"
#include "engine/psola_synthesis/HeldInput.h"
#include "foundation/CTArray.h"

class CPitchMarksIf;

namespace PSOLASynthForLumoraPro
{

// Where a grain is cut where its mark would put it out of time: a grain
// holding a sharp onset is cut where it puts the onset in its place, and
// (marks skipped) a tone's grain near the read position at the tone's own period.
class CCutRules
{
public:
    struct Cut
    {
        // Input-buffer index to cut at.
        int at = 0;
        // Cut off its mark: the grain need not span a mark distance.
        bool free = false;
        // One past the last input index the rules consulted.
        int consulted = 0;
    };

    CCutRules(const CPitchMarksIf& marks, const GrainSettings& settings, const CMarkSelection& selection,
              const CGuardedChannels& input, const HeldInput& held)
        : m_marks(marks), m_settings(settings), m_selection(selection), m_input(input), m_held(held)
    {
    }

    // A free grain's tail is halved, down to this length.
    static constexpr int kMinAlignLength = 16;

    bool initialise();
    // The cut of a grain at mark index (input index m) with a tail of period
    // samples after cursor c.
    Cut choose(const GrainCursor& c, int index, int m, int period) const;

private:
    // A sharp onset measured in the segment before a flagged mark (-1 for
    // none), the segment and the level from the onset on.
    struct Onset
    {
        int t;
        int begin;
        int end;
        float level;
    };
    // Where an aligned cut is searched.
    struct Alignment
    {
        int previous, length, target, first, last;
    };

    // The onsets of the flagged marks a grain at mark index may hold; returns
    // one past the last input index they read.
    int scanOnsets(int index) const;
    int transientAnchor(const GrainCursor& c, int m, int period) const;
    int anchoredCut(const GrainCursor& c, int t) const;
    int anchorWindow(const GrainCursor& c, int m, int period) const;
    Alignment alignment(const GrainCursor& c, int m, int period) const;
    int alignedCut(const Alignment& a, int m, int period, bool* free) const;
    // own: the mark's cut against the grain before it.
    struct Overlap;
    int matchingCut(const Alignment& a, int m, const Overlap& own, bool* repeats) const;
    bool holdsOnset(int begin, int end) const;

    // Summed over the channels: of the length products from input indices a
    // and b, and of the squares of input index n.
    double dot(int a, int b, int length) const;
    double squareSum(int n) const;
    // Summed over the channels, of input index n and the largest within begin .. end.
    float inputLevel(int n) const;
    float peakLevel(int begin, int end) const;
    // Where within the input indices begin .. end a sharp rise of the level
    // lies, -1 for none.
    int transientOnset(int begin, int end) const;

    const CPitchMarksIf& m_marks;
    const GrainSettings& m_settings;
    const CMarkSelection& m_selection;
    const CGuardedChannels& m_input;
    const HeldInput& m_held;
    // Scratch of the grain being decided.
    mutable CTArray<Onset> m_onsets;
    mutable int m_onsetCount = 0;
};

} // namespace PSOLASynthForLumoraPro
