/*
 * Applies two fixed biquads in series to each channel, keeping two delay values per stage and
 * channel. This weighting is shared between process, through the subclasses' rectify, and
 * preProcess.
 */
#include "metering/CWeightedMeter.h"

#include "foundation/VnlfFunctionTable.h"

namespace vMetering
{
CWeightedMeter::CWeightedMeter(int sampleRate, int channels, int type, const Biquad& first, const Biquad& second)
    : CRMS(sampleRate, channels, type), m_stages{first, second}
{
    // If the base allocation failed, the delay lines are skipped, because the status already
    // reports the failure.
    if (constructionStatus() != kStatusOk)
        return;
    for (int stage = 0; stage < kStages; ++stage)
    {
        if (!m_w1[stage].allocate(channels) || !m_w2[stage].allocate(channels))
        {
            setConstructionFailed();
            return;
        }
    }
    clearDelayLines();
}

int CWeightedMeter::preProcess(const float* in, float* out, int frames)
{
    if (in == nullptr || out == nullptr || frames <= 0)
        return 0;
    // The weighting here advances the same delay lines that process uses, so both calls move the
    // filter state.
    CRMS::preProcess(in, out, frames);
    weight(out, frames);
    return 0;
}

int CWeightedMeter::reset(bool keepState)
{
    CRMS::reset(keepState);
    if (!keepState)
        clearDelayLines();
    return 0;
}

void CWeightedMeter::clearDelayLines()
{
    for (int stage = 0; stage < kStages; ++stage)
    {
        vnlfFunctionTable.vnlfSetZero(m_w1[stage].data(), channels());
        vnlfFunctionTable.vnlfSetZero(m_w2[stage].data(), channels());
    }
}

void CWeightedMeter::weight(float* buf, int frames)
{
    // Stage 0 runs over the whole block before stage 1.
    runStage(0, buf, frames);
    runStage(1, buf, frames);
}

void CWeightedMeter::runStage(int stage, float* buf, int frames)
{
    const Biquad& k = m_stages[stage];
    const int stride = channels();
    for (int c = 0; c < stride; ++c)
    {
        float w1 = m_w1[stage][c];
        float w2 = m_w2[stage][c];
        for (int i = c; i < frames * stride; i += stride)
        {
            // Direct form II: w is the feedback sum, and the output mixes w with the two older
            // values.
            const float w = k.c1 * w1 + buf[i] + k.c2 * w2;
            buf[i] = k.b0 * w + k.b1 * w1 + k.b2 * w2;
            w2 = w1;
            w1 = w;
        }
        m_w1[stage][c] = w1;
        m_w2[stage][c] = w2;
    }
}
} // namespace vMetering
