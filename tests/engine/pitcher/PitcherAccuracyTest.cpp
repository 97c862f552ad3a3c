#include "PitcherRun.h"
#include "tests/support/MixedMaterial.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr int kRate = 44100;

struct Pitcher
{
    Pitcher(float pitch, float formant, int rate = kRate)
    {
        EXPECT_EQ(createRTPitcher(&pitcher, rate, 1), kStatusOk);
        pitcher->setPitchFactor(pitch);
        pitcher->setFormantFactor(formant);
    }
    ~Pitcher() { destroyObject(&pitcher); }
    CLumoraRTPitcher* pitcher = nullptr;
};

float semitones(int n)
{
    return std::pow(2.0f, static_cast<float>(n) / 12.0f);
}

// Harmonics of f0 up to 8 kHz, each with its own phase: amplitudes 1/k, or
// shaped by three resonances like a sung vowel.
std::vector<float> harmonicTone(double f0, bool vowel, int frames)
{
    const double formants[][2] = {{700.0, 130.0}, {1220.0, 150.0}, {2600.0, 250.0}};
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    for (int k = 1; k * f0 < 8000.0; ++k)
    {
        double gain = 0.3 / k;
        if (vowel)
        {
            gain = 0.004;
            for (const auto& f : formants)
                gain += 0.2 * std::exp(-0.5 * std::pow((k * f0 - f[0]) / f[1], 2.0));
        }
        for (int i = 0; i < frames; ++i)
            x[static_cast<std::size_t>(i)] += static_cast<float>(gain * std::sin(2.0 * M_PI * k * f0 * i / kRate + 0.3 * k * k));
    }
    return x;
}

// Residual energy after a Hann-weighted least-squares fit of harmonics
// k - 3 .. k + 3 of f0 (cycles per sample) to count frames: fitting the
// neighbours too keeps their leakage out of the estimate.
double harmonicResidual(const float* x, int count, double f0, int k)
{
    std::vector<std::vector<double>> basis;
    for (int j = std::max(1, k - 3); j <= k + 3; ++j)
        for (const double offset : {0.0, M_PI / 2.0})
        {
            std::vector<double> b(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                b[static_cast<std::size_t>(i)] = std::sin(2.0 * M_PI * j * f0 * i + offset);
            basis.push_back(b);
        }
    const std::size_t m = basis.size();
    std::vector<double> weight(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        weight[static_cast<std::size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / count);
    std::vector<std::vector<double>> a(m, std::vector<double>(m + 1, 0.0));
    for (std::size_t r = 0; r < m; ++r)
        for (int i = 0; i < count; ++i)
        {
            const std::size_t n = static_cast<std::size_t>(i);
            const double wb = weight[n] * basis[r][n];
            for (std::size_t c = 0; c < m; ++c)
                a[r][c] += wb * basis[c][n];
            a[r][m] += wb * x[i];
        }
    for (std::size_t p = 0; p < m; ++p)
        for (std::size_t r = p + 1; r < m; ++r)
        {
            const double factor = a[r][p] / a[p][p];
            for (std::size_t c = p; c <= m; ++c)
                a[r][c] -= factor * a[p][c];
        }
    std::vector<double> amplitude(m, 0.0);
    for (std::size_t p = m; p-- > 0;)
    {
        double sum = a[p][m];
        for (std::size_t c = p + 1; c < m; ++c)
            sum -= a[p][c] * amplitude[c];
        amplitude[p] = sum / a[p][p];
    }
    double residual = 0.0;
    for (int i = 0; i < count; ++i)
    {
        double e = x[i];
        for (std::size_t r = 0; r < m; ++r)
            e -= amplitude[r] * basis[r][static_cast<std::size_t>(i)];
        residual += weight[static_cast<std::size_t>(i)] * e * e;
    }
    return residual;
}

// Error in cents of the harmonic tone's f0, found within +-20 cents of the
// expected f0 from harmonic k and its neighbours over count frames.
double centsOff(const std::vector<float>& out, int from, int count, double f0, int k)
{
    const double expected = f0 / kRate;
    const double golden = 0.6180339887498949;
    double lo = expected * std::pow(2.0, -20.0 / 1200.0);
    double hi = expected * std::pow(2.0, 20.0 / 1200.0);
    const float* x = out.data() + from;
    while (hi - lo > expected * 1e-6)
    {
        const double a = hi - golden * (hi - lo);
        const double b = lo + golden * (hi - lo);
        if (harmonicResidual(x, count, a, k) < harmonicResidual(x, count, b, k))
            hi = b;
        else
            lo = a;
    }
    return 1200.0 * std::log2(0.5 * (lo + hi) / expected);
}

double hannMagnitude(const float* x, int count, double cyclesPerSample)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double w = (0.5 - 0.5 * std::cos(2.0 * M_PI * i / count)) * x[i];
        re += w * std::cos(2.0 * M_PI * cyclesPerSample * i);
        im -= w * std::sin(2.0 * M_PI * cyclesPerSample * i);
    }
    return std::hypot(re, im);
}

