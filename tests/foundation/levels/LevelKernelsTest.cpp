// Every slot of every processor level against the generic level, through
// vnlfFunctionTable, on shared inputs: counts 0-17, 1000 and a negative one,
// start offsets of 0-3 floats, and canaries after what a slot may write.
#include "foundation/VnlfFunctionTable.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// The levels compared with the generic level kLevelGen; each one becomes an instance of the suite,
// named by INSTANTIATE_TEST_SUITE_P at the end of the file.
constexpr int kLevels[] = {kLevelSSE2, kLevelSSE3, kLevelSSE4, kLevelAVX};
// Counts 0 to 17 cover every short run and the tails after a long one; -3 runs only for slots
// whose negativeCount is true, and for those slots it must write nothing beyond what their writes
// function allows.
constexpr int kCounts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 1000, -3};
// Start pointers sit 0 to 3 floats past a 64-byte aligned block, so each run begins 0, 4, 8 or 12
// bytes off alignment.
constexpr int kMaxOffset = 3;
// Floats checked behind the widest write a slot may make; they hold dataset values or canaries and
// must stay unchanged.
constexpr int kCanaryFloats = 16;
// Room for 1000 pairs at the largest offset, and a canary tail behind them.
constexpr int kFloats = 2 * 1000 + kMaxOffset + kCanaryFloats;

// The floats of each buffer that a run prepares and checks: what a slot may
// read or write for the count, and the canaries behind.
int extentFor(int count)
{
    // Counts below 2 are taken as 2 because some slots write a pair even then (writesPairsInA).
    // The largest offset is always included, so every offset of one count compares the same span:
    // count 1000 gives 3 + 2000 + 16 = 2019 = kFloats, count -3 gives 3 + 4 + 16 = 23.
    return kMaxOffset + 2 * (count > 2 ? count : 2) + kCanaryFloats;
}

constexpr float kPi = 3.14159274f;
// kThresholdLevel and kThresholdValue also appear in kSpecials, so the threshold slots meet inputs
// equal to them exactly.
constexpr float kThresholdLevel = 0.5f;
constexpr float kThresholdValue = 0.25f;
// vnlfAddScalar uses kScalar and vnlfMulScalar its negation, so both signs of a scalar are used.
constexpr float kScalar = 1.75f;
// A NaN that no kernel makes: where it stands after a call, nothing was written.
const float kCanary = __builtin_bit_cast(float, 0x7fbadbadu);
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// kA, kB and kC take the dataset's three buffers in that order; kOut1 and kOut2 start full of
// canaries.
enum Buffer
{
    kA,
    kB,
    kC,
    kOut1,
    kOut2,
    kBufferCount
};

// The floats a slot may write into each buffer for a count n.
struct Writes
{
    // Zero for every buffer a slot is not given, so all of such a buffer, canaries and inputs
    // alike, must come back unchanged.
    int floats[kBufferCount] = {};
};

// p points at each arena block plus the run's offset; index receives vnlfFindMax's position and is
// compared for every slot.
struct Workspace
{
    float* p[kBufferCount];
    int index;
};

// How agrees judges each float a slot may write, comparing the level's run with the generic one.
enum class Check
{
    // bit for bit, any two NaNs being equal
    kExact,
    // the slot's single result within the rounding of a reordered float sum
    kSum,
    // within the slot's ulps of the runtime library's function, signs of zero
    // kept: the levels' exponential, logarithm and arctangent run in lanes
    kUlps,
};

// Measured over every 613th float pattern: the lane exponential and logarithm
// at most 1 ulp from expf and logf; over millions of random bins the lane
// arctangent at most 3 ulps from atan2f. One more each for margin.
constexpr int kExpLogUlps = 2;
constexpr int kPhaseUlps = 4;

// One entry of kSlots: how to call a function table slot and how to judge what it changed.
struct Slot
{
    const char* name;
    Check check;
    // When false, the count -3 is left out of this slot's runs.
    bool negativeCount;
    // Calls through vnlfFunctionTable, so whichever level vnlfInit last selected is the one that
    // runs.
    void (*run)(Workspace& w, int n);
    // Floats per buffer the slot may change for count n, counted from the start pointer.
    Writes (*writes)(int n);
    // For kSum: the magnitude that bounds the rounding of the sum (double).
    double (*scale)(const Workspace& w, int n);
    // For kUlps: the distance allowed.
    int ulps = 0;
};

