#include "Hits.h"
#include "PitcherRun.h"
#include "tests/support/MixedMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr int kRate = 44100;

float semitones(int n)
{
    return std::pow(2.0f, static_cast<float>(n) / 12.0f);
}

struct Pitcher
{
    Pitcher(int channels, int n, bool formantsKept)
    {
        EXPECT_EQ(createRTPitcher(&pitcher, kRate, channels), kStatusOk);
        pitcher->setPitchFactor(semitones(n));
        pitcher->setFormantFactor(formantsKept ? semitones(n) : 1.0f);
    }
    ~Pitcher() { destroyObject(&pitcher); }
    CLumoraRTPitcher* pitcher = nullptr;
};

double milliseconds(double frames)
{
    return 1000.0 * frames / kRate;
}

// The mean 10-90 % rise of the same hits shifted perfectly: a low pluck's
// first pulse falls short of its level, so its 90 % point waits a period.
double perfectRise(Hits::Kind kind, int n, bool formantsKept)
{
    const Hits::Train hits = Hits::train(kind, kRate, 8, kRate / 2, {semitones(n), formantsKept});
    double rise = 0.0;
    for (const int onset : hits.onsets)
        rise += Hits::attack(hits.signal, onset, kRate).rise / static_cast<double>(hits.onsets.size());
    return milliseconds(rise);
}

// Eight hits of one kind out of silence through the pitcher, each measured
// against where it went in less the latency.
struct Shifted
{
    // Mean 10-90 % rise, ms; mean pre-echo, dB; worst early start, ms.
    double rise = 0.0;
    double preEcho = 0.0;
    double early = -1e9;
};

Shifted shiftHits(Hits::Kind kind, int n, bool formantsKept)
{
    Pitcher p(1, n, formantsKept);
    const int latency = p.pitcher->getLatency();
    const Hits::Train hits = Hits::train(kind, kRate, 8, latency + kRate / 2);
    const std::vector<float> out = runPitcher(*p.pitcher, {hits.signal}, {512})[0];
    Shifted shifted;
    const double count = static_cast<double>(hits.onsets.size());
    for (const int onset : hits.onsets)
    {
        const Hits::Attack in = Hits::attack(hits.signal, onset, kRate);
        const Hits::Attack at = Hits::attack(out, onset + latency, kRate);
        shifted.rise += milliseconds(at.rise) / count;
        shifted.preEcho += at.preEcho / count;
        shifted.early = std::max(shifted.early, milliseconds(in.start - at.start));
    }
    return shifted;
}