// Error in cents of harmonic k of f0, up to 12 cents either way: high
// harmonics stand far enough apart to be measured one at a time.
double upperCentsOff(const std::vector<float>& out, int from, int count, double f0, int k)
{
    const float* x = out.data() + from;
    const double expected = k * f0 / kRate;
    const double bin = 1.0 / count;
    double best = expected;
    double bestMagnitude = 0.0;
    for (double f = expected * std::pow(2.0, -12.0 / 1200.0); f <= expected * std::pow(2.0, 12.0 / 1200.0); f += bin / 4.0)
    {
        const double magnitude = hannMagnitude(x, count, f);
        if (magnitude > bestMagnitude)
        {
            bestMagnitude = magnitude;
            best = f;
        }
    }
    const double golden = 0.6180339887498949;
    double lo = best - bin / 2.0;
    double hi = best + bin / 2.0;
    while (hi - lo > bin * 1e-4)
    {
        const double a = hi - golden * (hi - lo);
        const double b = lo + golden * (hi - lo);
        if (hannMagnitude(x, count, a) > hannMagnitude(x, count, b))
            hi = b;
        else
            lo = a;
    }
    return 1200.0 * std::log2(0.5 * (lo + hi) / expected);
}

struct MeasuredTone
{
    double f0;
    bool vowel;
    int harmonic;
    int upperHarmonic;
};

// The pitch of a harmonic tone and of a vowel that start the stream comes out
// as asked, with the formants kept: the first 50 ms, 50 ms once two analysis
// windows have passed, and a long stretch later; a harmonic above the band
// split as well as a lower one.
void expectEverySemitoneShiftedExactly(const MeasuredTone& tone)
{
    for (int n = -12; n <= 12; ++n)
    {
        const float pitch = semitones(n);
        Pitcher p(pitch, pitch);
        const int latency = p.pitcher->getLatency();
        const std::vector<float> out = runPitcher(*p.pitcher, {harmonicTone(tone.f0, tone.vowel, latency + kRate)}, {512})[0];
        const double f0 = tone.f0 * pitch;
        SCOPED_TRACE(testing::Message() << "by " << n << " semitones");
        EXPECT_NEAR(centsOff(out, latency, kRate / 20, f0, tone.harmonic), 0.0, 0.5) << "first 50 ms";
        // An octave down, the vowel's measured harmonic lies between its
        // formants; a 50 ms fit of it wanders by about a cent.
        EXPECT_NEAR(centsOff(out, latency + 8192, kRate / 20, f0, tone.harmonic), 0.0, 1.25) << "50 ms after two windows";
        EXPECT_NEAR(centsOff(out, latency + kRate / 4, 16384, f0, tone.harmonic), 0.0, 0.5) << "later";
        EXPECT_NEAR(upperCentsOff(out, latency + kRate / 4, 32768, f0, tone.upperHarmonic), 0.0, 0.5) << "upper band";
    }
}

TEST(PitcherAccuracy, EverySemitoneShiftsAHarmonicToneExactly)
{
    expectEverySemitoneShiftedExactly({220.0, false, 2, 14});
}

