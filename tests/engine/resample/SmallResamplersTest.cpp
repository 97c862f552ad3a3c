/*
 * Checks the fast resampler and the simple upsampler, using channel planes kept in vectors and
 * helpers that feed the input in cycling call sizes. Output must not depend on how the input is
 * split. The checks cover how far the output lags the input, how closely it follows test tones,
 * the frequency response of the upsampler prototypes, and which calls are refused. They also check
 * that failed allocations in init leak nothing and that process allocates nothing.
 */
#include "engine/resample/CFastResample.h"
#include "engine/resample/CSimpleUpsample.h"
#include "engine/resample/UpsamplerPrototypes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const double kPi = 3.141592653589793;

// Planar channels over vectors, for calls that take float**; the pointer
// arrays are refreshed in place, so a call through them allocates nothing.
struct Planar
{
    Planar(int channels, int frames)
        : data(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames))),
          pointers(static_cast<std::size_t>(channels))
    {
    }
    // Every call rewrites the same pointer array, so only one offset per Planar is valid at a
    // time; the returned pointer also goes stale if the Planar is moved or resized.
    float** at(int offset)
    {
        for (std::size_t c = 0; c < data.size(); ++c)
            pointers[c] = data[c].data() + offset;
        return pointers.data();
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// Runs a fast resampler over the whole input in calls of the given sizes.
std::vector<std::vector<float>> runFast(CFastResample& r, Planar& in, const std::vector<int>& sizes, float step)
{
    const int channels = static_cast<int>(in.data.size());
    const int frames = static_cast<int>(in.data[0].size());
    // Room for the expected output count plus 16 frames of slack; for example, 2000 frames at a
    // step of 1 / 4.13 gives about 8260 + 16.
    Planar out(channels, static_cast<int>(frames / step) + 16);
    int produced = 0;
    std::size_t call = 0;
    for (int done = 0; done < frames; ++call)
    {
        // Call sizes repeat in order and the last call is clipped to the frames left; 1000 frames
        // with {256, 1, 2, 100, 3} takes several rounds of the list.
        const int n = std::min(sizes[call % sizes.size()], frames - done);
        // process returns how many frames it wrote, so the output offset moves by exactly that
        // count.
        produced += r.process(in.at(done), n, out.at(produced), step);
        done += n;
    }
    // Trims each channel to the frames actually produced, so tests can compare sizes and contents
    // directly.
    for (auto& channel : out.data)
        channel.resize(static_cast<std::size_t>(produced));
    return out.data;
}

std::vector<std::vector<float>> runUpsample(CSimpleUpsample& u, Planar& in, const std::vector<int>& sizes)
{
    const int channels = static_cast<int>(in.data.size());
    const int frames = static_cast<int>(in.data[0].size());
    // Sized for the most the upsampler could write: every input frame times the factor.
    Planar out(channels, frames * u.factor());
    int produced = 0;
    std::size_t call = 0;
    for (int done = 0; done < frames; ++call)
    {
        const int n = std::min(sizes[call % sizes.size()], frames - done);
        produced += u.process(in.at(done), n, out.at(produced));
        done += n;
    }
    for (auto& channel : out.data)
        channel.resize(static_cast<std::size_t>(produced));
    return out.data;
}

// Two channels with different tone frequencies, amplitudes and phases; the expected values in
// later tests repeat these numbers.
Planar twoTones(int frames)
{
    Planar in(2, frames);
    in.data[0] = SineFit::tone(frames, 0.013, 0.6);
    in.data[1] = SineFit::tone(frames, 0.071, 0.4, 1.0);
    return in;
}

// Response of a prototype relative to its sum at a frequency given as a
// fraction of the input's Nyquist frequency.
double responseDb(const double* c, int factor, double ofNyquist)
{
    // The prototype runs at factor times the input rate, so the input's Nyquist frequency (pi) is
    // pi / factor at the filter's rate; ofNyquist = 1 gives omega = pi / factor.
    const double omega = kPi / factor * ofNyquist;
    double re = 0.0;
    double im = 0.0;
    double sum = 0.0;
    // Evaluates the transform of 96 taps; dividing by the plain tap sum, the gain at zero
    // frequency, makes 0 dB mean unchanged level.
    for (int n = 0; n < 96; ++n)
    {
        re += c[n] * std::cos(omega * n);
        im -= c[n] * std::sin(omega * n);
        sum += c[n];
    }
    return 20.0 * std::log10(std::hypot(re, im) / sum);
}
} // namespace

