/*
 * Writes one planned grain at a time into the output channels and tells in advance how far into
 * the input that grain will read. Each grain goes through one of four tables of member pointers,
 * picked by the policy's interpolated flag and the grain's transient flag, that give its write,
 * cursor-advance and input-reach methods. The reach methods repeat the geometry of the writes, so
 * a change to one needs the same change in the other. Fade weights come from a sin^3 table, and
 * the plain paths skip channels marked quiet.
 */
#include "engine/psola_synthesis/CGrainRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace PSOLASynthForLumoraPro
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kFadeLength = 32768;
// Fade weights looked up at a time for all channels of a grain.
constexpr int kFadeChunk = 256;

void copyFloats(float* dst, const float* src, int count)
{
    if (count > 0)
        std::memmove(dst, src, static_cast<std::size_t>(count) * sizeof(float));
}

// The j for which float(j) < limit.
int samplesBelow(float limit)
{
    // The cast truncates, so 3.2 gives 4 (j = 0 to 3) and 3.0 gives 3.
    const int whole = static_cast<int>(limit);
    return static_cast<float>(whole) < limit ? whole + 1 : whole;
}
} // namespace

bool CGrainRenderer::initialise(int channels)
{
    if (!m_interpolator.initialise(channels) || !m_fractionalReader.initialise() || !m_fadeTable.allocate(kFadeLength) ||
        !m_fadeWeights.allocate(kMaxGrain))
        return false;
    // -1 matches no length, so the first fadeWeights call fills the cache whatever its length, 0
    // included.
    m_fadeWeightsLength = -1;
    // Maps entry 0 to angle 0 and the last entry to pi/2, so weights run from 0 to 1; entry 16384
    // is about sin(pi/4)^3, roughly 0.354.
    const double fadeScale = (kPi / 2.0) / (kFadeLength - 1);
    for (int k = 0; k < kFadeLength; ++k)
    {
        const double s = std::sin(k * fadeScale);
        m_fadeTable[k] = static_cast<float>(s * s * s);
    }
    return true;
}

const CGrainRenderer::GrainKind CGrainRenderer::kPlainGrain = {
    &CGrainRenderer::placePlainGrain, &CGrainRenderer::advanceGrain, &CGrainRenderer::plainGrainReach};
const CGrainRenderer::GrainKind CGrainRenderer::kInterpolatedGrain = {
    &CGrainRenderer::placeInterpolatedGrain, &CGrainRenderer::advanceGrain, &CGrainRenderer::interpolatedGrainReach};
const CGrainRenderer::GrainKind CGrainRenderer::kPlainTransient = {
    &CGrainRenderer::placePlainTransient, &CGrainRenderer::advancePlainTransient,
    &CGrainRenderer::plainTransientReach};
const CGrainRenderer::GrainKind CGrainRenderer::kInterpolatedTransient = {
    &CGrainRenderer::placeInterpolatedTransient, &CGrainRenderer::advanceInterpolatedTransient,
    &CGrainRenderer::interpolatedTransientReach};

const CGrainRenderer::GrainKind& CGrainRenderer::kindOf(const Grain& g) const
{
    if (m_settings.policy.interpolated)
        return g.transient() ? kInterpolatedTransient : kInterpolatedGrain;
    return g.transient() ? kPlainTransient : kPlainGrain;
}

// Writes at c.outputEnd as it stands, so advanceOutput must follow render for each grain, never
// precede it.
void CGrainRenderer::render(const GrainCursor& c, const Grain& g)
{
    (this->*kindOf(g).write)(c, g);
}

void CGrainRenderer::advanceOutput(GrainCursor& c, const Grain& g) const
{
    (this->*kindOf(g).advance)(c, g);
}

int CGrainRenderer::inputReach(const GrainCursor& c, const Grain& g) const
{
    return (this->*kindOf(g).reach)(c, g);
}

// A grain's fade-in lies on the tail of the one before; a transient's copy
// ends its span before the output end, where the next grain fades in.
void CGrainRenderer::advanceGrain(GrainCursor& c, const Grain& g) const
{
    // Example: outputEnd 1000 and period 100 at pitch 2 give a span of 50, so outputPosition
    // becomes 1000 and outputEnd 1050.
    c.outputPosition = c.outputEnd;
    c.outputEnd = c.outputPosition + outputSpan(g.period);
}

