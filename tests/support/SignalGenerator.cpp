/*
 * Holds three independent helpers for test signals. sine evaluates each sample from its index, so
 * no error accumulates from sample to sample. uniformNoise draws from a Mersenne Twister seeded on
 * each call. interleave lays the channels out frame by frame.
 */
#include "tests/support/SignalGenerator.h"

#include <cmath>
#include <random>

std::vector<float> SignalGenerator::sine(double frequency, double amplitude, double sampleRate, int frames, double phase)
{
    // For example, 1 kHz at 48 kHz gives a step of π/24, or 48 samples per cycle.
    const double step = 2.0 * M_PI * frequency / sampleRate;
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(amplitude * std::sin(step * i + phase));
    return samples;
}

std::vector<float> SignalGenerator::uniformNoise(int frames, unsigned seed, float amplitude)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (float& s : samples)
        s = uniform(generator);
    return samples;
}

std::vector<float> SignalGenerator::interleave(const std::vector<std::vector<float>>& channels)
{
    const std::size_t count = channels.size();
    // With no channels the result is empty; otherwise the frame count is taken from the first
    // channel alone.
    const std::size_t frames = count == 0 ? 0 : channels[0].size();
    std::vector<float> interleaved(frames * count);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < count; ++c)
            interleaved[i * count + c] = channels[c][i];
    return interleaved;
}