// At a step of 1.0 both modes must delay the input by exactly two samples, bit for bit, with zeros
// in the first two outputs.
TEST(FastResample, UnitStepReturnsTheInputTwoSamplesLate)
{
    for (const int mode : {0, 1})
    {
        CFastResample r(2, 256, mode);
        ASSERT_EQ(r.init(), kStatusOk);
        Planar in = twoTones(1000);
        const auto out = runFast(r, in, {256, 1, 2, 100, 3}, 1.0f);
        ASSERT_EQ(out[0].size(), 1000u);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1000; ++i)
                EXPECT_EQ(out[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)],
                          i < 2 ? 0.0f : in.data[static_cast<std::size_t>(c)][static_cast<std::size_t>(i - 2)])
                    << mode << " " << i;
    }
}

TEST(FastResample, FractionalStepCarriesItsPositionAcrossCalls)
{
    // A step of 1 / 4.13 yields about 4.13 outputs per input, so 2000 inputs give about 8260
    // outputs.
    const float step = 1.0f / 4.13f;
    for (const int mode : {0, 1})
    {
        CFastResample whole(2, 2000, mode);
        CFastResample split(2, 2000, mode);
        ASSERT_EQ(whole.init(), kStatusOk);
        ASSERT_EQ(split.init(), kStatusOk);
        Planar in = twoTones(2000);
        const auto reference = runFast(whole, in, {2000}, step);
        // Uneven call sizes, including 1 and 2, must land on the same fractional positions as one
        // whole call.
        const auto pieces = runFast(split, in, {1, 2, 37, 1, 250, 2, 3}, step);
        EXPECT_NEAR(static_cast<double>(reference[0].size()), 2000 * 4.13, 2.0);
        ASSERT_EQ(pieces[0].size(), reference[0].size());
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < pieces[0].size(); ++i)
                ASSERT_NEAR(pieces[static_cast<std::size_t>(c)][i], reference[static_cast<std::size_t>(c)][i], 1e-5f) << i;
        // The output follows the slow tone at position k * step - 2; the
        // plain cubic's end slopes are twice Hermite's and cost accuracy.
        const double tolerance = mode == 1 ? 2e-4 : 1e-2;
        // Starts at output 100 to stay clear of the start-up zeros; x is the input position that
        // output k represents.
        for (std::size_t k = 100; k < reference[0].size(); k += 97)
        {
            const double x = static_cast<double>(k) * step - 2.0;
            EXPECT_NEAR(reference[0][k], 0.6 * std::sin(2.0 * kPi * 0.013 * x), tolerance) << mode << " " << k;
        }
    }
}

TEST(FastResample, LowerRateKeepsTheToneFrequency)
{
    CFastResample r(1, 4096, 1);
    ASSERT_EQ(r.init(), kStatusOk);
    Planar in(1, 4096);
    in.data[0] = SineFit::tone(4096, 0.01);
    // A step of 1.7 turns a tone of 0.01 cycles per input into 0.017 cycles per output; the first
    // 8 outputs are skipped.
    const auto out = runFast(r, in, {512}, 1.7f);
    const int count = static_cast<int>(out[0].size()) - 8;
    EXPECT_NEAR(SineFit::frequency(out[0].data() + 8, count, 0.017) / 0.017, 1.0, 1e-5);
}

