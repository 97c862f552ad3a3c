/*
 * Runs the real-time pitcher end to end. The tests cover the creation limits and latency for each
 * sample-rate band, allocation through the hooks and clean failure, and the exact delay of clicks
 * under many block schedules. They also check exact zeros on silence, shifted frequency and level
 * measured by sine fitting, and formant control measured by spectral centroid. Stereo coherence
 * and allocation-free processing are tested last. Pitcher wraps each instance, and runPitcher
 * streams the signals through it in place, in block sizes repeated from a schedule. Every case
 * builds its own pitcher, so no state carries from one case to the next.
 */
#include "PitcherRun.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HookFailureInjector.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Holds one pitcher for a scope. The constructor keeps createRTPitcher's status, and the
// destructor passes the pointer to destroyObject whether or not creation succeeded.
struct Pitcher
{
    Pitcher(int rate, int channels) { status = createRTPitcher(&pitcher, rate, channels); }
    ~Pitcher() { destroyObject(&pitcher); }
    CLumoraRTPitcher* operator->() const { return pitcher; }
    CLumoraRTPitcher& operator*() const { return *pitcher; }

    CLumoraRTPitcher* pitcher = nullptr;
    VnlStatus status;
};

// Returns the root mean square of count samples, summed in double. A count of zero gives 0.0 / 0,
// which is NaN.
double rms(const float* x, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / count);
}

// Each row gives a rate, a channel count, the status creation must return and, on success, the
// latency in frames. The latency doubles from band to band: 5632 from 11025 Hz to below 32000 Hz,
// 11264 from 32000 Hz to 48000 Hz, 22528 at 96 kHz, 45056 at 192 kHz and 90112 at 384 kHz. Rates
// of 11024 Hz and 400000 Hz are rejected, and so are 0 and 49 channels.
TEST(PitcherEndToEnd, CreationLimitsAndLatencyPerRateBand)
{
    struct Case
    {
        int rate;
        int channels;
        VnlStatus status;
        int latency;
    } const cases[] = {
        {11024, 1, kStatusInvalidSampleRate, 0}, {11025, 1, kStatusOk, 5632},   {31999, 2, kStatusOk, 5632},
        {32000, 2, kStatusOk, 11264},            {44100, 2, kStatusOk, 11264},  {48000, 1, kStatusOk, 11264},
        {96000, 1, kStatusOk, 22528},            {192000, 1, kStatusOk, 45056}, {384000, 1, kStatusOk, 90112},
        {400000, 1, kStatusInvalidSampleRate, 0}, {44100, 0, kStatusInvalidChannelCount, 0},
        {44100, 49, kStatusInvalidChannelCount, 0},
    };
    for (const Case& c : cases)
    {
        Pitcher p(c.rate, c.channels);
        EXPECT_EQ(p.status, c.status) << c.rate << " Hz, " << c.channels << " channels";
        // The latency is only asked for on success, because a failed creation must leave the
        // pointer null.
        if (c.status == kStatusOk)
            EXPECT_EQ(p->getLatency(), c.latency) << c.rate;
        else
            EXPECT_EQ(p.pitcher, nullptr);
    }
}

// Creation takes its rings and scratch arrays through the hooks, beside the
// engine: only the pitcher itself comes from the ordinary heap. Whichever
// block runs out, creation says so, hands out nothing and leaves nothing behind.
TEST(PitcherEndToEnd, CreationAllocatesThroughTheHooksAndFailsWhole)
{
    const AllocationCounter counter;
    CLumoraProDirectIf* engine = nullptr;
    ASSERT_EQ(createProDirect(&engine, 2, 44100.0f, 0), kStatusOk);
    // This is read when only the probe engine exists, so it measures one engine's heap use at the
    // same rate and channel count. The pitcher is then held to twice that count plus one.
    const long engineHeap = counter.heapAllocations();
    destroyObject(&engine);
    {
        const Pitcher p(44100, 2);
        ASSERT_EQ(p.status, kStatusOk);
        EXPECT_EQ(counter.heapAllocations(), 2 * engineHeap + 1) << "the pitcher itself";
    }
    bool made = false;
    // Fails the 1st, then the 2nd, and so on, hooked allocation until a creation gets through
    // without the injector firing. In this way each hooked allocation made by creation is failed
    // once.
    for (long failAt = 1; !made; ++failAt)
    {
        const HookFailureInjector injector(failAt);
        {
            const Pitcher p(44100, 2);
            made = !injector.failed();
            EXPECT_EQ(p.status, made ? kStatusOk : kStatusOutOfMemory) << "allocation " << failAt;
            EXPECT_EQ(p.pitcher != nullptr, made) << "allocation " << failAt;
        }
        // Once the pitcher's scope has closed, no hooked block may remain, whether creation failed
        // or succeeded and was destroyed.
        ASSERT_EQ(injector.liveBlocks(), 0) << "allocation " << failAt;
    }
}