// Clamps from below: atLeast(-3, 0) is 0, so a negative count permits no writes under writesA.
int atLeast(int n, int floor)
{
    return n > floor ? n : floor;
}

Writes writesA(int n)
{
    Writes w;
    w.floats[kA] = atLeast(n, 0);
    return w;
}

// One float at kOut1 for every count, 0 and -3 included, so the result of an empty input is
// compared as well.
Writes writesOneResult(int)
{
    Writes w;
    w.floats[kOut1] = 1;
    return w;
}

// Two floats per pair, and the first pair even for counts 0 and -3: atLeast(0, 2) is 2.
Writes writesPairsInA(int n)
{
    Writes w;
    w.floats[kA] = atLeast(2 * n, 2);
    return w;
}

// One float per pair into kOut1, and still one for counts 0 and -3.
Writes writesPerPairOut1(int n)
{
    Writes w;
    w.floats[kOut1] = atLeast(n, 1);
    return w;
}

// The in-place variant: the same number of floats, written over the pairs' start in kA.
Writes writesPerPairInPlace(int n)
{
    Writes w;
    w.floats[kA] = atLeast(n, 1);
    return w;
}

Writes writesOut1(int n)
{
    Writes w;
    w.floats[kOut1] = atLeast(n, 0);
    return w;
}

// Sum of |a_i| in double; any count of 0 or below gives 0.
double sumOfMagnitudes(const Workspace& w, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += std::fabs(static_cast<double>(w.p[kA][i]));
    return sum;
}

// Mean magnitude, 0 for no values; sumWithinRounding multiplies it back by n.
double meanScale(const Workspace& w, int n)
{
    return n > 0 ? sumOfMagnitudes(w, n) / n : 0.0;
}

// Bounds both the mean and the deviation: mean magnitude plus the root of the squares over n - 1,
// with the root left out for a single value.
double stdDevScale(const Workspace& w, int n)
{
    double squares = 0.0;
    for (int i = 0; i < n; ++i)
        squares += static_cast<double>(w.p[kA][i]) * w.p[kA][i];
    return meanScale(w, n) + (n > 1 ? std::sqrt(squares / (n - 1)) : 0.0);
}

// Sum of |a_i·b_i| in double, the largest a reordered dot product can accumulate.
double dotScale(const Workspace& w, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += std::fabs(static_cast<double>(w.p[kA][i]) * w.p[kB][i]);
    return sum;
}