// Eight hits of each kind out of silence, shifted up and down with the
// formants kept and moved. The goal: on average each rises within 5 ms (or
// no slower than a perfect shift of it does) and leaks less than -31 dB into
// the 30 ms before it, and none starts more than 3 ms before its input does
// (all less the latency). A cell short of the goal holds, for each figure it
// misses, the limit it meets now.
TEST(PitcherAttacks, HitsRiseSharplyWithoutPreEcho)
{
    constexpr double kRiseGoal = 5.0;
    constexpr double kPreEchoGoal = -31.0;
    constexpr double kEarlyGoal = 3.0;
    using K = Hits::Kind;
    const struct
    {
        K kind;
        int semitones;
        bool formantsKept;
        bool meetsGoal;
        // Mean 10-90 % rise, ms; mean pre-echo, dB; worst early start, ms.
        double rise;
        double preEcho;
        double early;
    } cells[] = {
        {K::Thump, 7, true, true, 5.0, -31.0, 3.0},
        {K::Noise, 7, true, true, 5.0, -31.0, 3.0},
        {K::Pluck, 7, true, true, 5.0, -31.0, 3.0},
        {K::Click, 7, true, true, 5.0, -31.0, 3.0},
        {K::Thump, -5, true, true, 5.0, -31.0, 3.0},
        {K::Noise, -5, true, true, 5.0, -31.0, 3.0},
        {K::Pluck, -5, true, true, 5.0, -31.0, 3.0},
        {K::Click, -5, true, true, 5.0, -31.0, 3.0},
        {K::Thump, 3, true, true, 5.0, -31.0, 3.0},
        {K::Noise, 3, true, true, 5.0, -31.0, 3.0},
        {K::Pluck, 3, true, true, 5.0, -31.0, 3.0},
        {K::Click, 3, true, true, 5.0, -31.0, 3.0},
        {K::Thump, 12, true, true, 5.0, -31.0, 3.0},
        {K::Noise, 12, true, true, 5.0, -31.0, 3.0},
        {K::Pluck, 12, true, true, 5.0, -31.0, 3.0},
        {K::Click, 12, true, true, 5.0, -31.0, 3.0},
        {K::Thump, 7, false, true, 5.0, -31.0, 3.0},
        {K::Noise, 7, false, true, 5.0, -31.0, 3.0},
        {K::Pluck, 7, false, true, 5.0, -31.0, 3.0},
        {K::Click, 7, false, true, 5.0, -31.0, 3.0},
        {K::Thump, -5, false, true, 5.0, -31.0, 3.0},
        {K::Noise, -5, false, true, 5.0, -31.0, 3.0},
        // The second pluck (95 Hz once shifted) reaches 0.89 of its level in its
        // first millisecond where a perfect shift reaches 0.91: its 90 % point
        // waits a period.
        {K::Pluck, -5, false, false, 6.7, -31.0, 3.0},
        {K::Click, -5, false, true, 5.0, -31.0, 3.0},
        {K::Thump, 3, false, true, 5.0, -31.0, 3.0},
        {K::Noise, 3, false, true, 5.0, -31.0, 3.0},
        {K::Pluck, 3, false, true, 5.0, -31.0, 3.0},
        {K::Click, 3, false, true, 5.0, -31.0, 3.0},
        {K::Thump, 12, false, true, 5.0, -31.0, 3.0},
        {K::Noise, 12, false, true, 5.0, -31.0, 3.0},
        {K::Pluck, 12, false, true, 5.0, -31.0, 3.0},
        {K::Click, 12, false, true, 5.0, -31.0, 3.0},
    };
    for (const auto& cell : cells)
    {
        SCOPED_TRACE(testing::Message() << Hits::name(cell.kind) << " by " << cell.semitones << " semitones, formants "
                                        << (cell.formantsKept ? "kept" : "moved"));
        const double riseGoal = std::max(kRiseGoal, perfectRise(cell.kind, cell.semitones, cell.formantsKept));
        const bool withinGoal = cell.rise <= riseGoal && cell.preEcho <= kPreEchoGoal && cell.early <= kEarlyGoal;
        EXPECT_EQ(withinGoal, cell.meetsGoal);
        const Shifted shifted = shiftHits(cell.kind, cell.semitones, cell.formantsKept);
        EXPECT_LE(shifted.rise, cell.rise);
        EXPECT_LE(shifted.preEcho, cell.preEcho);
        EXPECT_LE(shifted.early, cell.early);
    }
}

// Where the energy of the output within `span` frames of `at` centres, less `at`.
double energyCentre(const std::vector<float>& x, int at, int span = 300)
{
    double energy = 0.0;
    double moment = 0.0;
    for (int i = -span; i <= span; ++i)
    {
        const double e = static_cast<double>(x[static_cast<std::size_t>(at + i)]) * x[static_cast<std::size_t>(at + i)];
        energy += e;
        moment += e * i;
    }
    return moment / energy;
}

// A noise burst over a 70 Hz tone, out of exact zeros (a sampler, a gated
// track): the tone starts at a zero crossing and reaches its crest only a
// quarter period on, so the hit rises more slowly in the band below the split
// than above it. Nothing leaks ahead of it, none starts more than 3 ms
// early, and each rises within 1.5 ms of a perfect shift of it (2.8 to 6.4 ms).
TEST(PitcherAttacks, AHitOverALowToneAfterExactZerosStartsOnTime)
{
    for (const bool formantsKept : {true, false})
        for (const int n : {7, -5, 3, 12})
        {
            SCOPED_TRACE(testing::Message() << n << " semitones, formants " << (formantsKept ? "kept" : "moved"));
            const Shifted shifted = shiftHits(Hits::Kind::NoiseOnLowTone, n, formantsKept);
            EXPECT_LE(shifted.rise, perfectRise(Hits::Kind::NoiseOnLowTone, n, formantsKept) + 1.5);
            EXPECT_LE(shifted.preEcho, -31.0);
            EXPECT_LE(shifted.early, 3.0);
        }
}

