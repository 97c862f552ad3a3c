#include "engine/pvoc/CPhaseVocoderPeaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr float kTwoPi = 6.2831855f;

struct Tone
{
    int bin;
    float magnitude;
};

// One frame as the core sees it: every bin within six bins of a tone measures
// that tone's frequency, every other bin its own centre frequency at a low level.
class PeakFrame : public ::testing::Test
{
protected:
    void build(int fftLength, int inputHop, const std::vector<Tone>& tones)
    {
        m_fftLength = fftLength;
        m_inputHop = inputHop;
        const int g = fftLength / 2;
        m_magnitude.assign(static_cast<std::size_t>(g + 1), 0.01f);
        m_estimate.assign(static_cast<std::size_t>(g), 0);
        for (int k = 0; k < g; ++k)
            m_estimate[static_cast<std::size_t>(k)] = k;
        for (const Tone& tone : tones)
        {
            for (int k = tone.bin - 6; k <= tone.bin + 6; ++k)
                m_estimate[static_cast<std::size_t>(k)] = tone.bin;
            m_magnitude[static_cast<std::size_t>(tone.bin)] = tone.magnitude;
        }
    }

    // Sets a bin's frequency estimate; the advance that gives it.
    void measure(int bin, int estimate) { m_estimate[static_cast<std::size_t>(bin)] = estimate; }

    std::vector<int> pick(int maxBin)
    {
        const int g = m_fftLength / 2;
        std::vector<float> advance(static_cast<std::size_t>(g));
        const float radiansPerBin = static_cast<float>(m_inputHop) * kTwoPi / static_cast<float>(m_fftLength);
        for (int k = 0; k < g; ++k)
            advance[static_cast<std::size_t>(k)] = static_cast<float>(m_estimate[static_cast<std::size_t>(k)]) * radiansPerBin;
        m_region.assign(static_cast<std::size_t>(g), -1);
        m_peaks.assign(static_cast<std::size_t>(g), -1);
        m_scratch.assign(static_cast<std::size_t>(g), -1);
        CPhaseVocoderPeaks picker(m_region.data(), m_peaks.data(), m_scratch.data(), m_fftLength);
        const int count = picker.pick(m_magnitude.data(), advance.data(), m_inputHop, maxBin);
        return std::vector<int>(m_peaks.begin(), m_peaks.begin() + count);
    }

    // The frame's own magnitudes decide: a falling floor with smooth hills.
    std::vector<int> pickByMagnitude(std::initializer_list<int> hills, int maxBin)
    {
        const int g = m_fftLength / 2;
        for (int k = 0; k <= g; ++k)
        {
            float m = 0.001f / static_cast<float>(k + 1);
            for (const int c : hills)
                m += std::exp(-static_cast<float>((k - c) * (k - c)) / 8.0f);
            m_magnitude[static_cast<std::size_t>(k)] = m;
        }
        return pickByMagnitude(maxBin);
    }

    // The magnitudes already in the frame decide.
    std::vector<int> pickByMagnitude(int maxBin)
    {
        const int g = m_fftLength / 2;
        m_region.assign(static_cast<std::size_t>(g), -1);
        m_peaks.assign(static_cast<std::size_t>(g), -1);
        m_scratch.assign(static_cast<std::size_t>(g), -1);
        CPhaseVocoderPeaks picker(m_region.data(), m_peaks.data(), m_scratch.data(), m_fftLength);
        const int count = picker.pickByMagnitude(m_magnitude.data(), maxBin);
        return std::vector<int>(m_peaks.begin(), m_peaks.begin() + count);
    }

    int region(int bin) const { return m_region[static_cast<std::size_t>(bin)]; }

    // Bin 1 has no bin below it that could point past it, so it is always a candidate.
    static std::vector<int> firstBinThen(std::initializer_list<int> rest)
    {
        std::vector<int> list{1};
        list.insert(list.end(), rest);
        return list;
    }

    int m_fftLength = 0;
    int m_inputHop = 0;
    std::vector<float> m_magnitude;
    std::vector<int> m_estimate;
    std::vector<int> m_region;
    std::vector<int> m_peaks;
    std::vector<int> m_scratch;
};
} // namespace

// Without a partial only the first bin and the top of the band are peaks;
// every other bin belongs to the nearer of them.
TEST_F(PeakFrame, FrameWithoutPartialsKeepsTheFirstBinAndTheTop)
{
    build(4096, 512, {});
    m_magnitude.assign(m_magnitude.size(), 0.0f);
    EXPECT_EQ(pick(2048), firstBinThen({2047}));
    EXPECT_EQ(region(3), 1);
    EXPECT_EQ(region(900), 1);
    EXPECT_EQ(region(1500), 2047);
}

// A bass partial (bin 10 of 4096 points: 108 Hz at 44.1 kHz) locks its bins
// like any other, so its attack keeps its shape when the stretch leaves 1.
TEST_F(PeakFrame, LowPartialsLockTheirBins)
{
    build(4096, 512, {{10, 1.0f}, {30, 0.8f}});
    EXPECT_EQ(pick(2048), firstBinThen({10, 30, 2047}));
    EXPECT_EQ(region(5), 10);
    EXPECT_EQ(region(14), 10);
    EXPECT_EQ(region(26), 30);
}