TEST(PitcherAccuracy, EverySemitoneShiftsAVowelExactly)
{
    expectEverySemitoneShiftedExactly({160.0, true, 4, 16});
}

// A note after digital silence fills the analysis window as one that starts
// the stream does, at any point of the hop: on pitch over its first 50 ms,
// with the formants moved along or kept, although the band split spreads the
// note's start back into the silence.
TEST(PitcherAccuracy, ANoteAfterSilenceIsOnPitchFromItsStart)
{
    const struct
    {
        int semitones;
        bool formantsKept;
    } shifts[] = {{-12, false}, {-10, false}, {-5, false}, {2, false},
                  {6, false},   {12, false},  {-12, true}, {12, true}};
    for (const int silence : {587, 1000, 2205, 4410})
    {
        for (const auto& shift : shifts)
        {
            const float pitch = semitones(shift.semitones);
            Pitcher p(pitch, shift.formantsKept ? 1.0f : pitch);
            const int latency = p.pitcher->getLatency();
            std::vector<float> in(static_cast<std::size_t>(silence), 0.0f);
            const std::vector<float> tone = harmonicTone(220.0, false, latency + kRate);
            in.insert(in.end(), tone.begin(), tone.end());
            const std::vector<float> out = runPitcher(*p.pitcher, {in}, {512})[0];
            SCOPED_TRACE(testing::Message() << silence << " samples of silence, " << shift.semitones << " semitones"
                                            << (shift.formantsKept ? ", formants kept" : ""));
            EXPECT_NEAR(centsOff(out, latency + silence, kRate / 20, 220.0 * pitch, 2), 0.0, 0.5);
        }
    }
}

// With fixed settings the host's block sizes change nothing, not even the
// start of the stream.
TEST(PitcherAccuracy, OutputDoesNotDependOnTheHostsBlockSizes)
{
    const std::vector<float> input = MixedMaterial::make(3 * kRate, kRate, 21);
    const float pitch = semitones(7);
    Pitcher reference(pitch, pitch);
    const std::vector<float> expected = runPitcher(*reference.pitcher, {input}, {512})[0];
    std::vector<int> randomSizes = blockSchedules(5, 40, 6000).back();
    for (const std::vector<int>& sizes : {std::vector<int>{1}, {64}, {1000}, {4096}, randomSizes})
    {
        Pitcher p(pitch, pitch);
        EXPECT_EQ(runPitcher(*p.pitcher, {input}, sizes)[0], expected) << "first block " << sizes[0];
    }
}

// A sine swept logarithmically from 55 Hz to 5 kHz over a minute: its
// frequency and phase at input sample i, and the signal.
struct SlowSweep
{
    static constexpr double kLow = 55.0;
    static constexpr double kHigh = 5000.0;
    static constexpr int kFrames = 60 * kRate;
    static constexpr int kWindow = 8192;

    static double frequency(double i) { return kLow * std::exp(rate() * i); }

    static double phase(double i) { return 2.0 * M_PI * kLow / kRate * std::expm1(rate() * i) / rate(); }

    static std::vector<float> signal(int frames)
    {
        std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
        for (int i = 0; i < kFrames; ++i)
            x[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(phase(i)));
        return x;
    }

    // The sweep shifted by n semitones with the formants moving along, from
    // the output sample that answers its first input sample on.
    static std::vector<float> shifted(int n)
    {
        Pitcher p(semitones(n), 1.0f);
        const int latency = p.pitcher->getLatency();
        const std::vector<float> out = runPitcher(*p.pitcher, {signal(latency + kFrames)}, {512})[0];
        return std::vector<float>(out.begin() + latency, out.end());
    }

