/*
 * Builds a pitch-mark list and a PSOLA synthesis that reads it, with an onset detector attached,
 * and drives the synthesis over a planar Signal in three feeding patterns. Each driver first runs
 * onset detection over the whole input. It then repeats call(), which passes one window of input,
 * or none, to process and appends a whole requested-size block per channel whenever process
 * returns 0.
 */
#include "tests/engine/psola_synthesis/SynthesisRig.h"

#include "engine/marks/CPitchMarks.h"
#include "engine/onsets/COnsetDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using PSOLASynthForLumoraPro::CPSOLASynthesisIf;

SynthesisRig::SynthesisRig(int requestedFrames, int channels, int maxFrames)
    : m_requestedFrames(requestedFrames), m_channels(channels)
{
    EXPECT_EQ(createPitchMarks(&m_marks), kStatusOk);
    EXPECT_EQ(m_marks->allocate(8192), kStatusOk);
    EXPECT_EQ(createPSOLASynthesis(&m_synthesis, m_marks, requestedFrames, channels, maxFrames), kStatusOk);
    m_synthesis->setIntegerPlacement(1);
    EXPECT_TRUE(m_onsets.allocate(32, channels));
    // The synthesis keeps the address of m_onsets, so the rig cannot be copied.
    m_synthesis->setOnsets(&m_onsets, 0);
}

// The engine's detector reads the input well ahead of the grains: here all of it.
void SynthesisRig::detectOnsets(const Signal& input)
{
    m_onsets.reset();
    std::vector<const float*> channels;
    for (const std::vector<float>& channel : input)
        channels.push_back(channel.data());
    // All frames of all channels go in one push. The length comes from channel 0, so at least one
    // channel must exist and each must be at least that long.
    m_onsets.push(channels.data(), static_cast<int>(channels.size()), static_cast<int>(input[0].size()));
}

SynthesisRig::~SynthesisRig()
{
    // The synthesis goes first, since it was created on m_marks.
    destroyObject(&m_synthesis);
    destroyObject(&m_marks);
}

void SynthesisRig::addMarks(const std::vector<int>& positions, const std::vector<int>& transients)
{
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        const bool transient = std::find(transients.begin(), transients.end(), positions[i]) != transients.end();
        // The period is the gap to the next mark and 0 for the last: positions {0, 100, 250} give
        // 100, 150, 0.
        const float period = i + 1 < positions.size() ? static_cast<float>(positions[i + 1] - positions[i]) : 0.0f;
        ASSERT_EQ(m_marks->addMark(positions[i], 12.0f, 1.0f, transient ? 1.0f : 0.0f, 0.0f, period), kStatusOk);
    }
}

bool SynthesisRig::call(const Signal& input, int from, int frames, Signal& output)
{
    std::vector<const float*> in(static_cast<std::size_t>(m_channels));
    std::vector<std::vector<float>> block(static_cast<std::size_t>(m_channels),
                                          std::vector<float>(static_cast<std::size_t>(m_requestedFrames)));
    std::vector<float*> out(static_cast<std::size_t>(m_channels));
    for (int c = 0; c < m_channels; ++c)
    {
        in[c] = input[c].data() + from;
        out[c] = block[c].data();
    }
    // Zero frames passes no input pointer, which lets the drivers drain. Any nonzero result leaves
    // output untouched.
    if (m_synthesis->process(frames > 0 ? in.data() : nullptr, frames, out.data()) != 0)
        return false;
    for (int c = 0; c < m_channels; ++c)
        output[c].insert(output[c].end(), block[c].begin(), block[c].end());
    return true;
}

Signal SynthesisRig::streamFixed(const Signal& input, int first, int block)
{
    detectOnsets(input);
    Signal output(static_cast<std::size_t>(m_channels));
    const int total = static_cast<int>(input[0].size());
    // Input left after the last whole window is never fed: with 1000 frames, first 300 and block
    // 256, calls start at 0, 300 and 556, and the final 188 frames stay out.
    for (int from = 0, frames = first; from + frames <= total; from += frames, frames = block)
    {
        if (!call(input, from, frames, output))
            break;
    }
    return output;
}

Signal SynthesisRig::runUpFront(const Signal& input)
{
    detectOnsets(input);
    Signal output(static_cast<std::size_t>(m_channels));
    bool running = call(input, 0, static_cast<int>(input[0].size()), output);
    while (running)
        running = call(input, 0, 0, output);
    return output;
}

Signal SynthesisRig::runByEstimate(const Signal& input)
{
    detectOnsets(input);
    Signal output(static_cast<std::size_t>(m_channels));
    const int total = static_cast<int>(input[0].size());
    int fed = 0;
    for (;;)
    {
        const int needed = m_synthesis->requestOutput(m_requestedFrames);
        // A negative answer hands over everything left. Otherwise the request is capped by the
        // remainder, so once the input is used up each call passes zero frames until process
        // fails.
        const int frames = needed < 0 ? total - fed : std::min(needed, total - fed);
        if (!call(input, fed, frames, output))
            break;
        fed += frames;
    }
    return output;
}

std::vector<int> regularMarks(int step, int end)
{
    std::vector<int> positions;
    for (int p = 0; p < end; p += step)
        positions.push_back(p);
    return positions;
}

Signal testSignal(int channels, int frames)
{
    Signal signal(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
    // A fixed seed carried across channels makes the signal repeat from run to run yet differ per
    // channel.
    unsigned state = 12345u;
    for (int c = 0; c < channels; ++c)
    {
        for (int i = 0; i < frames; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits over 2^24 lie in [0, 1), so noise is in [-0.5, 0.5). With the tones
            // at most 0.6, every sample stays below 0.75 in magnitude.
            const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
            const double tones = 0.3 * std::sin(0.0123 * (c + 1) * i) + 0.2 * std::sin(0.31 * i + c) +
                                 0.1 * std::sin(2.7 * i);
            signal[c][i] = static_cast<float>(tones + 0.3 * noise);
        }
    }
    return signal;
}