// Shorthand for the calls in the table below, undefined right after it.
#define TABLE vnlfFunctionTable
// Slots whose output and input may share a pointer appear twice, once with separate buffers and
// once with the same one. Entries without a last value keep ulps at 0.
const Slot kSlots[] = {
    {"2 vnlfSetZero", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfSetZero(w.p[kA], n); }, writesA, nullptr},
    {"3 vnlfFindMax", Check::kExact, true,
     [](Workspace& w, int n) { TABLE.vnlfFindMax(w.p[kA], w.p[kOut1], &w.index, n); }, writesOneResult, nullptr},
    {"4 vnlfMean", Check::kSum, true, [](Workspace& w, int n) { TABLE.vnlfMean(w.p[kA], w.p[kOut1], n); },
     writesOneResult, meanScale},
    {"5 vnlfStdDev", Check::kSum, true, [](Workspace& w, int n) { TABLE.vnlfStdDev(w.p[kA], w.p[kOut1], n); },
     writesOneResult, stdDevScale},
    {"6 vnlfElementMax", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfElementMax(w.p[kA], w.p[kB], n); },
     writesA, nullptr},
    {"7 vnlfAdd", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfAdd(w.p[kA], w.p[kB], n); }, writesA, nullptr},
    {"7 vnlfAdd in place", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfAdd(w.p[kA], w.p[kA], n); },
     writesA, nullptr},
    {"8 vnlfAddScalar", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfAddScalar(w.p[kA], kScalar, n); },
     writesA, nullptr},
    {"9 vnlfSub", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfSub(w.p[kA], w.p[kB], n); }, writesA, nullptr},
    {"10 vnlfMul", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfMul(w.p[kA], w.p[kB], n); }, writesA, nullptr},
    {"11 vnlfMulScalar", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfMulScalar(w.p[kA], -kScalar, n); },
     writesA, nullptr},
    {"12 vnlfDiv", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfDiv(w.p[kA], w.p[kB], n); }, writesA, nullptr},
    {"13 vnlfMulAdd", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfMulAdd(w.p[kA], w.p[kB], w.p[kC], n); },
     writesA, nullptr},
    {"14 vnlfAbs", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfAbs(w.p[kA], n); }, writesA, nullptr},
    {"15 vnlfExp", Check::kUlps, true, [](Workspace& w, int n) { TABLE.vnlfExp(w.p[kA], n); }, writesA, nullptr,
     kExpLogUlps},
    {"16 vnlfSqrt", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfSqrt(w.p[kA], n); }, writesA, nullptr},
    {"17 vnlfThresholdLog", Check::kUlps, true,
     [](Workspace& w, int n) { TABLE.vnlfThresholdLog(w.p[kA], kThresholdLevel, kThresholdValue, n); }, writesA, nullptr,
     kExpLogUlps},
    {"18 vnlfDotProduct", Check::kSum, true,
     [](Workspace& w, int n) { TABLE.vnlfDotProduct(w.p[kA], w.p[kB], w.p[kOut1], n); }, writesOneResult, dotScale},
    {"19 vnlfThresholdBelow", Check::kExact, true,
     [](Workspace& w, int n) { TABLE.vnlfThresholdBelow(w.p[kA], kThresholdLevel, kThresholdValue, n); }, writesA, nullptr},
    {"20 vnlfThresholdAbove", Check::kExact, true,
     [](Workspace& w, int n) { TABLE.vnlfThresholdAbove(w.p[kA], kThresholdLevel, kThresholdValue, n); }, writesA, nullptr},
    {"21 vnlfSplitToPacked", Check::kExact, false,
     [](Workspace& w, int n) { TABLE.vnlfSplitToPacked(w.p[kOut1], w.p[kA], w.p[kB], n); },
     [](int n) {
         Writes w;
         // An even number of floats, at least 2: n = 5 gives 4, n = 1 and n = 0 give 2. Negative
         // counts never reach this because negativeCount is false.
         w.floats[kOut1] = atLeast(2 * (n >> 1), 2);
         return w;
     },
     nullptr},
    {"22 vnlfPackedToSplit", Check::kExact, false,
     [](Workspace& w, int n) { TABLE.vnlfPackedToSplit(w.p[kOut1], w.p[kOut2], w.p[kA], n); },
     [](int n) {
         Writes w;
         // n = 8 allows 5 floats in kOut1 and 3 in kOut2; n = 0 and n = 1 allow 1 and 0.
         w.floats[kOut1] = (n >> 1) + 1;
         w.floats[kOut2] = atLeast((n >> 1) - 1, 0);
         return w;
     },
     nullptr},
    {"23 vnlfAddComplex", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfAddComplex(w.p[kA], w.p[kB], n); },
     [](int n) {
         Writes w;
         // Unlike writesPairsInA, counts of 0 and below allow no write at all.
         w.floats[kA] = atLeast(2 * n, 0);
         return w;
     },
     nullptr},
    {"24 vnlfMulComplex", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfMulComplex(w.p[kA], w.p[kB], n); },
     writesPairsInA, nullptr},
    {"25 vnlfNoOp", Check::kExact, true, [](Workspace&, int) { TABLE.vnlfNoOp(); }, [](int) { return Writes{}; }, nullptr},
    {"26 vnlfPhase", Check::kUlps, true, [](Workspace& w, int n) { TABLE.vnlfPhase(w.p[kOut1], w.p[kA], n); },
     writesPerPairOut1, nullptr, kPhaseUlps},
    {"26 vnlfPhase in place", Check::kUlps, true, [](Workspace& w, int n) { TABLE.vnlfPhase(w.p[kA], w.p[kA], n); },
     writesPerPairInPlace, nullptr, kPhaseUlps},
    {"27 vnlfMulAddComplex", Check::kExact, true,
     [](Workspace& w, int n) { TABLE.vnlfMulAddComplex(w.p[kC], w.p[kA], w.p[kB], n); },
     [](int n) {
         Writes w;
         // The result accumulates in kC, two floats per pair and at least one pair.
         w.floats[kC] = atLeast(2 * n, 2);
         return w;
     },
     nullptr},
    {"28 vnlfMagnitude", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfMagnitude(w.p[kOut1], w.p[kA], n); },
     writesPerPairOut1, nullptr},
    {"28 vnlfMagnitude in place", Check::kExact, true,
     [](Workspace& w, int n) { TABLE.vnlfMagnitude(w.p[kA], w.p[kA], n); }, writesPerPairInPlace, nullptr},
    {"29 vnlfConjugate", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfConjugate(w.p[kA], n); },
     [](int n) {
         Writes w;
         // Counts below 4 must leave kA untouched; otherwise an even number of floats: n = 5 gives
         // 4, n = 17 gives 16.
         w.floats[kA] = n >= 4 ? 2 * (n / 2) : 0;
         return w;
     },
     nullptr},
    {"30 vnlfWrapPhase", Check::kExact, true, [](Workspace& w, int n) { TABLE.vnlfWrapPhase(w.p[kOut1], w.p[kA], n); },
     writesOut1, nullptr},
    {"30 vnlfWrapPhase in place", Check::kExact, true,
     [](Workspace& w, int n) { TABLE.vnlfWrapPhase(w.p[kA], w.p[kA], n); }, writesA, nullptr},
    {"31 vnlfSinCos", Check::kExact, true,
     [](Workspace& w, int n) { TABLE.vnlfSinCos(w.p[kOut1], w.p[kOut2], w.p[kA], n); },
     [](int n) {
         Writes w;
         // Sine and cosine each get n floats of their own buffer while kA stays as it was.
         w.floats[kOut1] = atLeast(n, 0);
         w.floats[kOut2] = atLeast(n, 0);
         return w;
     },
     nullptr},
};
#undef TABLE