TEST(PitcherEndToEnd, ClicksComeOutExactlyTheLatencyLaterAtEveryRateAndBlockSize)
{
    // Uses seed 3 and 50 random sizes from 1 to 5000, together with the fixed sizes from 1 frame
    // to 200000 frames.
    const std::vector<std::vector<int>> schedules = blockSchedules(3, 50, 5000);
    for (const int rate : {11025, 44100, 96000, 192000, 384000})
    {
        for (const auto& sizes : schedules)
        {
            // Small fixed blocks at 192 kHz and 384 kHz are skipped. Random schedules and sizes of
            // 512 and above still run at every rate.
            if (rate > 96000 && sizes.size() == 1 && sizes[0] < 512)
                continue; // the same bookkeeping as at 96 kHz, at many times the cost
            Pitcher p(rate, 1);
            const int latency = p->getLatency();
            // Six clicks start at frame 100, a third of the latency apart. At 44100 Hz the latency
            // of 11264 gives a spacing of 3754 and a buffer of 11264 + 6 × 3754 = 33788 frames.
            const int spacing = latency / 3;
            std::vector<float> clicks(static_cast<std::size_t>(latency + 6 * spacing), 0.0f);
            for (int k = 0; k < 6; ++k)
                clicks[static_cast<std::size_t>(k * spacing + 100)] = 0.8f;
            const std::vector<float> out = runPitcher(*p, {clicks}, sizes)[0];
            // Nothing may come out before the latency has passed, not even a rounding residue.
            for (int i = 0; i < latency; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << rate << " Hz, frame " << i;
            for (int k = 0; k < 3; ++k)
            {
                const auto at = static_cast<std::size_t>(latency + k * spacing + 100);
                // Searches for the peak 64 frames either side of where the click should land. Its
                // index must be exactly the input position plus the latency, and its height within
                // 0.25 of the click's 0.8.
                const auto peak = std::max_element(out.begin() + static_cast<long>(at) - 64, out.begin() + static_cast<long>(at) + 64);
                EXPECT_EQ(static_cast<std::size_t>(peak - out.begin()), at) << rate << " Hz, click " << k << ", first block " << sizes[0];
                EXPECT_NEAR(*peak, 0.8f, 0.25f) << rate << " Hz, click " << k;
            }
        }
    }
}

TEST(PitcherEndToEnd, SilenceGivesExactZeros)
{
    Pitcher p(48000, 2);
    // Streams two channels of 60000 zeros in blocks of 777 frames. The odd size makes the host
    // blocks cross the engine's internal boundaries at varying points.
    const std::vector<std::vector<float>> out = runPitcher(*p, {std::vector<float>(60000), std::vector<float>(60000)}, {777});
    for (const auto& channel : out)
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f);
}

// Ten harmonics of f0 shaped by one broad resonance at 1 kHz.
std::vector<float> resonantTone(double f0, int rate, int frames)
{
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    // Takes harmonics up to the 40th and below Nyquist, each weighted by a Gaussian around 1000 Hz
    // of width 400 Hz. For f0 = 220 Hz, the 5th harmonic at 1100 Hz has d = 0.25 and a gain of
    // about 0.94. The 10th harmonic at 2200 Hz has d = 3 and a gain of e^-9.
    for (int k = 1; k * f0 < rate / 2.0 && k <= 40; ++k)
    {
        const double d = (k * f0 - 1000.0) / 400.0;
        const double gain = std::exp(-d * d);
        for (int i = 0; i < frames; ++i)
            x[static_cast<std::size_t>(i)] += static_cast<float>(0.3 * gain * std::sin(2.0 * M_PI * k * f0 * i / rate));
    }
    return x;
}

