// Every computing slot of the 32-bit build's levels 1 to 4 against its
// generic level, through vnlfFunctionTable, on shared inputs: counts 0-17,
// 1000 and a negative one, start offsets of 0-3 floats, and canaries after
// whatever a slot may write.
#include "foundation/VnlfFunctionTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Levels 1 to 4. Each one becomes an instance of the suite, and SetUp skips any level this
// processor cannot reach.
constexpr int kLevels[] = {kLevelIntel, kLevelSSE, kLevelSSE2, kLevelSSE3};
// 0 to 17 cover every remainder after groups of four, eight and sixteen floats. 1000 runs long,
// and -3 must match whatever the generic level does with a negative count.
constexpr int kCounts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 1000, -3};
constexpr int kMaxOffset = 3;
// 2019 floats: up to 2000 for 1000 complex pairs, plus the largest start offset of 3, plus 16
// canaries behind the last input.
constexpr int kFloats = 2 * 1000 + kMaxOffset + 16;
// The float nearest pi. The wrap tests expect exactly this value back for both pi and -pi.
constexpr float kPi = 3.14159274f;
// -1/(2pi) rounded to float, used below to rebuild the product (in + pi) × -1/(2pi) as float
// arithmetic gives it.
constexpr float kMinusInvTwoPi = -0.15915494f;
// A NaN that no kernel makes: where it stands after a call, nothing was written.
const float kCanary = __builtin_bit_cast(float, 0x7fc0dead);

// Indices into Workspace::p and Workspace::blocks. The first four hold seeded inputs in the ranges
// noted, so each slot gets arguments in its domain.
enum Buffer
{
    kA,     // [-2, 2]
    kB,     // [0.25, 2]: square roots, logarithms, divisors
    kC,     // [-1, 1]
    kWide,  // [-50, 50]: phases to wrap
    // Output-only buffers. inputsOf gives them no values, so they start as canaries throughout,
    // and every float a slot writes there is compared.
    kOut1,
    kOut2,
    kBufferCount
};

enum class Check
{
    kExact,   // bit for bit, any two NaNs equal
    kAbsolute, // within `tolerance` of the generic result
    kUlps,    // within `tolerance` units in the last place
};

// One table entry wrapped with fixed buffers and constants, so the same call runs against the
// generic table and the level table.
struct Slot
{
    const char* name;
    Check check;
    double tolerance;
    // Receives the workspace's start pointers, indexed by Buffer, and the count. Results land in
    // those buffers, so comparing the buffers compares the results.
    void (*run)(const VnlfFunctionTable& t, float* const* p, int n);
};