// Values a kernel may treat specially, spread between ordinary ones.
const float kSpecials[] = {0.0f, -0.0f, kInf, -kInf, kNaN, -kNaN, 1e-40f, -1e-40f, 1e-45f, kThresholdLevel,
                           kThresholdValue, kPi, -kPi, 4.71238899f, -4.71238899f, 1e20f, -1e20f, 1e-10f, 7.0f, 7.0f};

// Three buffers of kFloats values, for kA, kB and kC.
struct Dataset
{
    const char* name;
    std::vector<float> buffers[3];
};

std::vector<Dataset> makeDatasets()
{
    // A fixed seed, so every test run draws the same values; the random calls below are
    // interleaved, so reordering those lines changes every set.
    std::mt19937 random(20261212u);
    std::uniform_real_distribution<float> ordinary(-8.0f, 8.0f);
    // Integers from -2 to 2, so most buffers hold their maximum many times and vnlfFindMax's index
    // must agree among ties.
    std::uniform_int_distribution<int> tie(-2, 2);
    std::uniform_real_distribution<float> angle(-30.0f, 30.0f);
    // Multiples of pi, extremes, infinities, NaN and signed zeros for the phase slots, between
    // angles of several turns.
    const float turns[] = {kPi, -kPi, 2 * kPi, -2 * kPi, 3 * kPi, -5 * kPi, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, kInf, -kInf, kNaN, 0.0f, -0.0f};
    // Only -infinity, NaN and floats near the most negative one, so no value of the "below the
    // start" set is large.
    const float farBelow[] = {-1e38f, -kInf, kNaN, -3e38f};

    // The loop below fills these by position, 0 to 5, in this order.
    std::vector<Dataset> sets = {{"random", {}}, {"specials", {}}, {"equal maxima", {}}, {"below the start", {}},
                                 {"start value", {}}, {"phases", {}}};
    for (Dataset& set : sets)
        for (std::vector<float>& buffer : set.buffers)
            buffer.resize(kFloats);
    for (int b = 0; b < 3; ++b)
    {
        for (int i = 0; i < kFloats; ++i)
        {
            // Mixes position and buffer so the three buffers of a set hold special values at
            // different positions: at i = 0, buffer 0 has u = 0 and takes kSpecials[0], while
            // buffer 1 has u = 3 and takes a random value.
            const auto u = static_cast<unsigned>(i * 7 + b * 3);
            sets[0].buffers[b][i] = ordinary(random);
            sets[1].buffers[b][i] = (u % 5 == 0) ? kSpecials[(u / 5) % std::size(kSpecials)] : ordinary(random);
            const int t = tie(random);
            // Zeros of both signs appear among the ties, and the exact checks tell them apart.
            sets[2].buffers[b][i] = t == 0 && (u % 2 == 0) ? -0.0f : static_cast<float>(t);
            sets[3].buffers[b][i] = farBelow[u % std::size(farBelow)];
            // Every seventh float is -1e37, larger than every farBelow value, so those positions
            // are where the maxima lie.
            sets[4].buffers[b][i] = (i % 7 == 3) ? -1.0e37f : farBelow[u % std::size(farBelow)];
            sets[5].buffers[b][i] = (u % 3 == 0) ? turns[(u / 3) % std::size(turns)] : angle(random);
        }
    }
    return sets;
}

