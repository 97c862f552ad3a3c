#pragma once

#include "foundation/CTBuffer.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

// Polyphase FIR interpolator by 4 or 6 for planar channels. The first input
// frames are withheld to cancel the filter's delay: output m of a channel
// estimates the input at (m + 0.5) / factor input samples.
class CSimpleUpsample : public CvnlfObject
{
public:
    CSimpleUpsample();
    CSimpleUpsample(const CSimpleUpsample&) = delete;
    CSimpleUpsample& operator=(const CSimpleUpsample&) = delete;

    // kStatusOk, kStatusOutOfMemory, or -1 for a factor other than 4 or 6
    // (the buffers then stay allocated until release).
    int init(int channels, int maxFrames, int factor);

    // Returns the samples written to every out[c]: factor × the frames
    // consumed, 0 while the delay fills. out[c] needs factor × frames
    // samples. frames outside 0..maxFrames, or a call before a successful
    // init, consume nothing and return 0.
    int process(float** in, int frames, float** out);

    void release();

    int factor() const { return m_factor; }

private:
    static constexpr int kPhases = 6;
    static constexpr int kPhaseLength = 48;
    static constexpr int kDelay = 48;

    VnlStatus allocate();
    void loadPrototype(const double* prototype);

    int m_channels = 0;
    int m_maxFrames = 0;
    int m_factor = 1;
    int m_taps = 0;
    int m_delayFrames = 0;
    int m_framesFilled = 0;
    CTBuffer<float> m_history;
    CTBuffer<float> m_phases;
};