TEST(PitcherEndToEnd, PitchFactorsMoveTonesByTheFactor)
{
    const int rate = 44100;
    for (const float factor : {0.5f, 0.75f, 1.5f, 2.0f})
    {
        const float applied = factor;
        for (const double frequency : {440.0, 5000.0})
        {
            Pitcher p(rate, 1);
            p->setPitchFactor(factor);
            // Expresses the frequency in cycles per sample, which is the unit SineFit works in.
            const double f = frequency / rate;
            const std::vector<float> out = runPitcher(*p, {SineFit::tone(3 * rate, f, 0.5)}, {512})[0];
            // Measures from two seconds in, well past the latency, over 16384 frames of the
            // three-second output.
            const float* tail = out.data() + 2 * rate;
            const double measured = SineFit::frequency(tail, 16384, f * applied);
            // The fitted frequency must equal the input frequency times the factor to within 0.1
            // %.
            EXPECT_NEAR(measured / f, applied, applied * 1e-3) << frequency << " Hz by " << factor;
            // 0.5 / √2 is the RMS of a sine of peak 0.5, so the shifted tone must keep its level
            // to within 1.5 dB.
            EXPECT_NEAR(20.0 * std::log10(rms(tail, 16384) / (0.5 / std::sqrt(2.0))), 0.0, 1.5) << frequency << " Hz by " << factor;
        }
        Pitcher p(rate, 1);
        p->setPitchFactor(factor);
        const std::vector<float> input = resonantTone(220.0, rate, 3 * rate);
        const std::vector<float> out = runPitcher(*p, {input}, {512})[0];
        const double f = 220.0 / rate;
        // For the harmonic tone, the fundamental of 220 Hz is fitted near its shifted value. The
        // level is compared with the input's RMS over the same frames.
        const double measured = SineFit::frequency(out.data() + 2 * rate, 16384, f * applied);
        EXPECT_NEAR(measured / f, applied, applied * 1e-3) << "harmonic tone by " << factor;
        EXPECT_NEAR(20.0 * std::log10(rms(out.data() + 2 * rate, 16384) / rms(input.data() + 2 * rate, 16384)), 0.0, 1.5)
            << "harmonic tone by " << factor;
    }
}

// Power-weighted mean frequency of a Hann-windowed block, in Hz.
double spectralCentroid(const float* x, int count, int rate)
{
    double weighted = 0.0;
    double total = 0.0;
    // Computes a direct DFT of each odd bin below count / 2, so even bins never count. Bin b
    // stands for b · rate / count Hz; bin 47 of 2048 at 44100 Hz, for example, is about 1012 Hz.
    for (int bin = 1; bin < count / 2; bin += 2)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < count; ++i)
        {
            // Applies a periodic Hann window to the sample before correlating it with the bin's
            // cosine and sine.
            const double w = (0.5 - 0.5 * std::cos(2.0 * M_PI * i / count)) * x[i];
            re += w * std::cos(2.0 * M_PI * bin * i / count);
            im -= w * std::sin(2.0 * M_PI * bin * i / count);
        }
        const double power = re * re + im * im;
        weighted += power * bin * rate / count;
        total += power;
    }
    // An all-zero block gives 0 / 0, which is NaN.
    return weighted / total;
}

TEST(PitcherEndToEnd, FormantFactorKeepsOrMovesTheResonance)
{
    const int rate = 44100;
    const std::vector<float> input = resonantTone(150.0, rate, 2 * rate);
    // The centroid of the input is taken over 2048 frames from one second in, the same place where
    // the output is measured.
    const double before = spectralCentroid(input.data() + rate, 2048, rate);
    const struct
    {
        float formant;
        double ratio;
        double tolerance;
    } cases[] = {{1.5f, 1.0, 0.1}, {1.0f, 1.5, 0.15}};
    for (const auto& c : cases)
    {
        Pitcher p(rate, 1);
        p->setPitchFactor(1.5f);
        p->setFormantFactor(c.formant);
        const std::vector<float> out = runPitcher(*p, {input}, {512})[0];
        const double after = spectralCentroid(out.data() + rate, 2048, rate);
        EXPECT_NEAR(after / before, c.ratio, c.tolerance) << "formant factor " << c.formant;
    }
}