    // The least tone-over-residual, dB, of the half-overlapping windows whose
    // centre's input frequency lies in [lowHz, highHz), and that frequency.
    // measure(window, start, cyclesPerSample) rates the window at start.
    template <typename Measure>
    static std::pair<double, double> worstWindow(const std::vector<float>& out, int n, double lowHz, double highHz,
                                                 Measure measure)
    {
        std::pair<double, double> worst{1000.0, 0.0};
        for (int start = 0; start + kWindow <= kFrames; start += kWindow / 2)
        {
            const double hz = frequency(start + kWindow / 2);
            if (hz < lowHz || hz >= highHz)
                continue;
            const double clean = measure(out.data() + start, start, hz * semitones(n) / kRate);
            if (clean < worst.first)
                worst = {clean, hz};
        }
        return worst;
    }

private:
    static double rate() { return std::log(kHigh / kLow) / kFrames; }
};

// A slow sweep shifted with the formants moving along comes out as one clean
// tone where the grains carry it (1.5 to 5 kHz in, across the band split):
// grains that skip or repeat a tone's periods keep its phase from grain to
// grain, so no sidebands at the grains' rate stand out of the windows.
TEST(PitcherAccuracy, ASlowSweepStaysOneCleanToneWhereTheGrainsCarryIt)
{
    for (const int n : {7, -5})
    {
        const auto [worst, worstAt] = SlowSweep::worstWindow(
            SlowSweep::shifted(n), n, 1500.0, SlowSweep::kHigh, [](const float* x, int, double cyclesPerSample) {
                return SineFit::toneOverResidual(x, SlowSweep::kWindow, cyclesPerSample);
            });
        EXPECT_GT(worst, 40.0) << n << " semitones, worst at " << worstAt << " Hz in";
    }
}

// Below 1.5 kHz in, where the phase vocoder carries the sweep, it stays one
// clean tone too: its peaks follow a partial that moves across the bins
// without restarting or jumping between regions. There 3 % of the tone spans
// too few bins to hold the window's own leakage of it, so the tone, its
// phase known from the sweep's, is fitted and taken out before the residual
// is measured; a perfect shift measures 70 dB or more.
TEST(PitcherAccuracy, ASlowSweepStaysOneCleanToneWhereTheVocoderCarriesIt)
{
    for (const int n : {7, -5})
    {
        const auto [worst, worstAt] = SlowSweep::worstWindow(
            SlowSweep::shifted(n), n, SlowSweep::kLow, 1500.0, [n](const float* x, int start, double cyclesPerSample) {
                std::vector<double> phase(SlowSweep::kWindow);
                for (int i = 0; i < SlowSweep::kWindow; ++i)
                    phase[static_cast<std::size_t>(i)] = semitones(n) * SlowSweep::phase(start + i);
                return SineFit::trackedToneOverResidual(x, phase, cyclesPerSample);
            });
        EXPECT_GT(worst, 40.0) << n << " semitones, worst at " << worstAt << " Hz in";
    }
}

// Centre of the energy within +-w of c, all of it for a click.
double clickCentre(const std::vector<float>& y, int c, int w)
{
    double total = 0.0, moment = 0.0;
    for (int i = c - w; i < c + w; ++i)
    {
        const double energy = static_cast<double>(y[static_cast<std::size_t>(i)]) * y[static_cast<std::size_t>(i)];
        total += energy;
        moment += energy * i;
    }
    return moment / total;
}

// Centre of the energy of the component at frequency f (a click at 0) within +-w of c.
double energyCentre(const std::vector<float>& y, int c, int w, double f, int rate)
{
    if (f == 0.0)
        return clickCentre(y, c, w);
    const int box = static_cast<int>(2.0 * rate / f);
    double re = 0.0, im = 0.0, total = 0.0, moment = 0.0;
    std::vector<double> r, q;
    for (int i = c - w; i < c + w; ++i)
    {
        const double phase = 2.0 * M_PI * f * i / rate;
        r.push_back(y[static_cast<std::size_t>(i)] * std::cos(phase));
        q.push_back(y[static_cast<std::size_t>(i)] * std::sin(phase));
        re += r.back();
        im += q.back();
        const std::size_t j = r.size() - 1;
        if (j >= static_cast<std::size_t>(box))
        {
            re -= r[j - static_cast<std::size_t>(box)];
            im -= q[j - static_cast<std::size_t>(box)];
        }
        const double energy = re * re + im * im;
        total += energy;
        moment += energy * (i - (box - 1) / 2.0);
    }
    return moment / total;
}