// Sums run in lanes at the levels; products of the compound operations are
// rounded on their own there, while the generic level of this build keeps
// them at x87 precision until the result is stored.
const Slot kSlots[] = {
    {"SetZero", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfSetZero(p[kA], n); }},
    {"FindMax", Check::kExact, 0,
     [](const VnlfFunctionTable& t, float* const* p, int n) {
         // Starts at -1 so both runs begin alike. memcpy puts the index bits into kOut2's first
         // float, where the exact check compares them.
         int index = -1;
         t.vnlfFindMax(p[kA], p[kOut1], &index, n);
         std::memcpy(p[kOut2], &index, sizeof index);
     }},
    {"Mean", Check::kAbsolute, 1e-6, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfMean(p[kA], p[kOut1], n); }},
    {"StdDev", Check::kAbsolute, 1e-6, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfStdDev(p[kA], p[kOut1], n); }},
    {"ElementMax", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfElementMax(p[kA], p[kC], n); }},
    {"Add", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfAdd(p[kA], p[kC], n); }},
    {"AddScalar", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfAddScalar(p[kA], 1.75f, n); }},
    {"Sub", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfSub(p[kA], p[kC], n); }},
    {"Mul", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfMul(p[kA], p[kC], n); }},
    {"MulScalar", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfMulScalar(p[kA], -0.3f, n); }},
    {"Div", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfDiv(p[kA], p[kB], n); }},
    {"MulAdd", Check::kUlps, 1, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfMulAdd(p[kA], p[kB], p[kC], n); }},
    {"Abs", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfAbs(p[kA], n); }},
    {"Exp", Check::kUlps, 2, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfExp(p[kA], n); }},
    {"Sqrt", Check::kExact, 0, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfSqrt(p[kB], n); }},
    {"ThresholdLog", Check::kUlps, 2,
     [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfThresholdLog(p[kB], 0.5f, 0.25f, n); }},
    {"DotProduct", Check::kAbsolute, 1e-4,
     [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfDotProduct(p[kA], p[kC], p[kOut1], n); }},
    {"ThresholdBelow", Check::kExact, 0,
     [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfThresholdBelow(p[kA], 0.5f, 0.25f, n); }},
    {"ThresholdAbove", Check::kExact, 0,
     [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfThresholdAbove(p[kA], 0.5f, 0.25f, n); }},
    {"MulComplex", Check::kAbsolute, 1e-6, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfMulComplex(p[kA], p[kC], n); }},
    {"Phase", Check::kUlps, 3, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfPhase(p[kOut1], p[kA], n); }},
    {"MulAddComplex", Check::kAbsolute, 1e-6,
     [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfMulAddComplex(p[kC], p[kA], p[kB], n); }},
    {"Magnitude", Check::kUlps, 1, [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfMagnitude(p[kOut1], p[kA], n); }},
    // At 50 rad one float step is 4e-6 rad.
    {"WrapPhase", Check::kAbsolute, 1e-5,
     [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfWrapPhase(p[kOut1], p[kWide], n); }},
    {"SinCos", Check::kExact, 0,
     [](const VnlfFunctionTable& t, float* const* p, int n) { t.vnlfSinCos(p[kOut1], p[kOut2], p[kA], n); }},
};

// A fixed seed gives the same kFloats values on every call, so the generic and the level workspace
// get identical inputs.
std::vector<float> uniform(float low, float high, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(low, high);
    std::vector<float> v(kFloats);
    for (float& x : v)
        x = values(random);
    return v;
}

// Built once, on first use. The two output buffers get empty vectors, which Workspace fills with
// canaries.
const std::vector<float>& inputsOf(int buffer)
{
    static const std::vector<float> inputs[kBufferCount] = {
        uniform(-2, 2, 1), uniform(0.25f, 2, 2), uniform(-1, 1, 3), uniform(-50, 50, 4), {}, {}};
    return inputs[buffer];
}

// Each buffer from the level's allocator, with the inputs from `offset` on
// and canaries before and behind them.
class Workspace
{
public:
    Workspace(const VnlfFunctionTable& table, int offset, int count) : table(table)
    {
        // Twice the count, since complex slots read two floats per element, and at least 4: count
        // 5 gives 10, counts 0, 1 and -3 give 4, and count 1000 gives 2000.
        const int written = 2 * (count > 2 ? count : 2);
        for (int b = 0; b < kBufferCount; ++b)
        {
            // Each workspace allocates through its own table, so a level's kernels get that
            // level's alignment, which the offset then shifts by 0 to 12 bytes.
            blocks[b] = table.vnlfAllocFloats(kFloats);
            const std::vector<float>& inputs = inputsOf(b);
            // Copying from inputs[i - offset] puts inputs[j] at p[b][j] for every offset. The
            // highest float filled, 3 + 2000 - 1, stays inside the 2019.
            for (int i = 0; i < kFloats; ++i)
                blocks[b][i] = inputs.empty() || i < offset || i >= offset + written ? kCanary : inputs[i - offset];
            p[b] = blocks[b] + offset;
        }
    }
    // Frees with the table that allocated the blocks, passing each pointer's address as
    // vnlfFreeFloats takes it.
    ~Workspace()
    {
        for (float*& block : blocks)
            table.vnlfFreeFloats(&block);
    }
    // Deleted so that no copy can free the same blocks a second time.
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    float* blocks[kBufferCount];
    float* p[kBufferCount];

private:
    // A copy of the table, not a reference, so freeing still goes through the allocating level
    // after vnlfInit changes the global table.
    const VnlfFunctionTable table;
};