void CGrainRenderer::advancePlainTransient(GrainCursor& c, const Grain& g) const
{
    // The plain transient wrote from outputEnd - span through outputEnd + transientLength - 1:
    // with outputEnd 1000, span 40 and length 300, outputEnd becomes 1300 and outputPosition 1260.
    c.outputEnd += g.transientLength;
    c.outputPosition = c.outputEnd - g.span;
}

void CGrainRenderer::advanceInterpolatedTransient(GrainCursor& c, const Grain& g) const
{
    const int start = c.outputEnd - g.span + g.crossfade();
    const float copied = static_cast<float>(g.span + g.transientLength - g.crossfade()) * m_settings.inversePitch;
    // Truncated here, while the copy writes samplesBelow(copied) samples: a copy of 100.4 writes
    // 101 samples from start, a copy of exactly 100 writes 100, and both set outputEnd to start +
    // 100.
    c.outputEnd = start + static_cast<int>(copied);
    c.outputPosition = c.outputEnd - static_cast<int>(static_cast<float>(g.span) * m_settings.inversePitch);
}

// Read between samples, a grain reaches as far as its last tap.
int CGrainRenderer::plainGrainReach(const GrainCursor&, const Grain& g) const
{
    // The fade-in ends before the cut, so the fade-out decides: cut 1000, period 200 at pitch 1
    // and fraction 0.25 give 1000 + 200 + 6 = 1206; a negative fraction's last tap adds 5.
    const int taps = g.fraction != 0.0 ? m_fractionalReader.taps(g.fraction).last() : 0;
    return g.cut + plainFadeOut(g.period) + taps;
}

int CGrainRenderer::interpolatedGrainReach(const GrainCursor& c, const Grain& g) const
{
    const int fadeIn = interpolatedFadeIn(c, g);
    // Same fade start as placeInterpolatedGrain, with the same rounded offsets.
    const int fadeBase = g.cut - static_cast<int>(std::floor(static_cast<float>(fadeIn) * m_settings.pitchFactor + 0.5f));
    return std::max(interpolatedReach(fadeBase, fadeIn, true), interpolatedReach(g.cut, outputSpan(g.period), true));
}

int CGrainRenderer::plainTransientReach(const GrainCursor&, const Grain& g) const
{
    return g.cut + g.transientLength;
}

int CGrainRenderer::interpolatedTransientReach(const GrainCursor&, const Grain& g) const
{
    const int crossfade = g.crossfade();
    const int fadeBase = g.cut - g.span;
    const int copyBase = fadeBase + static_cast<int>(static_cast<float>(crossfade) * m_settings.pitchFactor);
    const float copied = static_cast<float>(g.span + g.transientLength - crossfade) * m_settings.inversePitch;
    // A part of no samples gives INT_MIN and so never raises the maximum.
    return std::max(interpolatedReach(fadeBase, crossfade, false), interpolatedReach(copyBase, samplesBelow(copied), false));
}

int CGrainRenderer::outputSpan(int samples) const
{
    // Rounds samples / pitch to nearest and keeps at least 1 so the output always moves on: 101 at
    // pitch 2 gives 51, 100 at pitch 1.5 gives 67.
    return std::max(1, static_cast<int>(std::floor(static_cast<float>(samples) * m_settings.inversePitch + 0.5f)));
}

int CGrainRenderer::plainFadeIn(const GrainCursor& c, const Grain& g) const
{
    // Starts from the previous grain's output length, shrunk (truncated) by a pitch factor below 1
    // and capped at the longest grain: 200 at pitch 0.8 gives 160, and 90 input samples after a
    // transient cut it to 90.
    int fadeIn = c.grainLength;
    if (m_settings.pitchFactor < 1.0f)
        fadeIn = static_cast<int>(static_cast<float>(fadeIn) * m_settings.pitchFactor);
    fadeIn = std::min(fadeIn, m_settings.longestGrain());
    if (c.inTransient)
        fadeIn = std::clamp(g.position - c.lastTransientPosition, 0, fadeIn);
    return fadeIn;
}

int CGrainRenderer::plainFadeOut(int period) const
{
    const float samples = static_cast<float>(period);
    // The truncated smaller of the period and period / pitch, and never above the tail: period 100
    // gives 100 at pitch 0.8, 50 at pitch 2, and 66 at pitch 1.5 where outputSpan is 67.
    return std::min(static_cast<int>(std::min(samples, samples * m_settings.inversePitch)), outputSpan(period));
}