struct Bursts
{
    std::vector<float> signal;
    std::vector<int> centres;
};

// Eight 30 ms Hann bursts of f (clicks at their centres for f 0), each at
// another phase of the hops, from start on.
Bursts hannBursts(int rate, double f, int start)
{
    constexpr int kBursts = 8;
    const int length = rate * 3 / 100;
    Bursts bursts{std::vector<float>(static_cast<std::size_t>(start + (kBursts + 3) * rate / 2), 0.0f), {}};
    for (int b = 0; b < kBursts; ++b)
    {
        const int first = start + rate / 4 + b * (rate / 2 + 37);
        if (f == 0.0)
            bursts.signal[static_cast<std::size_t>(first + length / 2)] = 0.8f;
        else
            for (int i = 0; i < length; ++i)
                bursts.signal[static_cast<std::size_t>(first + i)] = static_cast<float>(
                    0.5 * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / length)) * std::sin(2.0 * M_PI * f * i / rate));
        bursts.centres.push_back(first + length / 2);
    }
    return bursts;
}

// Mean output delay of the bursts at pitch factor `pitch`, less the latency.
double meanBurstDelay(const Bursts& bursts, const std::vector<float>& out, int latency, int rate, double f, float pitch)
{
    double delay = 0.0;
    for (const int centre : bursts.centres)
        delay += energyCentre(out, centre + latency, rate / 8, f * pitch, rate) - centre - latency;
    return delay / static_cast<double>(bursts.centres.size());
}

// The bursts' mean delay less the latency, shifted n semitones. The formants
// move with the pitch: a single tone has no envelope to keep.
double burstDelay(int rate, double f, int n)
{
    Bursts bursts = hannBursts(rate, f, 0);
    Pitcher p(semitones(n), 1.0f, rate);
    const int latency = p.pitcher->getLatency();
    bursts.signal.resize(bursts.signal.size() + static_cast<std::size_t>(latency), 0.0f);
    const std::vector<float> out = runPitcher(*p.pitcher, {bursts.signal}, {512})[0];
    return meanBurstDelay(bursts, out, latency, rate, f, semitones(n));
}

// Tone bursts come out the latency later on both sides of the band split,
// averaged over bursts that meet the engine's hops at different phases (the
// upper band's grains move single bursts by up to a period where the stretch
// repeats marks). Clicks (0 Hz) arrive within a few samples at every shift.
TEST(PitcherAccuracy, BurstsOnBothSidesOfTheSplitArriveAtTheLatency)
{
    const std::vector<int> every{-12, -7, -5, 3, 7, 12};
    const std::vector<int> downward{-12, -7, -5};
    const std::vector<int> upward{3, 7, 12};
    const struct
    {
        int rate;
        double frequency;
        double tolerance;
        const std::vector<int>& shifts;
    } bands[] = {{kRate, 100.0, 11.0, every},   {kRate, 300.0, 11.0, every},   {kRate, 1000.0, 11.0, every},
                 {kRate, 3000.0, 11.0, downward}, {kRate, 6000.0, 11.0, downward}, {kRate, 3000.0, 16.0, upward},
                 {kRate, 6000.0, 16.0, upward}, {48000, 300.0, 12.0, every},
                 {48000, 3000.0, 12.0, downward}, {48000, 6000.0, 12.0, downward}, {96000, 100.0, 24.0, every},
                 {96000, 300.0, 24.0, every},   {96000, 3000.0, 24.0, downward}, {96000, 6000.0, 24.0, downward},
                 {kRate, 0.0, 3.0, every},      {96000, 0.0, 3.0, every},
                 // Short notes low in the vocoder's band, where every
                 // frequency candidate counts as a peak.
                 {kRate, 500.0, 4.0, every},    {96000, 1000.0, 4.0, every}};
    for (const auto& band : bands)
        for (const int n : band.shifts)
            EXPECT_NEAR(burstDelay(band.rate, band.frequency, n), 0.0, band.tolerance)
                << band.frequency << " Hz at " << band.rate << " Hz by " << n << " semitones";
}