// Aligned storage for the five buffers; each run starts from the dataset and
// canaries.
class Arena
{
public:
    Arena()
    {
        // aligned_alloc needs a size that is a multiple of the alignment: 2019 floats are 8076
        // bytes, rounded up to 8128.
        for (float*& block : m_blocks)
            block = static_cast<float*>(std::aligned_alloc(64, (kFloats * sizeof(float) + 63) / 64 * 64));
    }
    ~Arena()
    {
        for (float* block : m_blocks)
            std::free(block);
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Fills the first extentFor(count) floats of each block from its start, so the floats before
    // an offset pointer are known too. Values come from the same dataset positions whatever the
    // offset, so each offset shows the slot different inputs.
    Workspace load(const Dataset& set, int offset, int count)
    {
        m_extent = extentFor(count);
        Workspace w{};
        for (int b = 0; b < kBufferCount; ++b)
        {
            for (int i = 0; i < m_extent; ++i)
                m_blocks[b][i] = b < 3 ? set.buffers[b][i] : kCanary;
            w.p[b] = m_blocks[b] + offset;
        }
        // An index no slot produces; if a slot leaves it, both runs still hold it and compare
        // equal.
        w.index = -12345;
        return w;
    }

    // Word 0 is the index; buffer b follows at 1 + b·extent, counted from the block start. The
    // extent is the one of the last load, so a snapshot must follow the load of the same run.
    std::vector<std::uint32_t> snapshot(const Workspace& w) const
    {
        std::vector<std::uint32_t> bits(static_cast<std::size_t>(kBufferCount * m_extent + 1));
        std::memcpy(bits.data(), &w.index, sizeof(int));
        for (int b = 0; b < kBufferCount; ++b)
            std::memcpy(bits.data() + 1 + b * m_extent, m_blocks[b], static_cast<std::size_t>(m_extent) * sizeof(float));
        return bits;
    }

private:
    float* m_blocks[kBufferCount];
    int m_extent = 0;
};

float asFloat(std::uint32_t bits)
{
    return __builtin_bit_cast(float, bits);
}

// Bit for bit, except that any two NaNs match whatever their payload or sign; 0 and -0 differ.
bool sameResult(std::uint32_t a, std::uint32_t b)
{
    return a == b || (std::isnan(asFloat(a)) && std::isnan(asFloat(b)));
}

// Floats of one sign are ordered like their bit patterns, so the difference of the patterns counts
// ulps: 1.0f (0x3f800000) and the next float are 1 apart, and so are FLT_MAX and infinity.
// Opposite signs, zeros included, never match unless the bits are the same.
bool withinUlps(std::uint32_t a, std::uint32_t b, int ulps)
{
    if (sameResult(a, b))
        return true;
    if ((a >> 31) != (b >> 31) || std::isnan(asFloat(a)) || std::isnan(asFloat(b)))
        return false;
    const std::int64_t distance = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
    return (distance < 0 ? -distance : distance) <= ulps;
}

// A reordered float sum of n terms lies within n·2^-24·scale of the sequential
// one; past 1e37 an intermediate overflow depends on the order.
bool sumWithinRounding(float generic, float level, int n, double scale)
{
    // This also accepts any pair when scale is NaN, because the comparison with 1e37 is then
    // false.
    if (!(scale < 1e37))
        return true;
    // Infinities and NaNs have no rounding to allow: both results must be the same, with any two
    // NaNs matching.
    if (!std::isfinite(generic) || !std::isfinite(level))
        return sameResult(__builtin_bit_cast(std::uint32_t, generic), __builtin_bit_cast(std::uint32_t, level));
    // Eight times the bound above, plus 1e-30 so a scale of 0 still allows a tiny difference: n =
    // 1000 and scale 8000 allow about 3.8.
    const double tolerance = 8.0 * (n > 1 ? n : 1) * std::ldexp(1.0, -24) * scale + 1e-30;
    return std::fabs(static_cast<double>(generic) - level) <= tolerance;
}

// One combination of dataset, count and offset; set points into the vector made by the test.
struct KernelRun
{
    const Dataset* set;
    int count;
    int offset;
};

std::string describe(const Slot& slot, int level, const KernelRun& run)
{
    return std::string(slot.name) + " at level " + std::to_string(level) + ", " + run.set->name + ", count " +
           std::to_string(run.count) + ", offset " + std::to_string(run.offset);
}

// Compares one run of a level with the generic run on the same inputs: what
// the slot may write must agree, everything else must still hold what the
// run started with.
::testing::AssertionResult agrees(const Slot& slot, const KernelRun& run, const std::vector<std::uint32_t>& before,
                                  const std::vector<std::uint32_t>& generic, const std::vector<std::uint32_t>& level,
                                  const Workspace& w)
{
    // The writes are the same for the generic and the level run, since they depend only on the
    // count.
    const Writes writes = slot.writes(run.count);
    // Word 0 of each snapshot is the index, compared bit for bit for every slot.
    if (generic[0] != level[0])
        return ::testing::AssertionFailure() << "index " << static_cast<int>(level[0]) << ", generic "
                                             << static_cast<int>(generic[0]);
    // The same extent the snapshots were taken with, because load used this count.
    const int extent = extentFor(run.count);
    for (int b = 0; b < kBufferCount; ++b)
    {
        // Position of the float at the start pointer in buffer b's part of the snapshot; i starts
        // at -offset, so the floats before the pointer are checked as well.
        const int first = 1 + b * extent + run.offset;
        for (int i = -run.offset; i < extent - run.offset; ++i)
        {
            const std::size_t at = static_cast<std::size_t>(first + i);
            const bool written = i >= 0 && i < writes.floats[b];
            if (!written)
            {
                // Compared with the state before the run, bit for bit, so even a NaN written over
                // a canary counts as a write.
                if (level[at] != before[at])
                    return ::testing::AssertionFailure() << "buffer " << b << " float " << i << " written outside the result";
                continue;
            }
            bool same = false;
            switch (slot.check)
            {
            case Check::kExact:
                same = sameResult(generic[at], level[at]);
                break;
            case Check::kSum:
                // The scale functions read A and B as they stand after the level's run; they see
                // the inputs only because kSum slots write nothing but kOut1.
                same = sumWithinRounding(asFloat(generic[at]), asFloat(level[at]), run.count, slot.scale(w, run.count));
                break;
            case Check::kUlps:
                same = withinUlps(generic[at], level[at], slot.ulps);
                break;
            }
            if (!same)
                return ::testing::AssertionFailure() << "buffer " << b << " float " << i << ": " << asFloat(level[at])
                                                     << ", generic " << asFloat(generic[at]);
        }
    }
    return ::testing::AssertionSuccess();
}

// vnlfInit(-1) runs after every test, skipped and failed ones included, so no test leaves the next
// one on its level.
class LevelKernels : public ::testing::TestWithParam<int>
{
protected:
    void TearDown() override { vnlfInit(-1); }
};

TEST_P(LevelKernels, EverySlotAgreesWithTheGenericLevel)
{
    const int level = GetParam();
    const std::vector<Dataset> sets = makeDatasets();
    Arena arena;
    for (const Slot& slot : kSlots)
    {
        // Six sets, 20 counts and 4 offsets make 480 runs, or 456 for slots without negative
        // counts.
        std::vector<KernelRun> runs;
        for (const Dataset& set : sets)
            for (const int count : kCounts)
                for (int offset = 0; offset <= kMaxOffset; ++offset)
                    if (count >= 0 || slot.negativeCount)
                        runs.push_back({&set, count, offset});

        std::vector<std::vector<std::uint32_t>> genericResults;
        // All generic results are taken first; the snapshots keep them while the level runs the
        // same loads afterwards.
        vnlfInit(kLevelGen);
        for (const KernelRun& run : runs)
        {
            Workspace w = arena.load(*run.set, run.offset, run.count);
            slot.run(w, run.count);
            genericResults.push_back(arena.snapshot(w));
        }

        vnlfInit(level);
        // vnlfInit may settle on another level; the skip then ends the whole test, already at the
        // first slot.
        if (vnlfGetLevel() != level)
            GTEST_SKIP() << "the processor does not support level " << level;
        int failures = 0;
        // Each slot reports at most three failing runs, and its count starts again at zero.
        for (std::size_t r = 0; r < runs.size() && failures < 3; ++r)
        {
            Workspace w = arena.load(*runs[r].set, runs[r].offset, runs[r].count);
            // A fresh load gives the same starting state the generic run had; it is kept to catch
            // writes outside the result.
            const std::vector<std::uint32_t> before = arena.snapshot(w);
            slot.run(w, runs[r].count);
            const ::testing::AssertionResult result =
                agrees(slot, runs[r], before, genericResults[r], arena.snapshot(w), w);
            if (!result)
            {
                ++failures;
                ADD_FAILURE() << describe(slot, level, runs[r]) << ": " << result.message();
            }
        }
    }
}

// Bins all around the circle at magnitudes from the smallest normal float to
// near the largest, and the axes, where the angle is exact.
TEST_P(LevelKernels, PhaseFollowsTheRuntimeArcTangent)
{
    const int level = GetParam();
    vnlfInit(level);
    if (vnlfGetLevel() != level)
        GTEST_SKIP() << "the processor does not support level " << level;
    const float radii[] = {1.2e-38f, 1e-3f, 1.0f, 1e3f, 3e38f};
    constexpr int kAngles = 4096;
    // Pair 0 is not an ordinary bin for vnlfPhase: the axes check below expects kPi from the pair
    // (5, 7). Bins therefore start at 1, and pair 0 stays zero and is not checked.
    std::vector<float> packed(2 * (kAngles + 1));
    std::vector<float> phases(kAngles + 1);
    for (const float radius : radii)
    {
        for (int k = 1; k <= kAngles; ++k)
        {
            // Bin centres: k - 0.5 keeps every angle off ±pi; k = 1 gives -pi + pi/4096.
            const double angle = -M_PI + 2.0 * M_PI * (k - 0.5) / kAngles;
            packed[2 * k] = static_cast<float>(radius * std::cos(angle));
            packed[2 * k + 1] = static_cast<float>(radius * std::sin(angle));
        }
        vnlfFunctionTable.vnlfPhase(phases.data(), packed.data(), kAngles + 1);
        for (int k = 1; k <= kAngles; ++k)
        {
            // std::atan2 on two floats is the float overload, so this is the runtime's float
            // arctangent.
            const float expected = std::atan2(packed[2 * k + 1], packed[2 * k]);
            ASSERT_TRUE(withinUlps(__builtin_bit_cast(std::uint32_t, expected), __builtin_bit_cast(std::uint32_t, phases[k]),
                                   kPhaseUlps))
                << "radius " << radius << ", bin " << k << ": " << phases[k] << ", atan2f " << expected;
        }
    }

    struct Axis
    {
        // Expected bits exactly: (0, -0) must give -0 and (-1, -0) must give -pi, so the signs of
        // zero reach the result.
        float re, im, phase;
    } const axes[] = {{1, 0, 0},         {-1, 0, kPi},       {0, 1, kPi / 2},     {0, -1, -kPi / 2},
                      {-0.0f, 0, kPi},   {0, -0.0f, -0.0f},  {-1, -0.0f, -kPi},  {kInf, 1, 0},
                      {-kInf, 1, kPi},   {1, kInf, kPi / 2}, {0, 0, 0},          {-kInf, -kInf, -2.3561945f}};
    for (const Axis& a : axes)
    {
        // A count of 2 makes the case the second pair, after the first pair, which gives kPi.
        const float bins[4] = {5, 7, a.re, a.im};
        float out[2];
        vnlfFunctionTable.vnlfPhase(out, bins, 2);
        EXPECT_EQ(out[0], kPi);
        EXPECT_EQ(__builtin_bit_cast(std::uint32_t, out[1]), __builtin_bit_cast(std::uint32_t, a.phase))
            << "(" << a.re << ", " << a.im << "): " << out[1];
    }
}

// Float patterns spread over the whole range, denormals included, and the
// values where expf and logf have exact or limiting results.
TEST_P(LevelKernels, ExpAndLogFollowTheRuntimeLibrary)
{
    const int level = GetParam();
    vnlfInit(level);
    if (vnlfGetLevel() != level)
        GTEST_SKIP() << "the processor does not support level " << level;
    std::vector<float> x;
    // A step of 4099 through the bit patterns visits about a million floats of both signs:
    // denormals, normals, infinities and NaNs.
    for (std::uint32_t bits = 0; bits < 0xfffff000u; bits += 4099u)
        x.push_back(__builtin_bit_cast(float, bits));
    std::vector<float> e(x), l(x);
    vnlfFunctionTable.vnlfExp(e.data(), static_cast<int>(e.size()));
    // With the threshold at -infinity and the value 0, the test expects plain logf for every
    // input.
    vnlfFunctionTable.vnlfThresholdLog(l.data(), -kInf, 0.0f, static_cast<int>(l.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_TRUE(withinUlps(__builtin_bit_cast(std::uint32_t, std::exp(x[i])), __builtin_bit_cast(std::uint32_t, e[i]),
                               kExpLogUlps))
            << "exp " << x[i] << ": " << e[i] << ", expf " << std::exp(x[i]);
        // Negative inputs give NaN on both sides, which withinUlps accepts as the same result.
        ASSERT_TRUE(withinUlps(__builtin_bit_cast(std::uint32_t, std::log(x[i])), __builtin_bit_cast(std::uint32_t, l[i]),
                               kExpLogUlps))
            << "log " << x[i] << ": " << l[i] << ", logf " << std::log(x[i]);
    }

    struct Case
    {
        // Exact or limiting results: exp overflows to infinity at 89 and underflows to 0 at -104,
        // and the log of a negative number is NaN.
        float x, exp, log;
    } const cases[] = {{0.0f, 1.0f, -kInf},   {-0.0f, 1.0f, -kInf}, {1.0f, 2.71828175f, 0.0f}, {kInf, kInf, kInf},
                       {-kInf, 0.0f, kNaN},   {kNaN, kNaN, kNaN},   {89.0f, kInf, 4.48863649f}, {-104.0f, 0.0f, kNaN},
                       {-1.0f, 0.36787945f, kNaN}};
    for (const Case& c : cases)
    {
        // A count of 1 gives each kernel a single float.
        float values[2] = {c.x, c.x};
        vnlfFunctionTable.vnlfExp(values, 1);
        vnlfFunctionTable.vnlfThresholdLog(values + 1, -kInf, 0.0f, 1);
        EXPECT_TRUE(sameResult(__builtin_bit_cast(std::uint32_t, values[0]), __builtin_bit_cast(std::uint32_t, c.exp)))
            << "exp " << c.x << ": " << values[0];
        EXPECT_TRUE(sameResult(__builtin_bit_cast(std::uint32_t, values[1]), __builtin_bit_cast(std::uint32_t, c.log)))
            << "log " << c.x << ": " << values[1];
    }
}

// One instance per level of kLevels, named "Level" followed by its number.
INSTANTIATE_TEST_SUITE_P(Levels, LevelKernels, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });
} // namespace
