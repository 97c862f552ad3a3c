/*
 * Declares the shared meter base: the public interface implemented once, the protected steps that
 * process calls in order and subclasses override, and accessors through which subclasses read the
 * coefficients and write the per-channel ballistics state. A construction failure is recorded
 * through allocateZeroed and reported by the construction status.
 */
#pragma once

#include "metering/CMeteringIf.h"

#include "foundation/CTArray.h"

namespace vMetering
{
// The pipeline every meter runs: copy with denormal noise, rectify, ballistics,
// output scaling, peak capture. Concrete meters replace the protected steps.
class CMetering : public CMeteringIf
{
public:
    CMetering(int sampleRate, int channels, int type);
    CMetering(const CMetering&) = delete;
    CMetering& operator=(const CMetering&) = delete;

    int process(const float* in, float* out, int frames) override;
    int preProcess(const float* in, float* out, int frames) override;
    VnlStatus setTimeConstant(int index, float ms) override;
    float getTimeConstant(int index) const override;
    int setDenormalNoise(bool enabled) override;
    bool getDenormalNoise() const override;
    int setOutputInDb(bool enabled) override;
    bool getOutputInDb() const override;
    int getPeak(int set, float* out) const override;
    int reset(bool keepState) override;

    // No range check; the gain multiplies every output in the base scaling step and survives
    // reset.
    void setOutputGain(float gain) { m_outputGain = gain; }

protected:
    static constexpr int kAttack = 0;
    static constexpr int kRelease = 1;

    virtual void rectify(float* buf, int frames);
    virtual void applyBallistics(float* buf, int frames);
    virtual void scaleOutput(float* buf, int frames);

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    float attackCoefficient() const { return m_attackCoefficient; }
    float releaseCoefficient() const { return m_releaseCoefficient; }
    // Writable, so overrides keep each channel's reading here between blocks.
    float* ballisticsState() { return m_state.data(); }
    float outputGain() const { return m_outputGain; }
    // Types 1 and 2 fall geometrically and carry a calibrated output gain.
    bool isCalibratedPPM() const { return m_type == kMeterTypePPM5 || m_type == kMeterTypePPM10; }

    // Gives array count zeroed elements; a failure marks the construction as failed.
    template <class T>
    void allocateZeroed(CTArray<T>& array, int count)
    {
        if (!array.allocate(count, kArrayAlignment))
            setConstructionFailed();
    }

private:
    static constexpr int kArrayAlignment = 8;
    // The noise table length, counted in interleaved samples.
    static constexpr int kNoiseLength = 512;

    float coefficientOf(float ms) const;
    float releaseCoefficientOf(float ms) const;
    void fillNoiseTable();
    void copyWithNoise(const float* in, float* out, int count) const;
    void capturePeaks(const float* buf, int frames);

    const int m_sampleRate;
    const int m_channels;
    const int m_type;
    // Both coefficients stay 0 until a constructor sets its time constants.
    float m_attackCoefficient = 0.0f;
    float m_releaseCoefficient = 0.0f;
    // Indexed by kAttack and kRelease, these hold the last values setTimeConstant accepted.
    float m_timeConstants[2] = {0.0f, 0.0f};
    CTArray<float> m_state;
    // Noise is on and output is in dB by default.
    bool m_denormalNoise = true;
    bool m_outputInDb = true;
    CTArray<float> m_noise;
    // Both sets start at kNoPeak, so an untouched channel reads -1e20.
    CTArray<float> m_peaks[2];
    float m_outputGain = 1.0f;
};
} // namespace vMetering
