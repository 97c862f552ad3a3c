/*
 * Turns interleaved input of any channel count into band-limited 11025 Hz mono and appends it to a
 * ring buffer. Each process call averages the channels into m_mono, resamples that into
 * m_resampled, runs the low-pass and then the high-pass filter over it in place, and writes the
 * result to the ring. The resampler and both filters keep state between calls, so successive calls
 * must carry one continuous signal, and reset returns all three to their starting state.
 */
#include "engine/tracker/CPTPreProcess.h"

#include "engine/resample/CResampleBase.h"
#include "engine/ring/CRingBuffer.h"
#include "engine/tracker/CEqIf.h"
#include "foundation/VnlfFunctionTable.h"

#include <cmath>

namespace
{
constexpr int kResamplerQuality = 3;
constexpr int kResamplerMaxFrames = 16384;
constexpr int kMono = 1;

// Outputs of one call at most: the call's frames at the output rate plus
// what the resampler may carry from earlier calls.
int resampledCapacity(int inputRate)
{
    // Example: at 44100 Hz the ratio is 0.25, so (4096 + 64) × 0.25 = 1040 plus 64 gives 1104
    // samples; at 8000 Hz the ratio is 1.378125 and the capacity is 5733 + 64 = 5797, more than
    // the input frames themselves.
    const double ratio = static_cast<double>(CPTPreProcess::kOutputRate) / inputRate;
    return static_cast<int>(std::ceil((CPTPreProcess::kMaxFrames + 64) * ratio)) + 64;
}
} // namespace

CPTPreProcess::CPTPreProcess(int inputRate, int channels) : m_inputRate(inputRate), m_channels(channels)
{
    // Any part that cannot be made marks the whole object as failed. The filters are made for the
    // output rate because they only ever see the resampled signal.
    if (createResampler(&m_resampler, kResamplerQuality, kResamplerMaxFrames, kMono, kResampleFloat,
                        kResamplerVectorFlag) != kStatusOk ||
        createEQ(&m_lowPass, kOutputRate, kMono, vTESSARO::CEqIf::kLowPass) != kStatusOk ||
        createEQ(&m_highPass, kOutputRate, kMono, vTESSARO::CEqIf::kHighPass) != kStatusOk)
    {
        setConstructionFailed();
        return;
    }
    // A pass band of 30 to 4000 Hz, below the 5512.5 Hz Nyquist limit of the output rate.
    m_lowPass->setParams(4000.0f, 0.0f, 1.0f);
    m_highPass->setParams(30.0f, 0.0f, 1.0f);
    if (!m_mono.allocate(kMaxFrames) || !m_resampled.allocate(resampledCapacity(inputRate)))
        setConstructionFailed();
}

CPTPreProcess::~CPTPreProcess()
{
    destroyResampler(&m_resampler);
    destroyEQ(&m_lowPass);
    destroyEQ(&m_highPass);
}

void CPTPreProcess::averageChannels(const float* samples, int frames)
{
    if (m_channels == 1)
    {
        for (int i = 0; i < frames; ++i)
            m_mono[i] = samples[i];
        return;
    }
    const float channels = static_cast<float>(m_channels);
    for (int i = 0; i < frames; ++i)
    {
        // Frame i starts i × channels floats in; the 64-bit product keeps that offset from
        // overflowing int.
        const float* frame = samples + static_cast<long long>(i) * m_channels;
        float sum = frame[0];
        for (int c = 1; c < m_channels; ++c)
            sum = sum + frame[c] + 1e-15f;
        m_mono[i] = sum / channels;
    }
}

void CPTPreProcess::process(const float* samples, CRingBuffer* ring, int* frames)
{
    // A rejected count leaves the resampler, the filters and the ring untouched.
    if (*frames < 0 || *frames > kMaxFrames)
    {
        *frames = 0;
        return;
    }
    averageChannels(samples, *frames);
    // The returned count of output samples, not the input frame count, bounds the filtering and
    // the ring write.
    const int count = resampleProcess(m_resampler, m_mono, m_resampled, static_cast<float>(m_inputRate),
                                      static_cast<float>(kOutputRate), 1, *frames);
    float* signal = m_resampled;
    // Each filter takes a list of channel pointers; the single pointer makes a one-channel list,
    // filtered in place.
    m_lowPass->process(&signal, &signal, count);
    m_highPass->process(&signal, &signal, count);
    ring->write(m_resampled, count);
    *frames = count;
}

void CPTPreProcess::reset()
{
    // Back to the resampler's first-call state without reallocating.
    m_resampler->reset();
    m_lowPass->reset();
    m_highPass->reset();
}

int CPTPreProcess::inputFramesFor(int outputSamples) const
{
    return resampleInputFramesFor(m_resampler, outputSamples, static_cast<float>(m_inputRate), static_cast<float>(kOutputRate));
}

// out is nulled first, so every failure leaves the caller holding a null pointer.
VnlStatus createPTPreProcess(CPTPreProcess** out, int inputRate, int channels)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    if (inputRate < 1)
        return kStatusInvalidSampleRate;
    if (channels < 1)
        return kStatusInvalidChannelCount;
    vnlfInit(-1);
    return vnlfMakeObject<CPTPreProcess>(out, inputRate, channels);
}

VnlStatus destroyPTPreProcess(CPTPreProcess** p)
{
    return destroyObject(p);
}