// Each refused call returns 0: before init, 65 frames against a 64-frame limit, and a step of
// zero, NaN or negative. reset must then repeat the first output exactly.
TEST(FastResample, ResetAndRefusedCalls)
{
    CFastResample r(1, 64, 0);
    float** none = nullptr;
    EXPECT_EQ(r.process(none, 10, none, 1.0f), 0) << "before init";
    ASSERT_EQ(r.init(), kStatusOk);
    Planar in(1, 128);
    in.data[0] = SineFit::tone(128, 0.05);
    Planar out(1, 1024);
    EXPECT_EQ(r.process(in.at(0), 65, out.at(0), 1.0f), 0);
    EXPECT_EQ(r.process(in.at(0), 10, out.at(0), 0.0f), 0);
    EXPECT_EQ(r.process(in.at(0), 10, out.at(0), NAN), 0);
    EXPECT_EQ(r.process(in.at(0), 10, out.at(0), -1.0f), 0);
    const int first = r.process(in.at(0), 64, out.at(0), 0.77f);
    const std::vector<float> before(out.data[0].begin(), out.data[0].begin() + first);
    r.reset();
    ASSERT_EQ(r.process(in.at(0), 64, out.at(0), 0.77f), first);
    for (int i = 0; i < first; ++i)
        EXPECT_EQ(out.data[0][static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]);
}

TEST(SimpleUpsample, PrototypesMeetTheirResponses)
{
    struct Case
    {
        const double* c;
        int factor;
        double flatTo;
        double atNyquist;
        double stopFrom;
        double stopDb;
    };
    // The fields are: passband flat within 0.1 dB up to flatTo; the gain at the input Nyquist
    // frequency; and at least stopDb of attenuation from stopFrom up to factor, which is the
    // output Nyquist frequency in these units.
    const Case cases[] = {{kUpsamplePrototype4, 4, 0.9, -6.0, 1.1, 43.0}, {kUpsamplePrototype6, 6, 0.8, -6.7, 1.2, 40.0}};
    for (const Case& k : cases)
    {
        // The taps must be mirror-symmetric, which gives linear phase.
        for (int n = 0; n < 96; ++n)
            EXPECT_EQ(k.c[n], k.c[95 - n]);
        for (double f = 0.0; f <= k.flatTo; f += 0.005)
            EXPECT_LE(std::fabs(responseDb(k.c, k.factor, f)), 0.1) << k.factor << " " << f;
        EXPECT_NEAR(responseDb(k.c, k.factor, 1.0), k.atNyquist, 0.05) << k.factor;
        for (double f = k.stopFrom; f <= k.factor; f += 0.005)
            EXPECT_LE(responseDb(k.c, k.factor, f), -k.stopDb) << k.factor << " " << f;
    }
    // Pins exact stored coefficients so that a change to the tables fails here.
    EXPECT_EQ(kUpsamplePrototype4[0], -0.00053721231285);
    EXPECT_EQ(kUpsamplePrototype4[47], 0.974334972996);
    EXPECT_EQ(kUpsamplePrototype6[3], 0.00373858093662);
    EXPECT_EQ(kUpsamplePrototype6[44], 0.522933486887);
}

TEST(SimpleUpsample, AnySplitGivesTheSameOutputCount)
{
    struct Case
    {
        int factor;
        std::size_t outputs;
    };
    // The counts match factor × (2000 − k): 7952 = 4 × 1988 and 11952 = 6 × 1992, so the first 12
    // or 8 inputs produce nothing.
    for (const Case& k : {Case{4, 7952}, Case{6, 11952}})
    {
        for (const std::vector<int>& sizes : {std::vector<int>{2000}, {5, 3, 500}, {1}, {7, 128, 1, 13}})
        {
            CSimpleUpsample whole;
            CSimpleUpsample split;
            ASSERT_EQ(whole.init(2, 2000, k.factor), kStatusOk);
            ASSERT_EQ(split.init(2, 2000, k.factor), kStatusOk);
            Planar in = twoTones(2000);
            const auto reference = runUpsample(whole, in, {2000});
            const auto pieces = runUpsample(split, in, sizes);
            ASSERT_EQ(pieces[0].size(), k.outputs) << k.factor;
            // Compares every sample exactly, not within a tolerance, for each split.
            EXPECT_EQ(pieces, reference) << k.factor;
        }
    }
}

