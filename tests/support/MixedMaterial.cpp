/*
 * Builds the programme sample by sample. The second a frame falls in picks the kind, cycling
 * through noise, chord, hum, gap and clicks. The position within that second sets a linear fade of
 * a hundredth of a second at each end. Noise draws from one generator seeded once, so the output
 * depends only on frames, sampleRate and seed.
 */
#include "tests/support/MixedMaterial.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
enum Kind
{
    kNoise,
    kChord,
    kHum,
    kGap,
    kClicks,
    kKinds
};

double sampleOf(Kind kind, int i, double t, std::mt19937& random, std::normal_distribution<double>& noise,
                int clickSpacing)
{
    switch (kind)
    {
    case kNoise:
        return 0.2 * noise(random);
    case kChord:
        return 0.25 * std::sin(2.0 * M_PI * 220.0 * t) + 0.15 * std::sin(2.0 * M_PI * 277.2 * t) +
               0.1 * std::sin(2.0 * M_PI * 3150.0 * t);
    case kHum:
        return 0.5 * std::sin(2.0 * M_PI * 50.0 * t);
    case kClicks:
        // The spacing is counted from the start of each second, so a click falls at within 0.
        return i % clickSpacing == 0 ? 0.9 : 0.0;
    default:
        return 0.0;
    }
}
} // namespace

std::vector<float> MixedMaterial::make(int frames, double sampleRate, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int second = static_cast<int>(sampleRate);
    const int fade = second / 100;
    const int clickSpacing = second / 10;
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        const int within = i % second;
        // For example, at 44100 Hz frame 200000 lies in second 4, and 4 mod 5 selects clicks.
        const Kind kind = static_cast<Kind>((i / second) % kKinds);
        const double edge = std::min(within, second - 1 - within);
        // Clicks skip the fade, so the click at the start of a second keeps its full 0.9; at 44100
        // Hz the fade is 441 frames and the clicks are 4410 apart.
        const double gain = kind == kClicks ? 1.0 : std::min(1.0, edge / fade);
        const double value = sampleOf(kind, within, i / sampleRate, random, noise, clickSpacing);
        samples[static_cast<std::size_t>(i)] = static_cast<float>(gain * value);
    }
    return samples;
}