// Plucked harmonic notes (110 to 210 Hz, 0.15 s decay) out of digital
// silence: the energy over the 45 ms before each onset against the 45 ms
// after it, in dB, averaged over the notes.
double preEcho(int n)
{
    constexpr int kNotes = 6;
    Pitcher p(semitones(n), 1.0f);
    const int latency = p.pitcher->getLatency();
    std::vector<float> in(static_cast<std::size_t>(latency + kRate * (kNotes + 1)), 0.0f);
    std::vector<int> onsets;
    for (int k = 0; k < kNotes; ++k)
    {
        const int onset = kRate / 2 + k * (kRate + 53);
        const double f0 = 110.0 * std::pow(2.0, k / 5.0);
        for (int i = 0; i < kRate * 6 / 10; ++i)
        {
            double v = 0.0;
            for (int h = 1; h * f0 < 6000.0; ++h)
                v += 0.3 / h * std::sin(2.0 * M_PI * h * f0 * i / kRate);
            in[static_cast<std::size_t>(onset + i)] += static_cast<float>(std::exp(-i / (0.15 * kRate)) * v);
        }
        onsets.push_back(onset + latency);
    }
    const std::vector<float> out = runPitcher(*p.pitcher, {in}, {512})[0];
    const int span = kRate * 45 / 1000;
    double total = 0.0;
    for (const int onset : onsets)
    {
        double before = 0.0;
        double after = 0.0;
        for (int i = 0; i < span; ++i)
        {
            before += static_cast<double>(out[static_cast<std::size_t>(onset - kRate / 200 - span + i)]) *
                      out[static_cast<std::size_t>(onset - kRate / 200 - span + i)];
            after += static_cast<double>(out[static_cast<std::size_t>(onset + i)]) * out[static_cast<std::size_t>(onset + i)];
        }
        total += 10.0 * std::log10(before / after);
    }
    return total / kNotes;
}

// A note that starts out of silence is not heard before its onset: what
// leaks ahead of it stays more than 31 dB down at the shifts where the
// vocoder's peaks decide it.
TEST(PitcherAccuracy, PluckedNotesLeakLittleAheadOfTheirOnsets)
{
    for (const int n : {-5, 3, 7})
        EXPECT_LT(preEcho(n), -31.0) << n << " semitones";
}

// A pitch set before playback starts the engine on it; a change during
// playback keeps the timing it started with, so bursts after the change has
// settled still arrive at the latency, on both sides of the split.
TEST(PitcherAccuracy, AChangeDuringPlaybackKeepsTheLatency)
{
    const struct
    {
        int from;
        int to;
        double frequency;
    } changes[] = {{7, -7, 1000.0}, {-12, 12, 1000.0}, {12, -12, 1000.0}, {-7, 0, 1000.0}, {-7, 0, 3000.0}, {7, 0, 6000.0}};
    for (const auto& change : changes)
    {
        Bursts bursts = hannBursts(kRate, change.frequency, 3 * kRate);
        Pitcher p(semitones(change.from), 1.0f);
        const int latency = p.pitcher->getLatency();
        bursts.signal.resize(bursts.signal.size() + static_cast<std::size_t>(latency), 0.0f);
        const auto split = bursts.signal.begin() + kRate / 2;
        std::vector<float> out = runPitcher(*p.pitcher, {std::vector<float>(bursts.signal.begin(), split)}, {512})[0];
        p.pitcher->setPitchFactor(semitones(change.to));
        const std::vector<float> rest = runPitcher(*p.pitcher, {std::vector<float>(split, bursts.signal.end())}, {512})[0];
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_NEAR(meanBurstDelay(bursts, out, latency, kRate, change.frequency, semitones(change.to)), 0.0, 24.0)
            << change.frequency << " Hz from " << change.from << " to " << change.to << " semitones";
    }
}
} // namespace