int CGrainRenderer::interpolatedFadeIn(const GrainCursor& c, const Grain& g) const
{
    const int fadeIn = std::min(c.grainLength, outputSpan(m_settings.longestGrain()));
    if (!c.inTransient)
        return fadeIn;
    const float sinceTransient = static_cast<float>(g.position - c.lastTransientPosition) * m_settings.inversePitch;
    return std::clamp(static_cast<int>(sinceTransient), 0, fadeIn);
}

void CGrainRenderer::placePlainGrain(const GrainCursor& c, const Grain& g)
{
    const int fadeIn = plainFadeIn(c, g);
    const int tail = outputSpan(g.period);
    const int fadeOut = plainFadeOut(g.period);
    const int fadeInStart = c.outputEnd - fadeIn;
    const int fadeOutStart = c.outputEnd;
    const int m = g.cut;
    const bool between = g.fraction != 0.0;
    const CFractionalReader::Taps taps = m_fractionalReader.taps(g.fraction);
    float read[kFadeChunk];
    // The input from index n on, read between its samples where the grain is.
    const auto input = [&](int ch, int n, int count) {
        const float* in = m_input[ch] + n;
        if (!between)
            return in;
        CFractionalReader::read(in, taps, read, count);
        return static_cast<const float*>(read);
    };
    // Without a transient, out already holds the previous grain's falling fade-out, so the rising
    // weights are added onto it.
    forFadeChunks(fadeIn, [&](int ch, int first, int count, const float* weights) {
        const float* in = input(ch, m - fadeIn + first, count);
        float* out = m_output[ch] + fadeInStart + first;
        // After a transient the output holds its unfaded copy: cross-fade into it.
        if (c.inTransient)
            for (int j = 0; j < count; ++j)
                out[j] = (1.0f - weights[j]) * out[j] + weights[j] * in[j];
        else
            for (int j = 0; j < count; ++j)
                out[j] += weights[j] * in[j];
    });
    forFadeChunks(fadeOut, [&](int ch, int first, int count, const float* weights) {
        const float* in = input(ch, m + first, count);
        float* out = m_output[ch] + fadeOutStart + first;
        for (int j = 0; j < count; ++j)
            out[j] = (1.0f - weights[j]) * in[j];
    });
    // Zeroes outputs fadeOutStart + fadeOut through fadeOutStart + tail inclusive on channels that
    // are not quiet, so the next grain's added fade-in, which ends before that last index, lands
    // on this fade-out or on 0, not on older output.
    for (int ch = 0; ch < m_output.channels(); ++ch)
        if (!m_quiet[ch] && tail + 1 - fadeOut > 0)
            std::memset(m_output[ch] + fadeOutStart + fadeOut, 0,
                        static_cast<std::size_t>(tail + 1 - fadeOut) * sizeof(float));
}

// The fade weights lie within 0 .. 1: a quiet channel would get +0.0 only.
template <class Fade>
void CGrainRenderer::forFadeChunks(int length, Fade fade)
{
    // Weights are fetched once for the whole fade and sliced per chunk: a length of 600 runs
    // chunks of 256, 256 and 88, each over every channel that is not quiet.
    const float* weights = fadeWeights(length);
    for (int first = 0; first < length; first += kFadeChunk)
    {
        const int count = std::min(kFadeChunk, length - first);
        for (int ch = 0; ch < m_output.channels(); ++ch)
            if (!m_quiet[ch])
                fade(ch, first, count, weights + first);
    }
}

// A grain's fade-in mostly lasts as long as the fade-out before it: the
// weights of the last length are kept.
const float* CGrainRenderer::fadeWeights(int length)
{
    if (length != m_fadeWeightsLength)
    {
        const float step = fadeStepFor(length);
        for (int j = 0; j < length; ++j)
            m_fadeWeights[j] = fadeWeight(j, step);
        m_fadeWeightsLength = length;
    }
    return m_fadeWeights.data();
}