TEST_F(PeakFrame, MiddleAndUpperPeaksByTheirRegionsAndNeighbours)
{
    build(4096, 512,
          {{100, 1.0f}, {300, 0.9f}, {900, 0.5f}, {1000, 1.0f}, {1100, 0.3f}, {1300, 0.8f}});
    // 900 lies below its louder neighbour and 1100 below 1300.
    EXPECT_EQ(pick(2048), firstBinThen({100, 300, 1000, 1300, 2047}));
    EXPECT_EQ(region(96), 100);
    EXPECT_EQ(region(305), 300);
    EXPECT_EQ(region(905), 1000);
    EXPECT_EQ(region(1306), 1300);
    EXPECT_EQ(region(1700), 2047);
}

TEST_F(PeakFrame, QuietMiddleCandidateIsNoPeak)
{
    build(4096, 512, {{100, 1.0f}, {300, 0.005f}, {1000, 1.0f}});
    EXPECT_EQ(pick(2048), firstBinThen({100, 1000, 2047}));
    EXPECT_EQ(region(300), 100);
}

// The highest peak keeps its own region below the band's top, which is
// listed once even when it is a peak itself.
TEST_F(PeakFrame, BandLimitEndsTheListAndBoundsTheRegions)
{
    build(4096, 512, {{100, 1.0f}, {300, 1.0f}});
    EXPECT_EQ(pick(186), firstBinThen({100, 185}));
    EXPECT_EQ(region(106), 100);
    EXPECT_EQ(region(200), -1) << "bins above the band keep their contents";
    build(4096, 512, {{100, 1.0f}, {185, 1.0f}});
    EXPECT_EQ(pick(186), firstBinThen({100, 185}));
}

TEST_F(PeakFrame, NarrowBandKeepsItsFirstBinAndTop)
{
    build(4096, 512, {});
    EXPECT_EQ(pick(5), (std::vector<int>{1, 4}));
    EXPECT_EQ(pick(1), std::vector<int>{0});
}

// Estimates that all point upwards leave no candidate, and the band's top is
// the only peak.
TEST_F(PeakFrame, NoCandidateGivesTheBandTopAlone)
{
    build(256, 64, {});
    for (int k = 0; k < 128; ++k)
        measure(k, k + 1);
    EXPECT_EQ(pick(100), std::vector<int>{99});
    EXPECT_EQ(region(0), 99);
    EXPECT_EQ(region(99), 99);
}

// A bin whose phase advance is not a number measures its own centre.
TEST_F(PeakFrame, UnmeasurableBinCountsAsItsOwnCentre)
{
    build(4096, 512, {{300, 1.0f}, {1000, 1.0f}});
    const int g = 2048;
    std::vector<float> advance(static_cast<std::size_t>(g));
    const float radiansPerBin = 512.0f * kTwoPi / 4096.0f;
    for (int k = 0; k < g; ++k)
        advance[static_cast<std::size_t>(k)] = static_cast<float>(m_estimate[static_cast<std::size_t>(k)]) * radiansPerBin;
    advance[600] = std::nanf("");
    std::vector<int> region(g), peaks(g), scratch(g);
    CPhaseVocoderPeaks picker(region.data(), peaks.data(), scratch.data(), 4096);
    const int count = picker.pick(m_magnitude.data(), advance.data(), 512, g);
    EXPECT_EQ(peaks[static_cast<std::size_t>(count - 1)], g - 1);
    EXPECT_EQ(region[600], 300);
}

// While a note fills the window its phases say little; each bin then belongs
// to the top of the magnitude hill it lies on.
TEST_F(PeakFrame, MagnitudeHillsLockTheirBins)
{
    build(4096, 512, {});
    EXPECT_EQ(pickByMagnitude({100, 300}, 2048), firstBinThen({100, 300, 2047}));
    EXPECT_EQ(region(94), 100);
    EXPECT_EQ(region(106), 100);
    EXPECT_EQ(region(296), 300);
    EXPECT_EQ(region(40), 1) << "the falling floor climbs down to the first bin";
}

// A spectrum that rises from the first bin to a broad hill above the low
// range (bin 100 of 4096 points) keeps that hill as a peak beside a quieter
// one further up: the first bin stays its own top rather than climbing onto
// the hill, which the peak rules would then pass over as the first candidate.
TEST_F(PeakFrame, TheLowestHillAboveTheLowRangeIsKept)
{
    build(4096, 512, {});
    for (int k = 0; k <= 2048; ++k)
        m_magnitude[static_cast<std::size_t>(k)] = std::exp(-static_cast<float>((k - 100) * (k - 100)) / 800.0f) +
                                                   0.5f * std::exp(-static_cast<float>((k - 300) * (k - 300)) / 8.0f);
    EXPECT_EQ(pickByMagnitude(2048), firstBinThen({100, 300, 2047}));
    EXPECT_EQ(region(60), 100);
    EXPECT_EQ(region(140), 100);
}