// Of the 8192 frames about `centre`, the part between `low` and `high` Hz,
// its edges raised cosines 300 Hz wide, short enough in time that a click
// stays within a few milliseconds.
std::vector<double> band(const std::vector<float>& x, int centre, double low, double high)
{
    constexpr int kLength = 8192;
    constexpr double kEdge = 300.0;
    std::vector<std::complex<double>> a(kLength);
    for (int i = 0; i < kLength; ++i)
        a[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(centre - kLength / 2 + i)];
    Hits::fft(a, false);
    for (int k = 0; k <= kLength / 2; ++k)
    {
        const double f = static_cast<double>(k) * kRate / kLength;
        const double in = std::clamp(std::min(f - low, high - f) / kEdge + 0.5, 0.0, 1.0);
        const double gain = 0.5 - 0.5 * std::cos(M_PI * in);
        a[static_cast<std::size_t>(k)] *= gain;
        if (k > 0 && k < kLength / 2)
            a[static_cast<std::size_t>(kLength - k)] *= gain;
    }
    Hits::fft(a, true);
    std::vector<double> y(kLength);
    for (int i = 0; i < kLength; ++i)
        y[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)].real() / kLength;
    return y;
}

// Clicks over a held 220/330/440 Hz chord, shifted up: the click does not
// stand out from the chord, which goes on under it. Between the shifted chord
// and the band split (2 kHz, shifted) the vocoder carries the click alone:
// from 30 to 2 ms ahead of it less than -15 dB of what follows it, where the
// frames ahead of it would place it up to half a window early (-2 to -6 dB).
TEST(PitcherAttacks, ClicksOverAHeldChordLeaveNoEarlyCopy)
{
    for (const bool formantsKept : {true, false})
        for (const int n : {7, 12})
        {
            Pitcher p(1, n, formantsKept);
            const int latency = p.pitcher->getLatency();
            Hits::Train hits = Hits::train(Hits::Kind::Click, kRate, 8, latency + kRate / 2);
            for (std::size_t i = 0; i < hits.signal.size(); ++i)
            {
                const double t = static_cast<double>(i) / kRate;
                for (const double f : {220.0, 330.0, 440.0})
                    hits.signal[i] +=
                        static_cast<float>(0.1 * std::min(1.0, t / 0.05) * std::sin(2.0 * M_PI * f * t + f));
            }
            const std::vector<float> out = runPitcher(*p.pitcher, {hits.signal}, {512})[0];
            const double factor = semitones(n);
            double before = 0.0;
            double after = 0.0;
            for (const int onset : hits.onsets)
            {
                const std::vector<double> y = band(out, onset + latency, 1.4 * 440.0 * factor, 0.85 * 2000.0 * factor);
                const int at = 4096;
                for (int i = 0; i < kRate * 28 / 1000; ++i)
                {
                    before += y[static_cast<std::size_t>(at - kRate * 30 / 1000 + i)] *
                              y[static_cast<std::size_t>(at - kRate * 30 / 1000 + i)];
                    after += y[static_cast<std::size_t>(at + i)] * y[static_cast<std::size_t>(at + i)];
                }
            }
            EXPECT_LE(10.0 * std::log10(before / after), -15.0)
                << n << " semitones, formants " << (formantsKept ? "kept" : "moved");
        }
}