// Any NaN matches any NaN, whatever its payload. Otherwise the bits decide, so -0 and +0 differ.
bool bitsEqual(float x, float y)
{
    return (std::isnan(x) && std::isnan(y)) || __builtin_bit_cast(std::uint32_t, x) == __builtin_bit_cast(std::uint32_t, y);
}

// Distance on the ordered line of float bit patterns (-0 and +0 one apart).
std::int64_t ulpsBetween(float x, float y)
{
    // Maps the sign-magnitude bits onto a line that grows with the value: +0 gives 0, -0 (bits
    // 0x80000000) gives -1, and the smallest negative subnormal gives -2. 64 bits keep the
    // difference from overflowing.
    auto ordered = [](float v) {
        const std::int64_t bits = __builtin_bit_cast(std::int32_t, v);
        return bits < 0 ? -(bits & 0x7fffffff) - 1 : bits;
    };
    return std::llabs(ordered(x) - ordered(y));
}

// Bit equality passes under every check. Past it, a NaN can be on one side only, and that fails.
// The ULP check counts whole units, and the absolute one subtracts in double so the difference is
// not rounded to float.
bool agree(const Slot& slot, float level, float generic)
{
    if (bitsEqual(level, generic))
        return true;
    if (std::isnan(level) || std::isnan(generic) || slot.check == Check::kExact)
        return false;
    if (slot.check == Check::kUlps)
        return ulpsBetween(level, generic) <= static_cast<std::int64_t>(slot.tolerance);
    return std::fabs(static_cast<double>(level) - generic) <= slot.tolerance;
}

// Parameterised by level. Each test holds copies of the generic table and of the level's table.
class LevelKernels32 : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // The generic table is copied first, because the next vnlfInit overwrites
        // vnlfFunctionTable.
        vnlfInit(kLevelGen);
        generic = vnlfFunctionTable;
        vnlfInit(GetParam());
        // vnlfInit falls back to a lower level where the flags do not allow the one asked for. A
        // different result therefore means this processor cannot run the level.
        if (vnlfGetLevel() != GetParam())
            GTEST_SKIP() << "the processor does not support level " << GetParam();
        level = vnlfFunctionTable;
    }
    // A cap of -1 restores the highest level the flags allow, so later tests start from the
    // default selection.
    void TearDown() override { vnlfInit(-1); }

    VnlfFunctionTable generic;
    VnlfFunctionTable level;
};

TEST_P(LevelKernels32, EverySlotComputesWhatTheGenericLevelComputes)
{
    // Every slot, count and offset gets a fresh pair of workspaces, so no earlier call's writes
    // carry over.
    for (const Slot& slot : kSlots)
        for (int count : kCounts)
            for (int offset = 0; offset <= kMaxOffset; ++offset)
            {
                Workspace expected(generic, offset, count);
                Workspace actual(level, offset, count);
                // Same lambda and same inputs on two tables: only the kernels and the allocators
                // differ.
                slot.run(generic, expected.p, count);
                slot.run(level, actual.p, count);
                // Every float of every block is compared, canaries included, so a write where the
                // generic level left a canary shows as a mismatch. The counter is shared by all
                // buffers, so each case reports at most three.
                int mismatches = 0;
                for (int b = 0; b < kBufferCount; ++b)
                    for (int i = 0; i < kFloats && mismatches < 3; ++i)
                        if (!agree(slot, actual.blocks[b][i], expected.blocks[b][i]))
                        {
                            ++mismatches;
                            ADD_FAILURE() << slot.name << " count " << count << " offset " << offset << " buffer " << b
                                          << " float " << i << ": " << actual.blocks[b][i] << " against "
                                          << expected.blocks[b][i];
                        }
            }
}

// Sizes include ones that are not a multiple of four. The free must also clear the caller's
// pointer.
TEST_P(LevelKernels32, ArraysAreAlignedForSixteenByteVectors)
{
    for (int count : {1, 3, 4, 17, 1000})
    {
        float* array = level.vnlfAllocFloats(count);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array) % 16, 0u) << count;
        level.vnlfFreeFloats(&array);
        EXPECT_EQ(array, nullptr);
    }
}

