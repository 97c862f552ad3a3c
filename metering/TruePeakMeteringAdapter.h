#pragma once

#include "metering/CPPM.h"
#include "metering/ChannelBuffers.h"
#include "metering/FastTruePeakDetector.h"
#include "metering/TruePeakDetector.h"

#include <algorithm>

namespace vMetering
{
// A peak programme meter fed with the true peak of every input frame instead
// of its absolute value: immediate attack, 300 ms release. Both kinds carry
// the type of the fast one.
template <class Detector>
class TruePeakMeteringAdapter final : public CPPM
{
public:
    TruePeakMeteringAdapter(int sampleRate, int channels, int maxFrames)
        : CPPM(sampleRate, channels, kMeterTypeFastTruePeak), m_maxFrames(maxFrames)
    {
        if (constructionStatus() != kStatusOk)
            return;
        const float oversampledRate = static_cast<float>(static_cast<double>(sampleRate) * 4.13);
        if (m_detector.setup(static_cast<float>(sampleRate), oversampledRate, channels, maxFrames) != kStatusOk ||
            m_buffers.allocate(channels, maxFrames) != kStatusOk)
        {
            setConstructionFailed();
            return;
        }
        setTimeConstant(kAttack, 0.0f);
        setTimeConstant(kRelease, 300.0f);
    }

protected:
    // Calls longer than the detector's block are taken a block at a time.
    void rectify(float* buf, int frames) override
    {
        for (int start = 0; start < frames; start += m_maxFrames)
        {
            float* const block = buf + static_cast<long long>(start) * channels();
            const int count = std::min(m_maxFrames, frames - start);
            m_buffers.deinterleave(block, count);
            m_detector.process(m_buffers.data(), count, m_buffers.data());
            m_buffers.interleave(block, count);
        }
    }

private:
    Detector m_detector;
    const int m_maxFrames;
    ChannelBuffers m_buffers;
};

// Hermite interpolation at 4.13 times the rate, never below the sample peak.
// Cheap but coarse: a steady full-scale sine whose crest falls midway between
// two samples reads 1.07 dB low at fs/4 (1.06 dB at fs/3), 0.23 dB at fs/6,
// 0.07 dB at fs/8 and under 0.02 dB from fs/12 down. The FIR meter below
// stays within 0.34 dB of such crests.
using CFastTruePeakMeteringAdapter = TruePeakMeteringAdapter<FastTruePeakDetector>;
// Polyphase FIR oversampling by 4, or by 6 below 44100 Hz.
using CTruePeakMeteringAdapter = TruePeakMeteringAdapter<TruePeakDetector>;
} // namespace vMetering