void CGrainRenderer::placeInterpolatedGrain(const GrainCursor& c, const Grain& g)
{
    // The interpolated paths write every channel, so none stays marked quiet.
    std::fill_n(m_quiet.data(), m_output.channels(), false);
    const int fadeIn = interpolatedFadeIn(c, g);
    // Starts the input fadeIn × pitch samples before the cut, rounded: a fadeIn of 100 at pitch
    // 1.5 starts 150 samples back, so the fade reads up to just before the cut.
    const int fadeBase =
        g.cut - static_cast<int>(std::floor(static_cast<float>(fadeIn) * m_settings.pitchFactor + 0.5f));
    crossfadeInterpolated(c.outputEnd - fadeIn, fadeBase, fadeIn, true);
    copyInterpolated(c.outputEnd, g.cut, outputSpan(g.period), true);
}

void CGrainRenderer::placePlainTransient(const GrainCursor& c, const Grain& g)
{
    const int span = g.span;
    const int crossfade = g.crossfade();
    const float step = fadeStepFor(crossfade);
    for (int ch = 0; ch < m_output.channels(); ++ch)
    {
        if (m_quiet[ch])
            continue;
        // Input and output both start span samples before the cut and before the output end, so
        // after the crossfade the copy lines up sample for sample.
        const float* in = m_input[ch] + g.cut - span;
        float* out = m_output[ch] + c.outputEnd - span;
        for (int j = 0; j < crossfade; ++j)
        {
            const float w = fadeWeight(j, step);
            out[j] = (1.0f - w) * out[j] + w * in[j];
        }
        copyFloats(out + crossfade, in + crossfade, span - crossfade + g.transientLength);
    }
}

void CGrainRenderer::placeInterpolatedTransient(const GrainCursor& c, const Grain& g)
{
    std::fill_n(m_quiet.data(), m_output.channels(), false);
    const int span = g.span;
    const int crossfade = g.crossfade();
    const int fadeBase = g.cut - span;
    // The copy picks up the input where the crossfade stopped: crossfade 40 at pitch 1.25 starts
    // it 50 samples past fadeBase.
    const int copyBase = fadeBase + static_cast<int>(static_cast<float>(crossfade) * m_settings.pitchFactor);
    const int start = c.outputEnd - span;
    crossfadeInterpolated(start, fadeBase, crossfade, false);
    const float copied = static_cast<float>(span + g.transientLength - crossfade) * m_settings.inversePitch;
    copyInterpolated(start + crossfade, copyBase, samplesBelow(copied), false);
}

void CGrainRenderer::crossfadeInterpolated(int position, int base, int count, bool rounded)
{
    const float step = fadeStepFor(count);
    for (int j = 0; j < count; ++j)
    {
        m_interpolator.interpolate(m_input, fixedOffset(static_cast<float>(j) * m_settings.pitchFactor, rounded), base);
        const float w = fadeWeight(j, step);
        for (int ch = 0; ch < m_output.channels(); ++ch)
        {
            float& out = m_output[ch][position + j];
            out = (1.0f - w) * out + w * m_interpolator.value(ch);
        }
    }
}

void CGrainRenderer::copyInterpolated(int position, int base, int count, bool rounded)
{
    for (int j = 0; j < count; ++j)
    {
        m_interpolator.interpolate(m_input, fixedOffset(static_cast<float>(j) * m_settings.pitchFactor, rounded), base);
        for (int ch = 0; ch < m_output.channels(); ++ch)
            m_output[ch][position + j] = m_interpolator.value(ch);
    }
}

int CGrainRenderer::interpolatedReach(int base, int count, bool rounded) const
{
    // INT_MIN when count is 0 or less; otherwise the largest reach over the same offsets the
    // placement methods use.
    int reach = INT_MIN;
    for (int j = 0; j < count; ++j)
        reach = std::max(
            reach, m_interpolator.reach(fixedOffset(static_cast<float>(j) * m_settings.pitchFactor, rounded), base));
    return reach;
}

float CGrainRenderer::fadeStepFor(int n) const
{
    // For n of 2 or more, j = 0 maps to entry 0 and j = n - 1 to entry 32767; n = 3 gives a step
    // of 16383.5, so j = 1 takes entry 16384. Below 2 this avoids dividing by n - 1 = 0, and the
    // only sample, j = 0, gets weight 0.
    return n < 2 ? static_cast<float>(kFadeLength) : static_cast<float>(kFadeLength - 1) / static_cast<float>(n - 1);
}

} // namespace PSOLASynthForLumoraPro