// SSE without SSE2 converts through the MMX registers, which share the x87
// register file: x87 arithmetic after each slot must still be exact.
TEST_P(LevelKernels32, X87ArithmeticIsIntactAfterEverySlot)
{
    for (const Slot& slot : kSlots)
    {
        // 17 floats: four groups of four and one more.
        Workspace work(level, 0, 17);
        slot.run(level, work.p, 17);
        // volatile keeps the compiler from folding 1/3 and the product into constants, so both run
        // on the x87 unit right after the slot.
        volatile long double three = 3.0L;
        const long double third = 1.0L / three;
        // 1/3 in extended precision times 3 rounds to exactly 1.0 in double, and the square root
        // of 9 is exactly 3. Any other result comes from the x87 state the slot left.
        EXPECT_EQ(static_cast<double>(third * three), 1.0) << slot.name;
        EXPECT_EQ(std::sqrt(static_cast<double>(three) * 3.0), 3.0) << slot.name;
    }
}

TEST_P(LevelKernels32, PhaseWrapMapsPiAndMinusPiToPiAndWritesExactlyCount)
{
    // Six inputs are wrapped. The last two entries mark floats the call must not write.
    const float in[8] = {kPi, -kPi, 0.0f, 10.0f, -10.0f, 100.0f, 7.0f, 7.0f};
    float out[8];
    std::fill(std::begin(out), std::end(out), kCanary);
    level.vnlfWrapPhase(out, in, 6);
    EXPECT_EQ(out[0], kPi);
    EXPECT_EQ(out[1], kPi);
    EXPECT_EQ(out[2], 0.0f);
    for (int i = 3; i < 6; ++i)
    {
        // A remainder near 0 means out and in differ by a whole number of turns of 2pi, computed
        // in double.
        EXPECT_NEAR(std::remainder(static_cast<double>(out[i]) - in[i], 2 * static_cast<double>(kPi)), 0.0, 1e-5) << in[i];
        EXPECT_GT(out[i], -kPi) << in[i];
        EXPECT_LE(out[i], kPi) << in[i];
    }
    EXPECT_TRUE(bitsEqual(out[6], kCanary));
    EXPECT_TRUE(bitsEqual(out[7], kCanary));
}

// Where (in + pi) × -1/(2pi) is a whole negative number its floor is itself.
TEST_P(LevelKernels32, PhaseWrapFloorsWholeNegativeTurnsToThemselves)
{
    // Turns run from -1 down to -40, so inputs reach about 251 rad.
    std::vector<float> in;
    for (float turns = -1.0f; turns >= -40.0f; turns -= 1.0f)
    {
        // guess is the float where the product should be near turns; for -1 it is about 6.283.
        const float guess = turns / kMinusInvTwoPi;
        // Tries the float just below guess, guess itself and the one just above, since rounding
        // decides which of them lands exactly on turns.
        for (float x = std::nextafter(guess, 0.0f); x <= std::nextafter(guess, 1e9f); x = std::nextafter(x, 1e9f))
        {
            // Subtracting and re-adding pi reproduces the shift by pi in float. Only phases whose
            // product then equals turns exactly are kept.
            const float phase = x - kPi;
            const float shifted = phase + kPi;
            const float product = shifted * kMinusInvTwoPi;
            if (product == turns)
                in.push_back(phase);
        }
    }
    // An empty search would otherwise pass without a single call.
    ASSERT_FALSE(in.empty());
    std::vector<float> out(in.size()), reference(in.size());
    // Compared with the generic level, within 1e-5, rather than with fixed values.
    level.vnlfWrapPhase(out.data(), in.data(), static_cast<int>(in.size()));
    generic.vnlfWrapPhase(reference.data(), in.data(), static_cast<int>(in.size()));
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(out[i], reference[i], 1e-5) << in[i];
}

// One instance per entry of kLevels, named "Level" followed by the level's number.
INSTANTIATE_TEST_SUITE_P(Levels, LevelKernels32, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });
} // namespace
