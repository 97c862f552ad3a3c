#pragma once

#include "engine/psola_synthesis/CGuardedChannels.h"
#include "engine/psola_synthesis/CMarkSelection.h"
#include "engine/psola_synthesis/Grain.h"
#include "engine/psola_synthesis/GrainCursor.h"
#include "engine/psola_synthesis/GrainSettings.h"
#include "engine/psola_synthesis/HeldInput.h"
#include "foundation/CTArray.h"

#include <cstdint>

class COnsetDetector;
class CPitchMarksIf;

namespace PSOLASynthForLumoraPro
{

// Where a grain is cut where its mark would put it out of time: a grain
// holding a hit is cut where it puts the hit in its place, (marks skipped) a
// tone's grain near the read position at the tone's own period, and a tone's
// grain where it continues the grain before it; the first and the last to a
// fraction of a sample.
class CCutRules
{
public:
    struct Cut
    {
        // Input-buffer index to cut at, and how far past it (-0.5 .. 0.5
        // samples) the grain is read.
        int at = 0;
        double fraction = 0.0;
        // How far the cut moved to continue the grain before it.
        int continuedOffset = 0;
        // Tail length in input samples.
        int period = 0;
        // One past the last input index the rules consulted.
        int consulted = 0;
    };

    CCutRules(const CPitchMarksIf& marks, const GrainSettings& settings, const CMarkSelection& selection,
              const CGuardedChannels& input, const CTArray<bool>& quiet, const HeldInput& held)
        : m_marks(marks), m_settings(settings), m_selection(selection), m_input(input), m_quiet(quiet), m_held(held)
    {
    }

    // A free grain's tail is halved, down to this length.
    static constexpr int kMinAlignLength = 16;

    // The hits that grains are anchored on, on the input's time line, which
    // the marks' positions follow `lead` frames later; none without a detector.
    void setOnsets(const COnsetDetector* detector, int lead);
    // The cut of a grain at mark index (input index m) with a tail of period
    // samples after cursor c.
    Cut choose(const GrainCursor& c, int index, int m, int period) const;

private:
    // A hit in the held input, the segment between the marks about it and
    // the level from the hit to the segment's end.
    struct Onset
    {
        int t;
        int begin;
        int end;
        float level;
    };
    // The hits a grain may hold, and one past the last input index their
    // levels read: decided once per grain, read by every rule after.
    static constexpr int kMaxHits = 32;
    struct GrainHits
    {
        Onset hit[kMaxHits];
        int count = 0;
        int consulted = 0;
    };
    // Where an aligned cut is searched.
    struct Alignment
    {
        int previous, length, target, first, last;
    };

    // The hits a grain at mark index may hold.
    GrainHits hitsAbout(int index) const;
    std::int64_t inputTime(int index) const;
    int heldIndex(std::int64_t time) const;
    // Where a grain holding a hit is cut, and read past its cut.
    struct Anchor
    {
        int at;
        double fraction;
    };
    Anchor transientAnchor(const GrainCursor& c, const GrainHits& hits, int m, int period) const;
    double mappedDistance(const GrainCursor& c, int t) const;
    double mappedCut(const GrainCursor& c, int t) const;
    int anchoredCut(const GrainCursor& c, int t) const;
    int anchorWindow(const GrainCursor& c, const GrainHits& hits, int m, int period) const;
    static int alignmentReach(int period);
    Alignment alignment(const GrainCursor& c, int m, int period) const;
    // The grain before's sums over its overlap with the next, for the rules
    // that weigh how a cut continues it.
    struct Products;
    // Moves the cut near the read position; returns the farthest input index
    // it may move to.
    int align(const GrainCursor& c, const GrainHits& hits, int m, Products& p, Cut* cut) const;
    int alignedCut(const Alignment& a, const GrainHits& hits, int m, int period, Products& p, bool* free) const;
    // own: the mark's cut against the grain before it.
    struct Overlap;
    int matchingCut(const Alignment& a, int m, const Overlap& own, Products& p, bool* repeats) const;
    // scores[cut - first + 1]: how a grain cut at each of first - 1 .. last + 1
    // continues the grain before it.
    void continuityScores(Products& p, int first, int last, double* scores) const;
    // Moves the cut (which the rules before may have moved up to input index
    // farthest) to where it continues the grain before it.
    void continueGrain(const GrainCursor& c, const GrainHits& hits, int farthest, Products& p, Cut* cut) const;
    // A peak of the continuity: its lag from a cut and its height.
    struct Peak
    {
        double offset = 0.0;
        double height = 0.0;
        static Peak through(double before, double at, double after);
    };
    // The continuity peak nearest to input index m within reach of it.
    bool continuation(const GrainCursor& c, Products& p, int m, int reach, Peak* nearest) const;
    // Where a climb to the continuity peak from input index centre ends: on
    // a peak that continues the grain (then in nearest), on one too low to,
    // or beyond reach of centre.
    enum class Climb
    {
        Peak,
        Low,
        Beyond
    };
    Climb climbContinuation(Products& p, int m, int centre, int reach, Peak* nearest) const;
    // The continuity peak within reach of input index centre nearest to m
    // among those as high as the highest; false for none.
    bool nearestContinuation(Products& p, int m, int centre, int reach, Peak* nearest) const;
    bool holdsOnset(const GrainHits& hits, int begin, int end) const;

    // Summed over the channels: of the length products from input indices a
    // and b, and of the squares of input index n.
    double dot(int a, int b, int length) const;
    double squareSum(int n) const;
    double energyAfter(double energy, int cut, int length) const;
    // Summed over the channels, of input index n and the largest within begin .. end.
    float inputLevel(int n) const;
    float peakLevel(int begin, int end) const;

    const CPitchMarksIf& m_marks;
    const GrainSettings& m_settings;
    const CMarkSelection& m_selection;
    const CGuardedChannels& m_input;
    // Per channel: every input sample is +0.0, and adds nothing to a sum.
    const CTArray<bool>& m_quiet;
    const HeldInput& m_held;
    const COnsetDetector* m_detector = nullptr;
    int m_lead = 0;
};

} // namespace PSOLASynthForLumoraPro
