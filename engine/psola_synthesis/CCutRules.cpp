#include "engine/psola_synthesis/CCutRules.h"

#include "engine/marks/CPitchMarksIf.h"
#include "engine/onsets/COnsetDetector.h"
#include "engine/psola_synthesis/CFractionalReader.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace PSOLASynthForLumoraPro
{
namespace
{
// Share of the loudest level of a grain that a hit in it must reach.
constexpr float kDominance = 0.5f;
// A cut off its mark is searched within a share of the grain's period about
// the read position, and taken where it continues the grain before it within
// a margin of the mark's own cut and at least to the continuity below; a move
// within the slack is not worth it.
constexpr int kAlignReachShare = 16;
constexpr int kMaxAlignReach = 64;
constexpr int kAlignSlack = 2;
constexpr double kAlignedContinuity = 0.9;
constexpr double kAlignMargin = 0.05;
// A grain before the cut below this share of its energy does not bind it.
constexpr double kFaintShare = 1.0 / 16.0;
// A grain's cut moves to the continuity peak nearest to it among those
// within this margin of the highest.
constexpr double kContinuedMargin = 0.01;
// Lags about the continuation of the grain before that are searched first.
constexpr int kCloseReach = 3;
constexpr int kWing = CFractionalReader::kWing;
} // namespace

// Sums over the channels of length inputs from index a (previous) and b (next).
struct CCutRules::Overlap
{
    double product = 0.0;
    double previous = 0.0;
    double next = 0.0;

    // The normalised correlation, 0 where either is silent.
    double continuity() const { return previous > 0.0 && next > 0.0 ? product / std::sqrt(previous * next) : 0.0; }
};

// Of the grain before (cut at input index previous) over the length samples
// it overlaps the next: its energy, and its products with the next grain cut
// at each cut asked. The rules ask for the same ones again, so each is summed
// once per grain; they are kept by cut modulo kSlots, as a grain's rules ask
// within fewer cuts.
struct CCutRules::Products
{
    static constexpr int kSlots = 256;
    const CCutRules& rules;
    const int previous;
    const int length;
    bool energyKnown = false;
    double energy = 0.0;
    // INT_MIN: none kept.
    int cut[kSlots];
    double value[kSlots];

    Products(const CCutRules& owner, int previousCut, int overlap) : rules(owner), previous(previousCut), length(overlap)
    {
        std::fill_n(cut, kSlots, INT_MIN);
    }

    double previousEnergy()
    {
        if (!energyKnown)
        {
            energy = rules.dot(previous, previous, length);
            energyKnown = true;
        }
        return energy;
    }

    double product(int at)
    {
        const int slot = at & (kSlots - 1);
        if (cut[slot] != at)
        {
            cut[slot] = at;
            value[slot] = rules.dot(previous, at - length, length);
        }
        return value[slot];
    }

    // How the next grain cut at input index at, with that energy over the
    // overlap, continues the grain before.
    double continuity(int at, double nextEnergy)
    {
        return Overlap{product(at), previousEnergy(), nextEnergy}.continuity();
    }
};

void CCutRules::setOnsets(const COnsetDetector* detector, int lead)
{
    m_detector = detector;
    m_lead = lead;
}

// Skipping or repeating marks, a grain keeps its own time inside the
// stretch: a transient in it would land where the grain's mark maps it, up to
// a grain away from where the stretch maps the transient itself, and a
// repeated grain would play it again. A grain that holds a transient is cut
// where it puts the transient in its place instead. The cuts of the grains
// on both sides of it then lie a tail apart, so their fades overlap on the
// same input and add up to it unchanged; voiced and steady grains stay at
// their marks.
//
// Skipping marks, a grain plays its mark's input up to half a mark distance
// from where the stretch maps it, and a tone burst's envelope moves with it.
// A tone repeats every period, far more often than its marks lie: a cut
// nearer the read position that continues the grain before it as well as the
// mark does plays the same waveform in better time. Where nothing near
// repeats (noise, or a voice whose marks lie at its period), the mark stays.
// Where marks repeat, a voice's upper partials can look as periodic over a
// grain at one partial's period as at the voice's own, and cuts moved there
// would blur the weaker partials: there the marks stay.
CCutRules::Cut CCutRules::choose(const GrainCursor& c, int index, int m, int period) const
{
    Cut cut;
    cut.at = m;
    cut.period = period;
    const GrainHits hits = hitsAbout(index);
    cut.consulted = std::max(hits.consulted, anchorWindow(c, hits, m, period));
    const Anchor anchor = transientAnchor(c, hits, m, period);
    if (anchor.at != m || anchor.fraction != 0.0)
    {
        cut.at = anchor.at;
        cut.fraction = anchor.fraction;
        return cut;
    }
    Products products(*this, m_held.index(c.cutPosition), std::min(c.grainLength, m_settings.longestGrain()));
    const int farthest = m_settings.policy.cut == CutRule::AnchorAndAlign ? align(c, hits, m, products, &cut) : m;
    if (!c.inTransient)
        continueGrain(c, hits, farthest, products, &cut);
    return cut;
}

int CCutRules::align(const GrainCursor& c, const GrainHits& hits, int m, Products& p, Cut* cut) const
{
    const int period = cut->period;
    const Alignment a = alignment(c, m, period);
    bool free = false;
    cut->at = alignedCut(a, hits, m, period, p, &free);
    // Cut off its mark, a grain need not span a mark distance: shorter
    // grains follow the stretch in finer steps.
    if (free)
        cut->period = std::max(period / 2, kMinAlignLength);
    if (std::abs(a.target - m) <= kAlignSlack || a.length < kMinAlignLength || a.previous < 0 ||
        a.first - 1 - a.length < 0)
        return m;
    cut->consulted = std::max({cut->consulted, a.previous + a.length, a.last + 1 + period});
    return std::max(m, a.last);
}

// Cut anywhere, a grain holds input up to a read step and a mark distance
// from its mark: the hits the detector found there, each with the segment
// between the marks about it and the level from the hit to the segment's end.
CCutRules::GrainHits CCutRules::hitsAbout(int index) const
{
    GrainHits hits;
    const int count = m_marks.getCount();
    if (m_detector == nullptr || count < 2)
        return hits;
    const int span = static_cast<int>(std::min(std::ceil(m_settings.readIncrement), static_cast<float>(kMaxGrain))) + 1;
    const int first = std::max(0, index - span - 1);
    const int last = std::min(count - 1, index + span + 1);
    const std::int64_t from = inputTime(std::max(0, m_held.index(m_marks.getPosition(first))));
    // Past the last mark, as far as a grain reaches.
    const int lastMark = m_held.index(m_marks.getPosition(last));
    const std::int64_t to = inputTime(last + 1 < count ? m_held.index(m_marks.getPosition(last + 1))
                                                        : lastMark + m_settings.longestGrain());
    int mark = first;
    for (std::int64_t hit = m_detector->firstHit(from, to); hit >= 0 && hits.count < kMaxHits;
         hit = m_detector->firstHit(hit + 1, to))
    {
        const int t = heldIndex(hit);
        while (mark + 1 < count && m_held.index(m_marks.getPosition(mark + 1)) <= t)
            ++mark;
        if (mark > last)
            break;
        // Past the last mark the segment is still open: the level is taken
        // over a grain's length, however much input is held.
        const int begin = m_held.index(m_marks.getPosition(mark));
        const int end = mark + 1 < count ? m_held.index(m_marks.getPosition(mark + 1)) : t + m_settings.longestGrain();
        hits.hit[hits.count++] = Onset{t, begin, end, peakLevel(t, end)};
        hits.consulted = std::max(hits.consulted, end);
    }
    return hits;
}

// The input time line of a held index, and back: the upper band runs `lead`
// frames behind the input the detector reads.
std::int64_t CCutRules::inputTime(int index) const
{
    return static_cast<std::int64_t>(m_held.position(index)) - m_lead;
}

int CCutRules::heldIndex(std::int64_t time) const
{
    return m_held.index(static_cast<int>(time + m_lead));
}

// How far the stretch maps input index t from the read position.
double CCutRules::mappedDistance(const GrainCursor& c, int t) const
{
    const double read = c.readPosition + m_held.fill - m_held.end;
    return (t - read) * m_settings.stretchFactor;
}

// The cut that puts input index t where the stretch maps it.
double CCutRules::mappedCut(const GrainCursor& c, int t) const
{
    return t - mappedDistance(c, t);
}

int CCutRules::anchoredCut(const GrainCursor& c, int t) const
{
    return t - static_cast<int>(std::floor(mappedDistance(c, t) + 0.5));
}

// Wherever in its segment an onset lies, the grain it would move (read
// through the taps) and the level about that grain lie within the input returned.
int CCutRules::anchorWindow(const GrainCursor& c, const GrainHits& hits, int m, int period) const
{
    int window = 0;
    for (int k = 0; k < hits.count; ++k)
    {
        const int latest = std::max({m, anchoredCut(c, hits.hit[k].begin), anchoredCut(c, hits.hit[k].end - 1)});
        window = std::max(window, latest + period + kWing);
    }
    return window;
}

// A grain cut on whole samples would put its onset up to half a sample
// (more once resampled) out of time, and a hit a sample early leaves the
// bulk of its energy ahead of itself: the grain is read at the mapped cut's
// fraction. The grains on both sides of the onset share the fraction, so
// their fades still add up to the input.
CCutRules::Anchor CCutRules::transientAnchor(const GrainCursor& c, const GrainHits& hits, int m, int period) const
{
    const auto holds = [&c, period](int cut, int t) { return t >= cut - c.grainLength && t < cut + period; };
    for (int k = 0; k < hits.count; ++k)
    {
        const Onset& onset = hits.hit[k];
        const int cut = anchoredCut(c, onset.t);
        if (!holds(m, onset.t) && !holds(cut, onset.t))
            continue;
        // Moving a grain for a faint onset would move the louder rest of it out of time.
        const float rest = peakLevel(std::min(m, cut) - c.grainLength, std::max(m, cut) + period);
        if (onset.level < kDominance * rest)
            continue;
        // Within the held input, and no further back than the longest grain.
        const int kept = std::clamp(cut, std::max(0, m - m_settings.longestGrain()), std::max(m, m_held.fill - period));
        if (kept != cut)
            return {kept, 0.0};
        const double fraction = mappedCut(c, onset.t) - cut;
        return {cut, CFractionalReader::onStep(fraction)};
    }
    return {m, 0.0};
}

int CCutRules::alignmentReach(int period)
{
    return std::clamp(period / kAlignReachShare, 1, kMaxAlignReach);
}

CCutRules::Alignment CCutRules::alignment(const GrainCursor& c, int m, int period) const
{
    Alignment a{};
    a.length = std::min(c.grainLength, m_settings.longestGrain());
    a.previous = m_held.index(c.cutPosition);
    const double read = m_selection.lagged(c.readPosition + m_held.fill - m_held.end, a.length);
    a.target = m + static_cast<int>(std::floor(read - m + 0.5));
    const int reach = alignmentReach(period);
    a.first = a.target - reach;
    a.last = a.target + reach;
    return a;
}

int CCutRules::alignedCut(const Alignment& a, const GrainHits& hits, int m, int period, Products& p, bool* free) const
{
    if (std::abs(a.target - m) <= kAlignSlack || a.length < kMinAlignLength || a.previous < 0 ||
        a.previous + a.length > m_held.fill || a.first - 1 - a.length < 0 || a.last + 1 + period > m_held.fill)
        return m;
    const Overlap own{p.product(m), p.previousEnergy(), dot(m - a.length, m - a.length, a.length)};
    // After a grain too faint to continue, the cut has nothing to match.
    const bool faint = own.previous < kFaintShare * (own.next + dot(m, m, period));
    bool repeats = faint;
    const int cut = faint ? a.target : matchingCut(a, m, own, p, &repeats);
    // Grains about a sharp onset stay at their marks or where its own cut puts them.
    if (cut == m || holdsOnset(hits, std::min(m, cut) - a.length, std::max(m, cut) + period))
        return m;
    *free = repeats;
    return cut;
}

// The nearest period of a tone within first .. last: a peak of the
// continuity nearly as high as the mark's own, and high in itself. Several
// such peaks: the input repeats within the grain.
int CCutRules::matchingCut(const Alignment& a, int m, const Overlap& own, Products& p, bool* repeats) const
{
    const int first = a.first;
    double scores[2 * kMaxAlignReach + 3];
    continuityScores(p, first, a.last, scores);
    const double needed = std::max(kAlignedContinuity, own.continuity() - kAlignMargin);
    const auto qualifies = [&scores, first, needed](int cut) {
        const double score = scores[cut - first + 1];
        return score >= needed && score >= scores[cut - first] && score >= scores[cut - first + 2];
    };
    int peaks = 0;
    int nearest = m;
    for (int cut = first; cut <= a.last; ++cut)
    {
        if (!qualifies(cut))
            continue;
        ++peaks;
        if (std::abs(cut - a.target) < std::abs(nearest - a.target))
            nearest = cut;
    }
    *repeats = peaks > 1;
    return std::abs(nearest - m) > kAlignSlack ? nearest : m;
}

void CCutRules::continuityScores(Products& p, int first, int last, double* scores) const
{
    const int length = p.length;
    double energy = dot(first - 1 - length, first - 1 - length, length);
    for (int cut = first - 1; cut <= last + 1; ++cut)
    {
        scores[cut - first + 1] = p.continuity(cut, energy);
        energy = energyAfter(energy, cut, length);
    }
}

// A tone's period is rarely a whole number of samples: marks, grain spacing
// and cuts on whole samples leave each grain up to a sample or two out of
// phase with the one before it, at a few kHz a good part of a period, heard
// as sidebands at the grains' rate. The grain is cut instead where it
// continues the grain before it best, to a fraction of a sample (the grain
// before was read that fraction later, and so is this one). A tone repeats
// every period, so every continuity peak about the cut that is as high as the
// highest continues it: the nearest keeps the grain nearest its time. Where
// nothing continues (noise, silence, a new note), or a sharp onset lies
// about the grain, the cut stays.
void CCutRules::continueGrain(const GrainCursor& c, const GrainHits& hits, int farthest, Products& p, Cut* cut) const
{
    const int m = cut->at;
    const int period = cut->period;
    const int previous = p.previous;
    const int length = p.length;
    const int reach = alignmentReach(period);
    if (length < kMinAlignLength || previous - kWing < 0 || m - reach - 1 - length - kWing < 0)
        return;
    // The cut may move up to the reach and a sample past the farthest cut the
    // rules before could choose, and its grain is read through the taps.
    cut->consulted = std::max(cut->consulted, std::max(previous + length, farthest + reach + 1 + period) + kWing);
    if (previous + length + kWing > m_held.fill || m + reach + 1 + period + kWing > m_held.fill)
        return;
    if (!(p.previousEnergy() > 0.0))
        return;
    Peak nearest;
    if (!continuation(c, p, m, reach, &nearest) || holdsOnset(hits, m - reach - length, m + reach + period))
        return;
    const double exact = nearest.offset + c.cutFraction;
    const int whole = static_cast<int>(std::floor(exact + 0.5));
    cut->at = m + whole;
    cut->continuedOffset = whole;
    // On the reader's steps, so that the next grain continues the fraction this one is read at.
    cut->fraction = CFractionalReader::onStep(exact - whole);
}

// A grain mostly continues about as far off its cut as the one before did:
// it climbs to the continuity peak from there first. A peak there too low to
// continue it is noise or a new sound, and the cut stays; only a climb that
// still rises at the edge of the close reach (a tone that drifted, or came
// back to its cut) searches all of the reach.
bool CCutRules::continuation(const GrainCursor& c, Products& p, int m, int reach, Peak* nearest) const
{
    if (reach > kCloseReach)
    {
        const int drift = std::clamp(c.continuedOffset, kCloseReach - reach, reach - kCloseReach);
        const Climb climb = climbContinuation(p, m, m + drift, kCloseReach, nearest);
        if (climb != Climb::Beyond)
            return climb == Climb::Peak;
    }
    return nearestContinuation(p, m, m, reach, nearest);
}

// So close to the drift a tone's continuity has one peak: climbing to it
// from the drift scores three or four cuts where a search scores them all.
CCutRules::Climb CCutRules::climbContinuation(Products& p, int m, int centre, int reach, Peak* nearest) const
{
    const int length = p.length;
    // The next grain's energy over the overlap, at the lowest and the highest cut scored.
    int low = centre - 1;
    int high = centre + 1;
    double lowEnergy = dot(low - length, low - length, length);
    const double centreEnergy = energyAfter(lowEnergy, low, length);
    double highEnergy = energyAfter(centreEnergy, centre, length);
    double before = p.continuity(low, lowEnergy);
    double at = p.continuity(centre, centreEnergy);
    double after = p.continuity(high, highEnergy);
    int cut = centre;
    while (!(at > before && at >= after))
    {
        cut += after > at ? 1 : -1;
        if (std::abs(cut - centre) > reach)
            return Climb::Beyond;
        if (cut == high)
        {
            highEnergy = energyAfter(highEnergy, high, length);
            ++high;
            before = at;
            at = after;
            after = p.continuity(high, highEnergy);
        }
        else
        {
            --low;
            lowEnergy = std::max(0.0, lowEnergy - squareSum(low) + squareSum(low - length));
            after = at;
            at = before;
            before = p.continuity(low, lowEnergy);
        }
    }
    Peak peak = Peak::through(before, at, after);
    peak.offset += cut - m;
    if (!(peak.height >= kAlignedContinuity))
        return Climb::Low;
    *nearest = peak;
    return Climb::Peak;
}

bool CCutRules::nearestContinuation(Products& p, int m, int centre, int reach, Peak* nearest) const
{
    const int first = centre - reach;
    double scores[2 * kMaxAlignReach + 3];
    continuityScores(p, first, centre + reach, scores);
    bool found = false;
    double highest = 0.0;
    Peak peaks[2 * kMaxAlignReach + 1];
    int count = 0;
    for (int cut = first; cut <= centre + reach; ++cut)
    {
        const double* around = scores + (cut - first);
        if (!(around[1] > around[0] && around[1] >= around[2]))
            continue;
        Peak peak = Peak::through(around[0], around[1], around[2]);
        peak.offset += cut - m;
        if (!(peak.height >= kAlignedContinuity))
            continue;
        peaks[count++] = peak;
        highest = std::max(highest, peak.height);
    }
    for (const Peak* peak = peaks; peak < peaks + count; ++peak)
        if (peak->height >= highest - kContinuedMargin &&
            (!found || std::fabs(peak->offset) < std::fabs(nearest->offset)))
        {
            *nearest = *peak;
            found = true;
        }
    return found;
}

// A tone's continuity is a cosine of the lag: through three scores about a
// whole-sample peak that cosine has its top at the peak's fraction.
CCutRules::Peak CCutRules::Peak::through(double before, double at, double after)
{
    const double cosine = (before + after) / (2.0 * at);
    if (!(cosine > -1.0 && cosine < 1.0))
        return {0.0, at};
    const double step = std::acos(cosine);
    const double offset = std::clamp(std::atan2(after - before, 2.0 * at * std::sin(step)) / step, -0.5, 0.5);
    return {offset, at / std::cos(step * offset)};
}

// A hit that dominates the input indices begin .. end lies within them.
bool CCutRules::holdsOnset(const GrainHits& hits, int begin, int end) const
{
    // The loudest level within, taken once a hit lies there: most grains hold none.
    float rest = -1.0f;
    for (int k = 0; k < hits.count; ++k)
    {
        const Onset& onset = hits.hit[k];
        if (!(onset.t >= begin && onset.t < end))
            continue;
        if (rest < 0.0f)
            rest = peakLevel(begin, end);
        if (!(onset.level < kDominance * rest))
            return true;
    }
    return false;
}

double CCutRules::dot(int a, int b, int length) const
{
    double sum = 0.0;
    for (int c = 0; c < m_input.channels(); ++c)
    {
        if (m_quiet[c])
            continue;
        float value = 0.0f;
        vnlfFunctionTable.vnlfDotProduct(m_input[c] + a, m_input[c] + b, &value, length);
        sum += value;
    }
    return sum;
}

// The next grain's energy over the length samples before cut + 1, from
// that before cut.
double CCutRules::energyAfter(double energy, int cut, int length) const
{
    return std::max(0.0, energy + squareSum(cut) - squareSum(cut - length));
}

double CCutRules::squareSum(int n) const
{
    double sum = 0.0;
    for (int c = 0; c < m_input.channels(); ++c)
        if (!m_quiet[c])
            sum += static_cast<double>(m_input[c][n]) * m_input[c][n];
    return sum;
}

float CCutRules::inputLevel(int n) const
{
    float sum = 0.0f;
    for (int c = 0; c < m_input.channels(); ++c)
        sum += std::fabs(m_input[c][n]);
    return sum;
}

float CCutRules::peakLevel(int begin, int end) const
{
    float peak = 0.0f;
    for (int n = std::max(begin, 0); n < std::min(end, m_held.fill); ++n)
        peak = std::max(peak, inputLevel(n));
    return peak;
}

} // namespace PSOLASynthForLumoraPro