TEST(SimpleUpsample, OutputEstimatesTheInputHalfAnOutputSampleLater)
{
    for (const int factor : {4, 6})
    {
        CSimpleUpsample u;
        ASSERT_EQ(u.init(2, 2000, factor), kStatusOk);
        Planar in = twoTones(2000);
        const auto out = runUpsample(u, in, {333});
        const double cycles[] = {0.013, 0.071};
        const double amplitudes[] = {0.6, 0.4};
        const double phases[] = {0.0, 1.0};
        for (int c = 0; c < 2; ++c)
            for (std::size_t m = 200; m < out[0].size() - 200; m += 7)
            {
                // Output m stands for input time (m + 0.5) / factor; for example, factor 4 and m =
                // 200 give t = 50.125. Outputs within 200 of either end are skipped.
                const double t = (static_cast<double>(m) + 0.5) / factor;
                const double expected = amplitudes[c] * std::sin(2.0 * kPi * cycles[c] * t + phases[c]);
                EXPECT_NEAR(out[static_cast<std::size_t>(c)][m], expected, 0.01) << factor << " " << m;
            }
    }
}

TEST(SimpleUpsample, ConstantInputComesOutNearOne)
{
    for (const int factor : {4, 6})
    {
        CSimpleUpsample u;
        ASSERT_EQ(u.init(1, 256, factor), kStatusOk);
        Planar in(1, 256);
        std::fill(in.data[0].begin(), in.data[0].end(), 1.0f);
        const auto out = runUpsample(u, in, {256});
        // After 100 outputs, ripple around a constant input must stay within 0.0065.
        for (std::size_t m = 100; m < out[0].size(); ++m)
            EXPECT_NEAR(out[0][m], 1.0f, 0.0065f) << factor << " " << m;
    }
}

TEST(SimpleUpsample, FactorFiveAndRefusedCalls)
{
    CSimpleUpsample u;
    Planar in(1, 64);
    Planar out(1, 64 * 6);
    EXPECT_EQ(u.process(in.at(0), 16, out.at(0)), 0) << "before init";
    // A factor of 5 is refused with -1 and leaves the object unusable.
    EXPECT_EQ(u.init(1, 64, 5), -1);
    EXPECT_EQ(u.process(in.at(0), 16, out.at(0)), 0);
    ASSERT_EQ(u.init(1, 64, 6), kStatusOk);
    EXPECT_EQ(u.process(in.at(0), 65, out.at(0)), 0);
    EXPECT_EQ(u.process(in.at(0), 5, out.at(0)), 0) << "the delay is still filling";
    // The first 5 frames and these 64 make 69 inputs; less the 8 that fill the delay, that leaves
    // 61, which at factor 6 gives 366 outputs.
    EXPECT_EQ(u.process(in.at(0), 64, out.at(0)), 6 * 61);
    u.release();
    EXPECT_EQ(u.process(in.at(0), 16, out.at(0)), 0) << "after release";
}

TEST(SmallResamplers, FailedAllocationsLeakNothingAndProcessAllocatesNothing)
{
    // Makes the failAt-th allocation fail, one run after another, until a run completes with no
    // failure injected. Every run must free all its blocks, and every failed run must report out
    // of memory from at least one init.
    for (long failAt = 1;; ++failAt)
    {
        HookFailureInjector injector(failAt);
        VnlStatus fast = kStatusOk;
        int simple = kStatusOk;
        {
            CFastResample r(3, 128, 1);
            fast = r.init();
            CSimpleUpsample u;
            simple = u.init(3, 128, 4);
        }
        EXPECT_EQ(injector.liveBlocks(), 0) << failAt;
        if (!injector.failed())
            break;
        EXPECT_TRUE(fast == kStatusOutOfMemory || simple == kStatusOutOfMemory) << failAt;
    }

    CFastResample r(2, 256, 1);
    CSimpleUpsample u;
    ASSERT_EQ(r.init(), kStatusOk);
    ASSERT_EQ(u.init(2, 256, 6), kStatusOk);
    Planar in = twoTones(256);
    Planar out(2, 256 * 6);
    // Pointer arrays are set before the counter starts, so only the process calls are measured.
    float** const input = in.at(0);
    float** const output = out.at(0);
    const AllocationCounter counter;
    r.process(input, 256, output, 0.5f);
    u.process(input, 256, output);
    EXPECT_EQ(counter.total(), 0);
}