// Gaussian tone bursts (sigma 8 ms) rise smoothly: no hit, so the formant
// warp and the vocoder leave their timing alone and each arrives with the
// latency, within half a millisecond on average.
TEST(PitcherAttacks, SmoothToneBurstsArriveOnTheLatencyWithTheFormantsKept)
{
    constexpr int kBursts = 8;
    for (const double frequency : {300.0, 1000.0})
        for (const int n : {7, -5})
        {
            Pitcher p(1, n, true);
            const int latency = p.pitcher->getLatency();
            const int spacing = kRate / 2 + 37;
            std::vector<float> in(static_cast<std::size_t>(kRate / 4 + kBursts * spacing + latency + kRate / 2), 0.0f);
            std::vector<int> centres;
            for (int b = 0; b < kBursts; ++b)
            {
                const int centre = kRate / 4 + b * spacing + 4000;
                for (int i = -4000; i <= 4000; ++i)
                {
                    const double t = static_cast<double>(i) / kRate;
                    in[static_cast<std::size_t>(centre + i)] = static_cast<float>(
                        0.5 * std::exp(-0.5 * std::pow(t / 0.008, 2.0)) * std::sin(2.0 * M_PI * frequency * t + b));
                }
                centres.push_back(centre);
            }
            const std::vector<float> out = runPitcher(*p.pitcher, {in}, {512})[0];
            double delay = 0.0;
            for (const int centre : centres)
                delay += energyCentre(out, centre + latency, 6000) / kBursts;
            EXPECT_NEAR(milliseconds(delay), 0.0, 0.5) << frequency << " Hz by " << n << " semitones";
        }
}

// Clicks that meet the engine's blocks and hops at every phase come out, at
// downward shifts (the grains skip marks), where they went in less the
// latency to a fraction of a sample on average: a click a sample early
// leaves the bulk of its energy ahead of its onset.
TEST(PitcherAttacks, ClicksAtDownwardShiftsLandOnTheLatency)
{
    constexpr int kClicks = 32;
    for (const int n : {-3, -5, -7})
    {
        Pitcher p(1, n, false);
        const int latency = p.pitcher->getLatency();
        const Hits::Train hits = Hits::train(Hits::Kind::Click, kRate, kClicks, latency + kRate / 2);
        const std::vector<float> out = runPitcher(*p.pitcher, {hits.signal}, {512})[0];
        double centre = 0.0;
        for (const int onset : hits.onsets)
            centre += energyCentre(out, onset + latency) / kClicks;
        EXPECT_NEAR(centre, 0.0, 0.3) << n << " semitones";
    }
}

// A host that does not negotiate stereo hands a stereo track over as eight
// buffers, six of them silent: the pair comes out as it does on its own.
TEST(PitcherAttacks, AStereoPairAmongSilentChannelsComesOutAsThePairAlone)
{
    const int frames = 4 * kRate;
    const std::vector<float> left = MixedMaterial::make(frames, kRate, 3);
    std::vector<float> right = MixedMaterial::make(frames, kRate, 4);
    for (int i = 0; i < frames; ++i)
        right[static_cast<std::size_t>(i)] =
            0.5f * right[static_cast<std::size_t>(i)] + 0.5f * left[static_cast<std::size_t>((i + 3000) % frames)];
    for (const bool formantsKept : {true, false})
        for (const int n : {7, -5})
        {
            Pitcher pair(2, n, formantsKept);
            Pitcher eight(8, n, formantsKept);
            const auto alone = runPitcher(*pair.pitcher, {left, right}, {512});
            std::vector<std::vector<float>> channels(8, std::vector<float>(left.size(), 0.0f));
            channels[0] = left;
            channels[1] = right;
            const auto among = runPitcher(*eight.pitcher, channels, {512});
            for (std::size_t c = 0; c < 2; ++c)
            {
                float worst = 0.0f;
                for (std::size_t i = 0; i < left.size(); ++i)
                    worst = std::max(worst, std::fabs(alone[c][i] - among[c][i]));
                EXPECT_LE(worst, 1e-5f) << "channel " << c << " by " << n << " semitones, formants "
                                        << (formantsKept ? "kept" : "moved");
            }
        }
}
} // namespace