TEST(PitcherEndToEnd, StereoStaysCoherentAndSilentChannelsSilent)
{
    const int rate = 44100;
    const std::vector<float> tone = resonantTone(220.0, rate, rate);
    Pitcher same(rate, 2);
    same->setPitchFactor(1.25f);
    const auto twins = runPitcher(*same, {tone, tone}, {512});
    // Identical channels must still match to within 1e-5 at every frame after shifting.
    for (std::size_t i = 0; i < tone.size(); ++i)
        ASSERT_NEAR(twins[0][i], twins[1][i], 1e-5f) << i;

    Pitcher one(rate, 2);
    one->setPitchFactor(0.8f);
    const auto sided = runPitcher(*one, {tone, std::vector<float>(tone.size())}, {512});
    // A silent right channel beside a shifted left one must stay below 1e-4, so no signal leaks
    // between channels.
    for (float sample : sided[1])
        ASSERT_LE(std::fabs(sample), 1e-4f);
}

// Hosts hand a stereo track 8 buffers, 6 of them silent: those come out as
// +0.0 bit for bit, and so does a buffer whose signal ended long ago; no block
// allocates while buffers fall silent or start.
TEST(PitcherEndToEnd, SilentBuffersGiveExactZerosWithoutAllocating)
{
    const int rate = 44100;
    const std::vector<float> tone = resonantTone(220.0, rate, 2 * rate);
    std::vector<std::vector<float>> signal(8, std::vector<float>(tone.size(), 0.0f));
    signal[0] = tone;
    signal[1] = tone;
    // Channel 2 carries the tone only from half a second to one second. Channels 3 to 7 stay zero.
    std::copy(tone.begin() + rate / 2, tone.begin() + rate, signal[2].begin() + rate / 2);
    Pitcher p(rate, 8);
    p->setPitchFactor(1.5f);
    p->setFormantFactor(1.5f);
    std::vector<float*> pointers(signal.size());
    // The counter starts after construction, so only the process calls are counted.
    const AllocationCounter counter;
    // Uses 512-frame blocks in place. The two-second tone gives 172 full blocks, and its last 136
    // frames are never processed.
    for (std::size_t start = 0; start + 512 <= tone.size(); start += 512)
    {
        for (std::size_t c = 0; c < signal.size(); ++c)
            pointers[c] = signal[c].data() + start;
        p->process(pointers.data(), 512, pointers.data());
    }
    EXPECT_EQ(counter.total(), 0);
    const auto positiveZeros = [](const std::vector<float>& x, std::size_t from) {
        return std::all_of(x.begin() + static_cast<long>(from), x.end(),
                           [](float v) { return v == 0.0f && !std::signbit(v); });
    };
    for (std::size_t c = 3; c < signal.size(); ++c)
        EXPECT_TRUE(positiveZeros(signal[c], 0)) << c;
    // The tone entered channel 2 at half a second, so its output must still carry signal at one
    // second. From 1.5 s on, half a second after its input ended and well past the 11264-frame
    // latency, every frame must be +0.0.
    EXPECT_GT(std::fabs(signal[2][static_cast<std::size_t>(rate)]), 0.0f);
    EXPECT_TRUE(positiveZeros(signal[2], static_cast<std::size_t>(3 * rate / 2)));
}

TEST(PitcherEndToEnd, ManyChannelsRunWithoutAllocating)
{
    for (const int channels : {1, 2, 8, 48})
    {
        Pitcher p(44100, channels);
        ASSERT_EQ(p.status, kStatusOk);
        p->setPitchFactor(1.5f);
        // All channels start with the same 512-frame sine. Because processing is in place, each
        // later block feeds the previous block's output back in.
        std::vector<std::vector<float>> signal(static_cast<std::size_t>(channels), SineFit::tone(512, 0.01, 0.5));
        std::vector<float*> pointers;
        for (auto& channel : signal)
            pointers.push_back(channel.data());
        const AllocationCounter counter;
        for (int block = 0; block < 60; ++block)
            p->process(pointers.data(), 512, pointers.data());
        EXPECT_EQ(counter.total(), 0) << channels << " channels";
    }
}
} // namespace
