#include "engine/onsets/COnsetDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kBlock = 32;
constexpr int kStart = 20000;
constexpr int kLength = 40000;

std::vector<float> silence()
{
    return std::vector<float>(kLength, 0.0f);
}

// Adds f(t) from kStart on, t in seconds from there.
template <typename F>
std::vector<float> from(std::vector<float> x, F f)
{
    for (int i = kStart; i < kLength; ++i)
        x[static_cast<std::size_t>(i)] += static_cast<float>(f(static_cast<double>(i - kStart) / kRate));
    return x;
}

std::vector<float> noise(double level)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<float> x(kLength);
    for (float& v : x)
        v = static_cast<float>(level * uniform(random));
    return x;
}

double noiseAt(double t)
{
    static std::mt19937 random(3);
    return 0.5 * std::exp(-t / 0.05) * std::uniform_real_distribution<double>(-1.0, 1.0)(random);
}

// A voice's vowel: a 150 Hz pulse train through two resonances, its level
// reached along `swell` seconds.
double vowel(double t, double swell, double f0 = 150.0)
{
    const double phase = std::fmod(t * f0, 1.0) / f0;
    const double pulse = std::exp(-phase * 700.0) * (std::sin(2.0 * M_PI * 700.0 * phase) + 0.5 * std::sin(2.0 * M_PI * 1200.0 * phase));
    return 0.4 * std::min(1.0, t / swell) * pulse;
}

std::vector<std::int64_t> hits(const std::vector<std::vector<float>>& channels, int blockSize = 512)
{
    COnsetDetector detector;
    EXPECT_TRUE(detector.allocate(kBlock, static_cast<int>(channels.size())));
    std::vector<const float*> at(channels.size());
    for (int pos = 0; pos < kLength; pos += blockSize)
    {
        for (std::size_t c = 0; c < channels.size(); ++c)
            at[c] = channels[c].data() + pos;
        detector.push(at.data(), static_cast<int>(channels.size()), std::min(blockSize, kLength - pos));
    }
    // A sound that starts with the stream is a hit too; these begin well before.
    std::vector<std::int64_t> found;
    for (std::int64_t next = detector.firstHit(kStart / 2, kLength); next >= 0; next = detector.firstHit(next + 1, kLength))
        found.push_back(next);
    return found;
}

// A hit is found at its first sample, out of exact zeros, a noise floor or a
// quiet sound; a swell, a smooth burst, a vowel's onset, a voice's next
// syllable or a faint sound after a loud one is none.
TEST(OnsetDetector, FindsHitsAndNothingElse)
{
    const struct
    {
        const char* what;
        std::vector<float> signal;
        // Where the hit starts, -1 for none.
        int at;
    } cases[] = {
        {"noise burst after exact zeros", from(silence(), noiseAt), kStart},
        {"click after exact zeros", from(silence(), [](double t) { return t == 0.0 ? 0.8 : 0.0; }), kStart},
        {"55 Hz thump from a zero crossing", from(silence(), [](double t) { return 0.8 * std::exp(-t / 0.12) * std::sin(2.0 * M_PI * 55.0 * t); }), kStart},
        {"noise burst over a -80 dB floor", from(noise(1.0e-4), noiseAt), kStart},
        {"noise burst 30 dB over noise", from(noise(0.016), noiseAt), kStart},
        {"click 4 dB over a held low chord", [] {
             std::vector<float> x = from(silence(), [](double t) { return t == 0.0 ? 0.8 : 0.0; });
             for (int i = 0; i < kLength; ++i)
             {
                 const double t = static_cast<double>(i) / kRate;
                 x[static_cast<std::size_t>(i)] += static_cast<float>(0.15 * (std::sin(2.0 * M_PI * 220.0 * t) + 0.5 * std::sin(2.0 * M_PI * 330.0 * t)));
             }
             return x;
         }(), kStart},
        {"rise of 6 dB", from(noise(0.25), [](double) { return 0.0; }), -1},
        {"fade-in over 15 ms", from(silence(), [](double t) { return 0.5 * std::min(1.0, t / 0.015) * std::sin(2.0 * M_PI * 440.0 * t); }), -1},
        {"Gaussian 1 kHz burst", from(silence(), [](double t) { return 0.5 * std::exp(-0.5 * std::pow((t - 0.1) / 0.008, 2.0)) * std::sin(2.0 * M_PI * 1000.0 * t); }), -1},
        {"vowel onset over 20 ms", from(silence(), [](double t) { return vowel(t, 0.02); }), -1},
        {"faint hit 40 dB under a sound that just stopped", [] {
             std::vector<float> x = from(silence(), [](double t) { return 0.01 * noiseAt(t); });
             for (int i = 0; i < kStart - 500; ++i)
                 x[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
             return x;
         }(), -1},
    };
    for (const auto& c : cases)
    {
        const std::vector<std::int64_t> found = hits({c.signal});
        if (c.at < 0)
        {
            EXPECT_TRUE(found.empty()) << c.what << ": " << found.front();
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.what << ": " << found.back();
        EXPECT_NEAR(static_cast<double>(found[0]), c.at, 2.0) << c.what;
    }
}

// A voice goes on into a new syllable at a new pitch through a dip of 20 dB:
// its glottal pulses rise above the dip, but never above the pulse a period
// before, and the syllable swells in.
TEST(OnsetDetector, AVoiceMovingIntoANewSyllableIsNoHit)
{
    std::vector<float> x(kLength);
    for (int i = 0; i < kLength; ++i)
    {
        const double t = static_cast<double>(i - kStart) / kRate;
        const double dip = std::max(0.1, std::min(1.0, std::fabs(t) / 0.03));
        x[static_cast<std::size_t>(i)] = static_cast<float>(dip * vowel(t + 1.0, 0.02, t < 0.0 ? 150.0 : 190.0));
    }
    for (const auto h : hits({x}))
        ADD_FAILURE() << h - kStart;
}

// The channels count as one: a pair among silent channels gives the pair's
// hits; the host's block size changes nothing.
TEST(OnsetDetector, SilentChannelsAndBlockSizesChangeNothing)
{
    const std::vector<float> left = from(noise(1.0e-3), noiseAt);
    std::vector<float> right = left;
    for (float& v : right)
        v *= 0.5f;
    const std::vector<std::int64_t> pair = hits({left, right});
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(hits({silence(), left, silence(), right, silence()}), pair);
    for (const int blockSize : {1, 31, 4096})
        EXPECT_EQ(hits({left, right}, blockSize), pair) << blockSize;
}

// A rise still being judged counts for a stage that must act on the newest
// input, and is dropped once judged a swell.
TEST(OnsetDetector, ARiseBeingJudgedCountsOnlyWhenAsked)
{
    const std::vector<float> x = from(silence(), [](double t) { return 0.5 * std::min(1.0, t / 0.015) * std::sin(2.0 * M_PI * 440.0 * t); });
    COnsetDetector detector;
    ASSERT_TRUE(detector.allocate(kBlock, 1));
    const float* at[] = {x.data()};
    detector.push(at, 1, kStart + 2 * kBlock);
    EXPECT_EQ(detector.firstHit(0, kLength), -1);
    EXPECT_NEAR(static_cast<double>(detector.firstHit(0, kLength, true)), kStart, 2.0);
    at[0] = x.data() + kStart + 2 * kBlock;
    detector.push(at, 1, 20 * kBlock);
    EXPECT_EQ(detector.firstHit(0, kLength, true), -1);
}
} // namespace
